// kesp-db nodes: the node table of NODES.BIN.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "companion/companion.h"
#include "companion/node_table.h"
#include "database/node_database.h"
#include "plan/tokens.h"
#include "plan/vor_range.h"
#include "platform/process_output.h"

namespace {

// An empty prefix or near means not given, and so does a negative within, since 0 is a valid
// distance.
struct NodeOptions {
    std::string prefix;
    std::string near;
    double within = -1;
    bool csv = false;
};

NodeOptions parse_options(const Words& words)
{
    NodeOptions options;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        bool has_value = i + 1 < words.size();
        if (word == "--csv") {
            options.csv = true;
        } else if (word == "--near" && has_value) {
            options.near = words[++i];
        } else if (word == "--within" && has_value) {
            // The number must take up the whole word: for 12x strtod stops at the x, and for an
            // empty word it does not move at all, so both are rejected.
            char* end = nullptr;
            options.within = std::strtod(words[i + 1].c_str(), &end);
            if (end == words[i + 1].c_str() || *end != '\0' || options.within < 0)
                usage_error("nodes", "--within needs a distance in nm, not " + words[i + 1]);
            ++i;
        } else if (word == "--near" || word == "--within") {
            // Reached only when the option is the last word, as the branches above take it
            // whenever a value follows.
            usage_error("nodes", word + " needs a value");
        } else if (!word.empty() && word[0] == '-') {
            usage_error("nodes", "unknown option " + word);
        } else if (options.prefix.empty()) {
            options.prefix = word;
        } else {
            usage_error("nodes", "unexpected argument " + word);
        }
    }
    // Checked after the loop so that the two options may come in either order.
    if (options.within >= 0 && options.near.empty())
        usage_error("nodes", "--within goes with --near");
    options.prefix = upper_cased(options.prefix);
    options.near = upper_cased(options.near);
    return options;
}

// The distance is printed only when --near was given. In CSV both flags share one field, separated
// by a space, so the number of columns stays the same.
void print_row(const NodeOptions& options, const NodeEntry& node, double distance)
{
    const NodeRecord& record = node.record;
    std::string flags;
    if (node.duplicate)
        flags += options.csv ? "duplicate" : "  (name twice in the file)";
    if (node.out_of_order)
        flags += options.csv ? (flags.empty() ? "out of order" : " out of order") : "  (out of sort order)";
    if (options.csv) {
        print_text(Stream::out, "%d,%s,%s,%u,%u,%u", node.index, record.name, node.frequency.c_str(),
                   record.coord_a, record.coord_b, record.range_nm);
        if (!options.near.empty())
            print_text(Stream::out, ",%.1f", distance);
        print_text(Stream::out, ",%s\n", flags.c_str());
        return;
    }
    print_text(Stream::out, "%5d  %-5s  %-7s  %7u  %7u  %5u", node.index, record.name, node.frequency.c_str(),
               record.coord_a, record.coord_b, record.range_nm);
    if (!options.near.empty())
        print_text(Stream::out, "  %8.1f", distance);
    print_text(Stream::out, "%s\n", flags.c_str());
}

} // namespace

int nodes_command(const Words& words)
{
    NodeOptions options = parse_options(words);
    load_nodes();  // ends as kesp would on a file it cannot use
    std::vector<NodeEntry> nodes = read_node_table();
    // The pointers lead into nodes, which must not grow or be reordered while rows is in use;
    // sorting moves only the pairs.
    std::vector<std::pair<double, const NodeEntry*>> rows;
    const NodeEntry* center = nullptr;
    if (!options.near.empty()) {
        // If the name occurs twice, the first entry in the table is the center.
        for (const NodeEntry& node : nodes)
            if (options.near == node.record.name) {
                center = &node;
                break;
            }
        if (center == nullptr)
            companion_fail(1, "node %s not found in NODES.BIN", options.near.c_str());
    }
    for (const NodeEntry& node : nodes) {
        // Names are compared byte for byte with the upper-cased prefix. An empty prefix compares
        // zero bytes and so lets every node through.
        if (std::strncmp(node.record.name, options.prefix.c_str(), options.prefix.size()) != 0)
            continue;
        double distance = center != nullptr ? node_distance(center->record, node.record) : 0;
        // A node exactly at the limit is kept. parse_options accepts a limit only along with
        // --near, so the distance tested here is a real one and not the 0 used without a center.
        if (options.within >= 0 && distance > options.within)
            continue;
        rows.push_back({distance, &node});
    }
    // Nearest first, with equal distances left in table order; without a center the whole list
    // keeps that order.
    if (center != nullptr)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });

    if (options.csv)
        print_text(Stream::out, "index,name,frequency_mhz,coord_a,coord_b,range_nm%s,flags\n",
                   center != nullptr ? ",distance_nm" : "");
    else
        print_text(Stream::out, "%5s  %-5s  %-7s  %7s  %7s  %5s%s\n", "index", "name", "MHz", "coord_a", "coord_b",
                   "range", center != nullptr ? "  distance" : "");
    for (const auto& row : rows)
        print_row(options, *row.second, row.first);
    return 0;
}
