// kesp-db check: every problem of NODES.BIN and ROUTES.BIN, not only the first.
#include <cstring>
#include <set>

#include "companion/companion.h"
#include "companion/node_table.h"
#include "platform/finding.h"
#include "database/little_endian.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "plan/vor_range.h"
#include "platform/process_output.h"
#include "report/clearance_report.h"
#include "report/round_trip.h"

namespace {

// Both places of a pair run from 0 to below n, so the loops in check_routes() visit n * n cells of
// the index, the diagonal included.
constexpr int n = primary_airport_count;

// Problems are gathered here and printed only at the end, so that errors come out ahead of notes
// whatever order the checks met them in. Only `errors` decides the exit status.
struct Findings {
    std::vector<std::string> errors;
    std::vector<std::string> notes;
};

// Takes places in PrimaryAirportTable, each from 0 to n - 1, and tests neither. The std::string
// around the first name is what lets + join the text, since two plain character pointers cannot be
// added.
std::string pair_name(int i, int j)
{
    return std::string(PrimaryAirportTable[i]) + "-" + PrimaryAirportTable[j];
}

// One node can add two errors, one for its place in the sort order and one for not being found,
// because the two tests do not exclude each other.
void check_nodes(const std::vector<NodeEntry>& nodes, std::size_t trailing, Findings& found)
{
    if (nodes.size() > 599)
        found.errors.push_back(format_message("NODES.BIN holds %zu nodes; kesp takes at most 599", nodes.size()));
    if (trailing != 0)
        found.notes.push_back(format_message("NODES.BIN ends with a partial record of %zu bytes, which kesp ignores", trailing));
    for (const NodeEntry& node : nodes) {
        if (node.out_of_order)
            found.errors.push_back(format_message("NODES.BIN: node %d %s is out of sort order", node.index, node.record.name));
        // A node whose index is 600 or more gets no line of its own here: a table that long
        // already has the error about the node count.
        if (node.index < 600 && !node.findable)
            found.errors.push_back(format_message("NODES.BIN: kesp cannot find node %d %s%s", node.index, node.record.name,
                                          node.duplicate ? " (its name appears more than once)" : ""));
    }
}

// Node names, radials and range warnings of the record of pair (i, j).
void check_record(int i, int j, const unsigned char* record, Findings& found)
{
    // The record must be one that stored_record() accepted, since this walk tests no bounds of its
    // own. After the header each leg is a text ended by a zero byte, a count byte, and that many
    // node entries of 6 bytes.
    const unsigned char* p = record + record_header_size;
    int previous = -1;
    int warnings = 0;
    // A set, so that a name used several times in one route is reported once.
    std::set<std::string> unknown;
    for (int leg = 0; leg < record[6]; ++leg) {
        p += std::strlen(reinterpret_cast<const char*>(p)) + 1;
        int count = *p++;
        for (int k = 0; k < count; ++k, p += 6) {
            char stored[6];
            stored_node_name(p, stored);
            std::string name = stored;
            // The last byte of an entry holds half the radial: 179 stands for 358 and passes, 180
            // stands for 360 and is an error.
            if (2 * p[5] > 359)
                found.errors.push_back(format_message("%s: node %s has the radial %d, above 359", pair_name(i, j).c_str(),
                                              name.c_str(), 2 * p[5]));
            int node = find_node(name.c_str());
            if (node < 0)
                unknown.insert(name);
            unsigned amount = 0;
            // `previous` is not reset between legs, so the last node of one leg is also tested
            // against the first of the next. An unknown node leaves -1 there, and neither the
            // stretch to it nor the one from it is tested.
            if (node >= 0 && previous >= 0 && out_of_range(node_at(previous), node_at(node), &amount))
                ++warnings;
            previous = node;
        }
    }
    for (const std::string& name : unknown)
        found.errors.push_back(format_message("%s: node %s is not in NODES.BIN", pair_name(i, j).c_str(), name.c_str()));
    if (warnings > 0)
        found.notes.push_back(format_message("%s: %d range warning%s when filed again", pair_name(i, j).c_str(), warnings,
                                     warnings == 1 ? "" : "s"));
}

// `data_size` is measured on the file, while everything below reads route_store, so load_routes()
// must have run first.
void check_routes(std::size_t data_size, Findings& found)
{
    if (data_size > static_cast<std::size_t>(max_route_data))
        found.notes.push_back(format_message("ROUTES.BIN holds %zu bytes of routes; kesp keeps the first %d when it rewrites it",
                                     data_size, max_route_data));
    // One flag for each loaded byte of route data. Flags rather than counts, because the two
    // directions of a pair may share a record and mark it twice.
    std::vector<bool> covered(route_store.data_length, false);
    int no_route = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (i == j)
                continue;
            std::uint16_t offset = route_store.index[i][j];
            // Testing only j > i names a pair once, though both of its cells are visited.
            if (j > i && offset != route_store.index[j][i])
                found.notes.push_back(format_message("%s and %s point at different routes", pair_name(i, j).c_str(),
                                             pair_name(j, i).c_str()));
            EntryKind kind = route_store.kind[i][j];
            if (kind == EntryKind::no_route) {
                // Adds 1 only from the upper cell, and only when both directions have no route, so
                // a pair is never counted twice.
                no_route += j > i && route_store.kind[j][i] == EntryKind::no_route;
                continue;
            }
            long length = 0;
            const unsigned char* record = stored_record(i, j, &length);
            if (record == nullptr) {
                // Offsets count from the start of the route data, and adding the size of the index
                // turns them into places in the file: with an index of 1352 bytes, offset 100 is
                // shown as byte 1452.
                found.errors.push_back(
                    offset >= route_store.data_length
                        ? format_message("%s is damaged: its entry points at byte %u, past the %u bytes of route data"
                                         " after the %d-byte index",
                                 pair_name(i, j).c_str(), offset + route_index_size,
                                 route_store.data_length, route_index_size)
                        : format_message("%s is damaged: its route at byte %u runs past the end of the data",
                                 pair_name(i, j).c_str(), offset + route_index_size));
                continue;
            }
            // The record opens with two airport names of three letters and no zero byte between or
            // after them, hence the explicit length. Either order is accepted, since one record
            // may serve both directions.
            std::string ids(reinterpret_cast<const char*>(record), 6);
            std::string a = PrimaryAirportTable[i], b = PrimaryAirportTable[j];
            if (ids != a + b && ids != b + a)
                found.notes.push_back(format_message("%s points at the route filed for %s-%s", pair_name(i, j).c_str(),
                                             ids.substr(0, 3).c_str(), ids.substr(3).c_str()));
            for (long k = 0; k < length; ++k)
                covered[offset + static_cast<std::size_t>(k)] = true;
            // A record shared by both directions is checked once, from the upper cell. The lower
            // cell is checked as well only when it points somewhere else, so a second record is
            // not missed.
            if (j > i || route_store.index[j][i] != offset) {
                check_record(i, j, record, found);
                RoundTripFault fault = round_trip_fault(record);
                // Faults marked radial_only are left out here, because check_record() has its own
                // error for a radial above 359.
                if (!fault.text.empty() && !fault.radial_only)
                    found.errors.push_back(format_message("%s: its route would not file back as it is: %s",
                                                          pair_name(i, j).c_str(), fault.text.c_str()));
            }
        }
    if (no_route > 0)
        found.notes.push_back(format_message("%d pair%s no route", no_route, no_route == 1 ? " has" : "s have"));
    std::size_t unused = 0;
    for (bool used : covered)
        unused += used ? 0 : 1;
    if (unused > 0)
        found.notes.push_back(format_message("%zu bytes of route data are reached by no entry (kesp-db compact drops them)", unused));
}

} // namespace

// Reads both files before it prints anything. Notes alone leave the status at 0, and one error
// makes it 1.
int check_command(const Words& words)
{
    if (!words.empty())
        usage_error("check", "unexpected argument " + words[0]);
    Findings found;
    std::size_t trailing = 0;
    std::vector<NodeEntry> nodes = read_node_table(&trailing);
    check_nodes(nodes, trailing, found);
    std::string routes = read_data_file("routes.bin", "ROUTES.BIN");
    load_routes();
    // A file shorter than its index counts as holding no route bytes; the plain subtraction is
    // unsigned and would wrap round to a huge size.
    check_routes(routes.size() < route_index_size ? 0 : routes.size() - route_index_size, found);
    for (const std::string& error : found.errors)
        print_text(Stream::out, "error: %s\n", error.c_str());
    for (const std::string& note : found.notes)
        print_text(Stream::out, "note: %s\n", note.c_str());
    print_text(Stream::out, "%zu error%s, %zu note%s\n", found.errors.size(), found.errors.size() == 1 ? "" : "s",
               found.notes.size(), found.notes.size() == 1 ? "" : "s");
    return found.errors.empty() ? 0 : 1;
}
