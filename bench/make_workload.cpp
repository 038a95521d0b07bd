// Writes the benchmark's synthetic workload into a folder:
//   NODES.BIN        599 nodes, sorted, most with a range
//   plan.txt         a plan that files every pair of primary airports
//                    (~10,000 lines, ~1,400 range warnings)
//   plan-50.txt      the same plan 50 times over
//   plan-100.txt     the same plan 100 times over (~1,000,000 lines)
//   plan-crlf.txt, plan-100-crlf.txt
//                    plan.txt and plan-100.txt with CR LF line ends, as
//                    MS-DOS editors write them
//   report-args.txt  the 650 ordered pairs, one per line
//   chain-pairs.txt  325 pairs of 26 stations spread over NODES.BIN, "FROM TO"
//                    a line, for kesp-db suggest and its floor
// ROUTES.BIN is made by the benchmark script, by kesp filing plan.txt.

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "database/little_endian.h"
#include "database/node_database.h"
#include "database/primary_airports.h"

namespace {

constexpr int node_count = 599;
constexpr int nodes_per_route = 26;
constexpr int legs_per_route = 3;

struct Random {
    std::uint32_t state;
    std::uint32_t next(std::uint32_t bound)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

std::string node_name(int k)
{
    // Three to five letters, in ascending order with k.
    std::string name;
    int length = 3 + k % 3;
    int value = k;
    for (int i = 0; i < 3; ++i, value /= 26)
        name.insert(name.begin(), static_cast<char>('A' + value % 26));
    while (static_cast<int>(name.size()) < length)
        name += 'A';
    return name;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string nodes_file(Random& random)
{
    std::string bytes;
    for (int k = 0; k < node_count; ++k) {
        unsigned char record[node_record_size] = {};
        std::string name = node_name(k * 7);
        for (std::size_t i = 0; i < name.size(); ++i)
            record[i] = static_cast<unsigned char>(name[i]);
        write_u16(record + 7, static_cast<std::uint16_t>(random.next(2000)));
        write_u16(record + 9, static_cast<std::uint16_t>(random.next(2000)));
        // One in ten is a fix without range.
        std::uint16_t range = k % 10 == 0 ? 0 : static_cast<std::uint16_t>(300 + random.next(1500));
        write_u16(record + 11, range);
        bytes.append(reinterpret_cast<char*>(record), node_record_size);
    }
    return bytes;
}

std::string plan_text(Random& random)
{
    std::string text = "; every pair of primary airports\n";
    for (int a = 0; a < primary_airport_count; ++a)
        for (int b = a + 1; b < primary_airport_count; ++b) {
            text += "\nROUTE ";
            text += PrimaryAirportTable[a];
            text += '-';
            text += PrimaryAirportTable[b];
            text += '\n';
            for (int leg = 0; leg < legs_per_route; ++leg) {
                text += leg == 0 ? "  DIRECT\n" : "  AIRWAY V" + std::to_string(100 + leg) + "\n";
                int nodes = nodes_per_route / legs_per_route + (leg < nodes_per_route % legs_per_route);
                for (int i = 0; i < nodes; ++i)
                    text += "    " + node_name(static_cast<int>(random.next(node_count)) * 7) + " " +
                            std::to_string(random.next(360)) + "\n";
            }
        }
    return text;
}

std::string chain_pairs()
{
    std::vector<std::string> ends;
    for (int k = 3; static_cast<int>(ends.size()) < primary_airport_count && k < node_count; k += 22)
        if (k % 10 != 0)  // a station, not a fix
            ends.push_back(node_name(k * 7));
    std::string text;
    for (std::size_t a = 0; a < ends.size(); ++a)
        for (std::size_t b = a + 1; b < ends.size(); ++b)
            text += ends[a] + " " + ends[b] + "\n";
    return text;
}

// `text` with each line feed made a CR LF.
std::string with_crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_workload FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    Random random{20261222};
    std::string plan = plan_text(random);
    std::string plan_50;
    for (int i = 0; i < 50; ++i)
        plan_50 += plan;
    std::string pairs;
    for (int a = 0; a < primary_airport_count; ++a)
        for (int b = 0; b < primary_airport_count; ++b)
            if (a != b)
                pairs += std::string(PrimaryAirportTable[a]) + "-" + PrimaryAirportTable[b] + "\n";
    bool ok = write_file(folder + "/NODES.BIN", nodes_file(random)) && write_file(folder + "/plan.txt", plan) &&
              write_file(folder + "/plan-50.txt", plan_50) &&
              write_file(folder + "/plan-100.txt", plan_50 + plan_50) && write_file(folder + "/plan-crlf.txt", with_crlf(plan)) &&
              write_file(folder + "/plan-100-crlf.txt", with_crlf(plan_50 + plan_50)) &&
              write_file(folder + "/report-args.txt", pairs) &&
              write_file(folder + "/chain-pairs.txt", chain_pairs());
    if (!ok) {
        std::fprintf(stderr, "make_workload: can't write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
