/*
 * Builds node and route file images as byte strings, and loads such bytes into the global database
 * and route store. Route images are made in two steps: `route_record` encodes one route, then
 * `routes_bin` appends the records behind an index of 26 by 26 offsets. `airport_index` supplies
 * the row and column numbers for writing that index and for reading it back in `index_entry`, so
 * both depend on the order of one airport table.
 */
#include "support/fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "database/flight_plan.h"
#include "database/node_database.h"
#include "database/route_record.h"
#include "database/route_store.h"

namespace {

// The position in this table is the airport's row and column in the route index. It is not sorted
// by ID (ORD is 3, CLE is 4), so reordering it would move the index entries.
const char* const airports[26] = {
    "ABQ", "ATL", "BOS", "ORD", "CLE", "DFW", "DEN", "DTW", "IAH",
    "MCI", "LAS", "LAX", "MIA", "MSP", "MSY", "JFK", "PHL", "PHX",
    "PIT", "STL", "SLC", "SAN", "SFO", "SEA", "TPA", "IAD",
};

// Overwrites two bytes that must already exist, low byte first: 1352 (0x0548) is stored as 48 05.
void put_u16(std::string& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
}

void append_u16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

} // namespace

int airport_index(const std::string& id)
{
    for (int i = 0; i < 26; ++i)
        if (id == airports[i])
            return i;
    throw std::invalid_argument("not an airport: " + id);
}

std::string nodes_bin(const std::vector<NodeRow>& rows)
{
    std::string out;
    for (const NodeRow& row : rows) {
        std::string name = row.name;
        // Pads a short name with NULs and cuts a longer one, keeping each record at 13 bytes.
        name.resize(5, '\0');
        out += name;
        out.push_back('\x15');  // frequency 115.15, unused by kesp
        out.push_back('\x15');
        // The record holds `coord_b` before `coord_a`, the reverse of the order in `NodeRow`.
        append_u16(out, row.coord_b);
        append_u16(out, row.coord_a);
        append_u16(out, row.raw_range);
    }
    return out;
}

// Layout: two 3-letter IDs, a leg count, then per leg a NUL-ended name, a node count and 6 bytes
// per node. One leg "V1" with one node takes 6 + 1 + 3 + 1 + 6 = 17 bytes. Counts are single
// bytes, so at most 255 legs, or nodes in a leg, can be expressed.
std::string route_record(const std::string& from, const std::string& to,
                         const std::vector<LegRow>& legs)
{
    std::string out = from + to;
    out.push_back(static_cast<char>(legs.size()));
    for (const LegRow& leg : legs) {
        out += leg.name;
        out.push_back('\0');
        out.push_back(static_cast<char>(leg.nodes.size()));
        for (const auto& node : leg.nodes) {
            std::string name = node.first;
            name.resize(5, '\0');
            out += name;
            out.push_back(static_cast<char>(node.second));
        }
    }
    return out;
}

std::string routes_bin(const std::vector<StoredRoute>& routes, std::uint16_t diagonal)
{
    // The index takes 26 * 26 entries of 2 bytes, so the first record starts at offset 1352.
    std::string out(1352, '\0');
    for (int i = 0; i < 26; ++i)
        put_u16(out, static_cast<std::size_t>(2 * (26 * i + i)), diagonal);
    for (const StoredRoute& route : routes) {
        // Taken before the record is appended, so it points at the record's first byte. Offsets
        // must fit in 16 bits; the 325 routes of `all_pair_routes` end at 1352 + 325 * 17 = 6877.
        auto offset = static_cast<std::uint16_t>(out.size());
        int a = airport_index(route.from);
        int b = airport_index(route.to);
        put_u16(out, static_cast<std::size_t>(2 * (26 * a + b)), offset);
        put_u16(out, static_cast<std::size_t>(2 * (26 * b + a)), offset);
        out += route.record;
    }
    return out;
}

std::vector<StoredRoute> all_pair_routes()
{
    std::vector<StoredRoute> routes;
    for (int i = 0; i < 26; ++i)
        for (int j = i + 1; j < 26; ++j)
            routes.push_back({airports[i], airports[j],
                              route_record(airports[i], airports[j], {{"V1", {{"ABQ", 45}}}})});
    return routes;
}

std::string full_routes_bin()
{
    return routes_bin(all_pair_routes());
}

std::uint16_t index_entry(const std::string& routes_file, const std::string& a, const std::string& b)
{
    std::size_t at = static_cast<std::size_t>(2 * (26 * airport_index(a) + airport_index(b)));
    // Where `char` is signed, a low byte of 0x80 or more would otherwise extend its sign and spoil
    // the high byte.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(routes_file.at(at)) |
                                      (static_cast<unsigned char>(routes_file.at(at + 1)) << 8));
}

std::string standard_nodes_bin()
{
    return nodes_bin({
        {"AB", 0, 0, 71},
        {"ABCDE", 0, 0, 71},
        {"ABQ", 0, 0, 357},
        {"ATL", 300, 400, 0},
        {"FAR", 20000, 0, 143},
        {"TCC", 300, 400, 357},
        {"ZUN", 100, 0, 357},
    });
}

std::string hex(const std::string& bytes)
{
    std::string out;
    char digits[4];
    for (char byte : bytes) {
        auto c = static_cast<unsigned char>(byte);
        std::snprintf(digits, sizeof digits, "%02X", c);
        if (!out.empty())
            out += ' ';
        out += digits;
    }
    return out;
}

void set_node_database(const std::string& nodes_file)
{
    // The division rounds down, so a partial record at the end is not counted.
    fill_node_table(reinterpret_cast<const unsigned char*>(nodes_file.data()),
                    static_cast<int>(nodes_file.size() / node_record_size));
}

void store_as_filed(const std::string& record)
{
    // The record must begin with two known 3-letter IDs. Both are copied and ended with NUL before
    // `airport_index` reads them as strings; it throws on an unknown ID, before `record_buffer` is
    // touched. The record must also fit that buffer.
    std::memcpy(flight_plan.origin_id, record.data(), 3);
    flight_plan.origin_id[3] = '\0';
    std::memcpy(flight_plan.destination_id, record.data() + 3, 3);
    flight_plan.destination_id[3] = '\0';
    flight_plan.origin = airport_index(flight_plan.origin_id);
    flight_plan.destination = airport_index(flight_plan.destination_id);
    std::memcpy(record_buffer, record.data(), record.size());
    record_length = static_cast<int>(record.size());
    store_record(0);
}
