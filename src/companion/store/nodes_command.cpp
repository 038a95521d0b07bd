// kesp-db nodes: the node table of NODES.BIN.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/store/store_commands.h"
#include "companion/store/node_table.h"
#include "companion/safe_text.h"
#include "database/node_database.h"
#include "database/node_record.h"
#include "plan/tokens.h"
#include "plan/vor_range.h"
#include "output/process_output.h"

namespace {

// These ids join the option rows of nodes_entry to the tests in parse_options() and
// nodes_command().
enum Option { near_option, within_option, csv_option, json_option, textconv_option };

enum class Format { table, csv, json };

struct NodeOptions {
    std::string prefix;
    std::string near;
    // Negative means --within was not given. A given value is read within 0 to 100000, so 0
    // remains a real limit.
    double within = -1;
    Format format = Format::table;
};

// Turns the words into settled options or ends with a usage error. Checks that depend on two
// options wait until the loop is over, so their order on the command line does not matter.
NodeOptions parse_options(const Words& words)
{
    CommandLine line = command_line(nodes_entry, words);
    NodeOptions options;
    for (const GivenOption& option : line.options) {
        if (option.id == near_option)
            options.near = option.value;
        if (option.id == within_option) {
            std::string problem = read_number("--within", option.value, 0, 100000, "nm", &options.within);
            if (!problem.empty())
                usage_error("nodes", problem);
        }
        // Giving the same format twice passes, since only a different format chosen earlier is an
        // error: --csv --csv is taken, --csv --json is not.
        if (option.id == csv_option || option.id == json_option) {
            Format format = option.id == csv_option ? Format::csv : Format::json;
            if (options.format != Format::table && options.format != format)
                usage_error("nodes", "give --csv or --json, not both");
            options.format = format;
        }
    }
    if (line.operands.size() > 1)
        usage_error("nodes", "unexpected argument " + line.operands[1]);
    if (!line.operands.empty())
        options.prefix = line.operands[0];
    if (options.within >= 0 && options.near.empty())
        usage_error("nodes", "--within goes with --near");
    // The name comparisons in nodes_command() are exact, so lower-case input would match no
    // upper-case name without this.
    options.prefix = upper_cased(options.prefix);
    options.near = upper_cased(options.near);
    return options;
}

// What keeps kesp from finding the node, in the words of the table and of CSV.
std::string flags_of(const NodeEntry& node, bool csv)
{
    std::vector<std::string> flags;
    if (node.duplicate)
        flags.push_back(csv ? "duplicate" : "(name twice in the file)");
    if (node.out_of_order)
        flags.push_back(csv ? "out of order" : "(out of sort order)");
    if (kesp_cannot_find(node))
        flags.push_back(csv ? "unfindable" : "(kesp cannot find it)");
    // In CSV the flags share one field with a single space between them, as in "duplicate
    // unfindable". In the table each flag brings its own two leading spaces, so a row without
    // flags ends with no extra blanks.
    std::string text;
    for (const std::string& flag : flags)
        text += (csv ? (text.empty() ? "" : " ") : "  ") + flag;
    return text;
}

void print_json(const NodeEntry& node, const NodeOptions& options, double distance)
{
    const NodeRecord& record = node.record;
    nlohmann::ordered_json row;
    row["index"] = node.index;
    row["name"] = json_text(record.name);
    // A node without a frequency gets null and not an empty string. Otherwise the value stays
    // text, which keeps both decimals, such as "115.10".
    row["frequency_mhz"] = node.frequency.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(node.frequency);
    row["coord_a"] = record.coord_a;
    row["coord_b"] = record.coord_b;
    row["range_nm"] = record.range_nm;
    // The key is left out without --near, because the distance handed in is then only a
    // placeholder 0.
    if (!options.near.empty())
        row["distance_nm"] = distance;
    row["duplicate"] = node.duplicate;
    row["out_of_order"] = node.out_of_order;
    // Taken from kesp_cannot_find() and not from node.findable, so that JSON agrees with the flags
    // of the other formats. The two differ for a record past the table: its findable is false, yet
    // this prints true.
    row["findable"] = !kesp_cannot_find(node);
    // An indent of -1 keeps the object on one line, which the one-object-a-line output relies on,
    // and the last argument escapes everything outside ASCII.
    print_text(Stream::out, "%s\n", row.dump(-1, ' ', true).c_str());
}

void print_row(const NodeOptions& options, const NodeEntry& node, double distance)
{
    const NodeRecord& record = node.record;
    if (options.format == Format::json) {
        print_json(node, options, distance);
        return;
    }
    if (options.format == Format::csv) {
        // RFC 4180: records end with CR LF; a name may hold a comma or a quote.
        print_text(Stream::out, "%d,%s,%s,%u,%u,%u", node.index, csv_field(record.name).c_str(),
                   node.frequency.c_str(), record.coord_a, record.coord_b, record.range_nm);
        // The column must appear under the same condition as in the header that nodes_command()
        // prints. There the test is for a center node, which exists exactly when --near names one.
        if (!options.near.empty())
            print_text(Stream::out, ",%.1f", distance);
        // The flags need no csv_field(): their fixed words hold neither a comma nor a quote.
        print_text(Stream::out, ",%s\r\n", flags_of(node, true).c_str());
        return;
    }
    // These widths repeat those of the table header in nodes_command(); change both together or
    // the columns drift apart.
    print_text(Stream::out, "%5d  %-5s  %-7s  %7u  %7u  %5u", node.index, printable(record.name).c_str(),
               node.frequency.c_str(), record.coord_a, record.coord_b, record.range_nm);
    if (!options.near.empty())
        print_text(Stream::out, "  %8.1f", distance);
    print_text(Stream::out, "%s\n", flags_of(node, false).c_str());
}

} // namespace

namespace {

// --textconv FILE: the nodes of FILE as text for git's textconv, one line a
// node without its index (a node put in does not change every later line);
// what cannot be read is a comment line, and the status is 0.
int print_textconv(const std::string& file)
{
    std::string bytes;
    if (read_whole_file(work_path(file), &bytes, true, 16u << 20) != ReadResult::read) {
        put_text(Stream::out, "; the file cannot be read as NODES.BIN\n");
        return 0;
    }
    // Only whole records are counted: with 13-byte records, 30 bytes make 2 nodes and leave 4
    // bytes, which the closing line reports.
    std::size_t count = bytes.size() / node_record_size;
    print_text(Stream::out, "; NODES.BIN: %zu nodes (name, MHz, coord_a, coord_b, range)\n", count);
    for (std::size_t k = 0; k < count; ++k) {
        const auto* record = reinterpret_cast<const unsigned char*>(bytes.data() + k * node_record_size);
        // Each record is decoded straight from the bytes, so the node database is neither needed
        // nor changed. The stored range is printed beside its value in nm, which lets a diff show
        // a change in the raw number even where the converted one stays the same.
        NodeFields fields = decode_node_fields(record);
        std::string frequency = node_frequency(record);
        print_text(Stream::out, "%-5s  %-7s  %7u  %7u  %5u (%u nm)\n", printable(fields.name).c_str(),
                   frequency.empty() ? "none" : frequency.c_str(), fields.coord_a, fields.coord_b, fields.raw_range,
                   convert_range(fields.raw_range));
    }
    if (bytes.size() % node_record_size != 0)
        print_text(Stream::out, "; and %zu bytes of a record cut short\n", bytes.size() % node_record_size);
    return 0;
}

} // namespace

int nodes_command(const Words& words)
{
    // The words are parsed here once just to look for --textconv, and again by parse_options().
    // That form has to branch off before load_nodes(), since it reads the named FILE and must not
    // depend on a NODES.BIN in the work folder.
    CommandLine given_line = command_line(nodes_entry, words);
    int textconv_given = given(given_line, textconv_option);
    if (textconv_given >= 0) {
        // The option itself is one entry in options, so a size above 1 means that another option
        // was given with it.
        if (given_line.options.size() > 1 || !given_line.operands.empty())
            usage_error("nodes", "--textconv takes its FILE alone");
        return print_textconv(given_line.options[static_cast<std::size_t>(textconv_given)].value);
    }
    NodeOptions options = parse_options(words);
    load_nodes(work_folder());  // ends as kesp would on a file it cannot use
    std::vector<NodeEntry> nodes = read_node_table(work_folder());
    // The rows point into nodes, so that vector must not grow or be reordered from here on.
    // Sorting moves only the pairs.
    std::vector<std::pair<double, const NodeEntry*>> rows;
    const NodeEntry* center = nullptr;
    if (!options.near.empty()) {
        // The center must match the whole name, unlike the prefix. Where a name occurs twice, the
        // first record in the file is used.
        for (const NodeEntry& node : nodes)
            if (options.near == node.record.name) {
                center = &node;
                break;
            }
        if (center == nullptr)
            companion_fail(1, "node %s not found in NODES.BIN in %s", options.near.c_str(), current_folder().c_str());
    }
    for (const NodeEntry& node : nodes) {
        // An empty prefix compares zero characters, which counts as equal, so every node passes.
        if (std::strncmp(node.record.name, options.prefix.c_str(), options.prefix.size()) != 0)
            continue;
        // Without a center the distance is 0 and is not printed. The limit cannot apply then
        // either, because parse_options() refuses --within without --near. A node exactly at the
        // limit is kept.
        double distance = center != nullptr ? node_distance(center->record, node.record) : 0;
        if (options.within >= 0 && distance > options.within)
            continue;
        rows.push_back({distance, &node});
    }
    // The stable sort leaves nodes at equal distance in file order. Without --near the rows are
    // not sorted and keep file order throughout.
    if (center != nullptr)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });

    // The header goes out before it is known whether there are rows, so an empty CSV or table
    // result still has one on standard output. JSON has no header.
    if (options.format == Format::csv)
        print_text(Stream::out, "index,name,frequency_mhz,coord_a,coord_b,range_nm%s,flags\r\n",
                   center != nullptr ? ",distance_nm" : "");
    else if (options.format == Format::table)
        print_text(Stream::out, "%5s  %-5s  %-7s  %7s  %7s  %5s%s\n", "index", "name", "MHz", "coord_a", "coord_b",
                   "range", center != nullptr ? "  distance" : "");
    for (const auto& row : rows)
        print_row(options, *row.second, row.first);
    if (!rows.empty())
        return 0;
    // Builds the message from the filters in use. Prefix AB with --near BOS --within 50 gives "no
    // node whose name begins with AB within 50 nm of BOS in NODES.BIN". The center is named only
    // together with a limit.
    std::string what = options.prefix.empty() ? "" : " whose name begins with " + options.prefix;
    if (options.within >= 0) {
        char within[64];
        std::snprintf(within, sizeof within, " within %g nm of ", options.within);
        what += within + options.near;
    }
    companion_fail(1, "no node%s in NODES.BIN in %s", what.c_str(), current_folder().c_str());
}

const Command nodes_entry = {
    "nodes",
    "list the nodes of NODES.BIN",
    "usage: kesp-db nodes [NAME-PREFIX] [--near NAME [--within NM]] [--csv | --json]\n"
    "       kesp-db nodes --textconv FILE\n"
    "\n"
    "Lists the nodes of NODES.BIN: index, name, frequency (MHz), the two map\n"
    "coordinates and the reception range (nm). Names that kesp cannot find\n"
    "(twice in the file, out of sort order, or lost by its search among\n"
    "names out of order) are flagged, the same names kesp-db check lists.\n"
    "Status 1 when no node matches.\n"
    "\n"
    "  NAME-PREFIX      only nodes whose names begin so\n"
    "  --near NAME      nodes by distance from node NAME, nearest first\n"
    "  --within NM      with --near: only nodes at most NM nautical miles away\n"
    "  --csv            comma-separated values with a header row (RFC 4180)\n"
    "  --json           one JSON object a node, one a line\n"
    "  --textconv FILE  read FILE as a NODES.BIN, for git's textconv: a line a node\n"
    "                   (no index), what cannot be read a comment; status 0\n",
    nodes_command,
    ValueKind::node,
    false,
    {{near_option, "near", 0, true, ValueKind::node},
     {within_option, "within", 0, true, ValueKind::number},
     {csv_option, "csv", 0, false},
     {json_option, "json", 0, false},
     {textconv_option, "textconv", 0, true, ValueKind::file}},
    nullptr,
    DataFiles::read,
};
