// kesp-db diff: what differs between two route databases, route by route as plan text.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/store/store_commands.h"
#include "companion/safe_text.h"
#include "companion/store/database_diff.h"
#include "companion/unified_diff.h"
#include "companion/store/node_table.h"
#include "companion/store/stored_pairs.h"
#include "database/data_file_names.h"
#include "database/interrupted_replacement.h"
#include "database/node_record.h"
#include "database/primary_airports.h"
#include "database/route_store.h"
#include "platform/platform.h"
#include "output/process_output.h"

namespace {

// Larger than any data file: a file beyond it is not one.
constexpr std::uint64_t most_bytes = 16u << 20;

// One side of the comparison. The raw bytes stay beside the decoded pairs because node_differences
// decodes the nodes from them, and --bytes compares whole files.
struct Database {
    std::string shown;  // as the user named it
    std::string nodes;  // the bytes of NODES.BIN and ROUTES.BIN
    std::string routes;
    // Taken from the route store while it held this database; the store is filled again for the
    // other side.
    std::vector<PairView> pairs;
};


// A folder holding a database, or a ROUTES.BIN file with the NODES.BIN of
// its folder or `nodes_file`; its pairs are rendered before the next is loaded.
Database read_database(const std::string& operand, const std::string& nodes_file)
{
    Database database;
    database.shown = operand;
    std::string path = work_path(operand);
    std::string routes_path = path;
    std::string routes_shown = operand;
    std::string nodes_path = work_path(nodes_file);
    std::string nodes_shown = nodes_file;
    std::string next_step;
    // The operand's kind decides where both files come from: a folder supplies both, anything else
    // is taken as the ROUTES.BIN itself.
    bool folder = platform.folder_problem(path.c_str()) == 0;
    if (folder) {
        // Comes before the data files are looked up and read, so that what is read is the state
        // after any replacement that was cut short.
        finish_interrupted_replacement("kesp-db", path, whole_folder(path), false);
        routes_path = find_data_file(path, "routes.bin");
        routes_shown = "ROUTES.BIN in " + whole_folder(path);
    }
    // A folder uses its own NODES.BIN even when --nodes is given, so with one folder and one file
    // the option affects the file alone. The hint to use --nodes is set just for a file operand
    // without it, where it would help.
    if (folder || nodes_file.empty()) {
        std::string nodes_folder = folder ? path : folder_of(path);
        nodes_path = find_data_file(nodes_folder, "nodes.bin");
        nodes_shown = "NODES.BIN in " + whole_folder(nodes_folder);
        if (!folder)
            next_step = "; name one with --nodes";
    }
    database.routes = read_database_file(routes_path, routes_shown, "");
    database.nodes = read_database_file(nodes_path, nodes_shown, next_step);
    // Checked before fill_routes, which needs the whole index.
    if (database.routes.size() < route_index_size)
        companion_fail(2, "%s is shorter than the 1352-byte index of ROUTES.BIN", printable(routes_shown).c_str());
    // stored_pairs reads the route store, so it has to follow fill_routes with no other load
    // between them.
    fill_routes(database.routes);
    database.pairs = stored_pairs();
    return database;
}

// A node as diff names it: its name, and which record of that name when there are more.
struct NamedNode {
    // What nodes are matched by across the two databases: the printable name, with a number added
    // for a repeat.
    std::string key;
    NodeFields fields;
    // The frequency as text; empty is shown as "none".
    std::string frequency;
};

// Decodes NODES.BIN record by record in file order and gives each node the key that find_key looks
// for in the other database.
std::vector<NamedNode> named_nodes(const std::string& bytes)
{
    std::vector<NamedNode> nodes;
    // Stops at the last whole record; a shorter tail gives no node.
    for (std::size_t at = 0; at + node_record_size <= bytes.size(); at += node_record_size) {
        const auto* record = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        NamedNode node = {printable(decode_node_fields(record).name), decode_node_fields(record),
                          node_frequency(record)};
        // Counts earlier records with the same decoded name. Three records named ABC get the keys
        // "ABC", "ABC #2" and "ABC #3", so repeats are matched by their place among records of
        // that name.
        int earlier = 0;
        for (const NamedNode& other : nodes)
            earlier += std::strcmp(other.fields.name, node.fields.name) == 0 ? 1 : 0;
        if (earlier > 0)
            node.key += " #" + std::to_string(earlier + 1);
        nodes.push_back(node);
    }
    return nodes;
}

// The place of the first node with this key, or -1 when there is none.
int find_key(const std::vector<NamedNode>& nodes, const std::string& key)
{
    for (std::size_t k = 0; k < nodes.size(); ++k)
        if (nodes[k].key == key)
            return static_cast<int>(k);
    return -1;
}

// Shows the stored number and the distance it converts to, since two raw values are compared by
// the number and not by the distance.
std::string range_text(std::uint16_t raw)
{
    return std::to_string(raw) + " (" + std::to_string(convert_range(raw)) + " nm)";
}

// The whole node on one line, for a node that just one side has; node_change covers nodes that
// both have.
std::string node_text(const NamedNode& node)
{
    return "frequency " + (node.frequency.empty() ? std::string("none") : node.frequency) + ", coord_a " +
           std::to_string(node.fields.coord_a) + ", coord_b " + std::to_string(node.fields.coord_b) + ", range " +
           range_text(node.fields.raw_range);
}

// What changed from a to b, field by field; "" when nothing kesp-db shows did.
std::string node_change(const NamedNode& a, const NamedNode& b)
{
    std::vector<std::string> changes;
    // The decoded parts are compared as well as the text, so a change in them counts even where
    // both texts read the same.
    if (a.frequency != b.frequency || a.fields.hundredths != b.fields.hundredths ||
        a.fields.whole_mhz != b.fields.whole_mhz)
        changes.push_back("frequency " + (a.frequency.empty() ? std::string("none") : a.frequency) + " -> " +
                          (b.frequency.empty() ? std::string("none") : b.frequency));
    if (a.fields.coord_a != b.fields.coord_a)
        changes.push_back("coord_a " + std::to_string(a.fields.coord_a) + " -> " + std::to_string(b.fields.coord_a));
    if (a.fields.coord_b != b.fields.coord_b)
        changes.push_back("coord_b " + std::to_string(a.fields.coord_b) + " -> " + std::to_string(b.fields.coord_b));
    if (a.fields.raw_range != b.fields.raw_range)
        changes.push_back("range " + range_text(a.fields.raw_range) + " -> " + range_text(b.fields.raw_range));
    // Changes are joined by commas, as in "coord_a 10 -> 12, coord_b 5 -> 6". An empty result is
    // how node_differences learns that the node is unchanged.
    std::string text;
    for (const std::string& change : changes)
        text += (text.empty() ? "" : ", ") + change;
    return text;
}

// One reported difference, of a node, a pair or a whole file, in a form that print_difference can
// show as text, as counts or as JSON.
struct Difference {
    // Short form for JSON's "change"; the text may say more, such as the byte places of a moved
    // route.
    std::string what;  // "changed", "added", ...
    std::string text;  // the line that names it, without its end
    std::string hunks; // a pair's diff, or ""
    // Lines added and removed in the hunks; both stay 0 for a node or a whole file.
    int added = 0;
    int removed = 0;
    std::string subject;  // the pair or the node
    // Chooses the JSON key, "node" or "pair", and whether the counts and the diff are written.
    bool is_node = false;
};

// Matches nodes by key: first those of A in A's order, removed or changed, then those that B alone
// has, in B's order. If A has two ABC records and B has one, "ABC #2" is removed and the first ABC
// is compared with B's.
std::vector<Difference> node_differences(const Database& a, const Database& b, bool bytes)
{
    std::vector<NamedNode> old_nodes = named_nodes(a.nodes);
    std::vector<NamedNode> new_nodes = named_nodes(b.nodes);
    std::vector<Difference> found;
    auto add = [&](const std::string& subject, const char* what, const std::string& text) {
        Difference difference;
        difference.what = what;
        difference.subject = subject;
        difference.is_node = true;
        difference.text = text;
        found.push_back(difference);
    };
    auto add_node = [&](const std::string& key, const char* what, const std::string& detail) {
        add(key, what, "node " + key + " " + what + ": " + detail);
    };
    for (const NamedNode& node : old_nodes) {
        int other = find_key(new_nodes, node.key);
        if (other < 0)
            add_node(node.key, "removed", node_text(node));
        else if (!node_change(node, new_nodes[static_cast<std::size_t>(other)]).empty())
            add_node(node.key, "changed", node_change(node, new_nodes[static_cast<std::size_t>(other)]));
    }
    for (const NamedNode& node : new_nodes)
        if (find_key(old_nodes, node.key) < 0)
            add_node(node.key, "added", node_text(node));
    // Order and unread bytes are looked at just when no node was added, removed or changed, so
    // they never appear beside such a difference.
    if (!found.empty() || a.nodes == b.nodes)
        return found;
    // The same nodes: in another order (which kesp's search by name may
    // answer otherwise), or in bytes kesp does not read.
    bool same_order = old_nodes.size() == new_nodes.size();
    // Compares the keys place by place; the size test in front keeps the index inside both lists.
    for (std::size_t k = 0; same_order && k < old_nodes.size(); ++k)
        same_order = old_nodes[k].key == new_nodes[k].key;
    // A new order is reported even without --bytes, because it can change a search by name. Bytes
    // that no decoded field shows are reported with --bytes alone.
    if (!same_order)
        add("NODES.BIN", "reordered", "NODES.BIN: the same nodes in another order");
    else if (bytes)
        add("NODES.BIN", "other bytes", "NODES.BIN: the same nodes in bytes kesp does not read");
    return found;
}

// What the pair's lines are in a diff: none where no route is stored; the
// lines of its plan text but the blank ones at its start and end, each ended.
std::vector<std::string_view> pair_lines(const PairView& pair, std::string* ended)
{
    *ended = "";
    // With no lines for a missing route, an added route comes out as all "+" lines and a removed
    // one as all "-" lines. The lines are gathered in the caller's string, which must outlive the
    // views returned.
    if (pair.state != PairState::no_route)
        for (std::string_view line : lines_of(pair.text)) {
            ended->append(line.data(), line.size());
            if (line.back() != '\n')
                *ended += '\n';
        }
    // Text made of nothing but line ends becomes empty.
    std::size_t first = ended->find_first_not_of('\n');
    ended->erase(0, first == std::string::npos ? ended->size() : first);
    // Takes off one line end at a time until a single one is left: "\n\nA\n\n\n" ends up as "A\n".
    while (ended->size() >= 2 && ended->compare(ended->size() - 2, 2, "\n\n") == 0)
        ended->pop_back();
    return lines_of(*ended);
}

// An unfileable route still counts as a route here, so its text and bytes are compared like those
// of a sound one; a damaged one does not.
bool has_route(const PairView& pair)
{
    return pair.state == PairState::route || pair.state == PairState::unfileable;
}

// How pair a became pair b, or "" when that is no difference.
std::string pair_change(const PairView& a, const PairView& b, bool bytes)
{
    // Damage is settled before has_route is asked. That function is false for a damaged pair, so a
    // route damaged in B would otherwise be reported as "removed".
    bool damaged_a = a.state == PairState::damaged;
    bool damaged_b = b.state == PairState::damaged;
    // Two damaged routes have no plan to compare, so the pair is passed over whatever its bytes
    // are.
    if (damaged_a && damaged_b)
        return "";
    if (damaged_b)
        return "damaged in B";
    if (damaged_a)
        return "damaged in A";
    if (!has_route(a) && !has_route(b))
        return "";
    if (!has_route(a))
        return "added";
    if (!has_route(b))
        return "removed";
    // Plan text decides whether a route changed. The tests below it are reached with equal text,
    // and matter with --bytes alone.
    if (a.text != b.text)
        return "changed";
    if (!bytes)
        return "";
    // The record is tested before the place, so a route that both moved and changed in bytes is
    // reported for its bytes.
    if (a.record != b.record)
        return "same plan text, other bytes";
    if (a.place != b.place)
        return "moved only, same route (at byte " + std::to_string(a.place) + " in A, " + std::to_string(b.place) +
               " in B)";
    return "";
}

// Reports pairs in the order stored_pairs gives them, each with the diff of its plan text.
std::vector<Difference> pair_differences(const Database& a, const Database& b, bool bytes)
{
    std::vector<Difference> found;
    // One index serves both lists, so stored_pairs must give the same pairs in the same order for
    // every database.
    for (std::size_t k = 0; k < a.pairs.size(); ++k) {
        const PairView& old_pair = a.pairs[k];
        const PairView& new_pair = b.pairs[k];
        std::string change = pair_change(old_pair, new_pair, bytes);
        if (change.empty())
            continue;
        Difference difference;
        difference.subject = std::string(PrimaryAirportTable[old_pair.a]) + "-" + PrimaryAirportTable[old_pair.b];
        // Cuts the detail in brackets: "moved only, same route (at byte 10 in A, 24 in B)" becomes
        // "moved only, same route". A change without " (" is kept whole, since find then gives
        // npos.
        difference.what = change.substr(0, change.find(" ("));
        difference.text = difference.subject + ": " + change;
        // These strings own the lines that diff_lines compares, so they are declared outside the
        // call.
        std::string old_text, new_text;
        LineDiff lines = diff_lines(pair_lines(old_pair, &old_text), pair_lines(new_pair, &new_text));
        difference.hunks = lines.hunks;
        difference.added = lines.added;
        difference.removed = lines.removed;
        found.push_back(difference);
    }
    // Reached when no pair differs though the files do. The difference has no hunks and is not a
    // node, so JSON writes it under "pair" with both counts 0.
    if (bytes && found.empty() && a.routes != b.routes) {
        Difference difference;
        difference.subject = "ROUTES.BIN";
        difference.what = "other bytes";
        difference.text = "ROUTES.BIN: the files differ in bytes that no route reaches";
        found.push_back(difference);
    }
    return found;
}

// ---- colour and the marked radial (--color, --word-diff)

constexpr const char* bold = "\x1b[1m";
constexpr const char* red = "\x1b[31m";
constexpr const char* green = "\x1b[32m";
constexpr const char* cyan = "\x1b[36m";
constexpr const char* reverse = "\x1b[7m";
constexpr const char* reset = "\x1b[m";

// A node line of dump's text, "    NAME RADIAL": where its radial starts, or std::string::npos.
std::size_t radial_start(const std::string& line)
{
    // Four spaces mark a node line. In "    ABC 090" the name starts at 4, the next space is at 7
    // and the result is 8.
    if (line.compare(0, 4, "    ") != 0)
        return std::string::npos;
    // A space at 4 means there is no name, and a space at the end means there is no radial;
    // neither line qualifies.
    std::size_t space = line.find(' ', 4);
    if (space == std::string::npos || space == 4 || space + 1 >= line.size())
        return std::string::npos;
    // Everything after the space must be digits, so a line with further words is not taken for a
    // node line.
    for (std::size_t k = space + 1; k < line.size(); ++k)
        if (line[k] < '0' || line[k] > '9')
            return std::string::npos;
    return space + 1;
}

// Whether the diff lines `removed` ("-...") and `added` ("+...") are one node line whose radial alone changed.
bool only_radial_changed(const std::string& removed, const std::string& added, std::size_t* at)
{
    // The marks come off first, since "-" and "+" would make any two lines differ.
    std::string a = removed.substr(1);
    std::string b = added.substr(1);
    // The text before the radial must match exactly, so a changed name is never shown as a changed
    // radial. For "-    ABC 090" and "+    ABC 092" the start is 8 and *at becomes 9. *at is left
    // alone when the answer is false.
    std::size_t start = radial_start(a);
    if (start == std::string::npos || start != radial_start(b) || a.compare(0, start, b, 0, start) != 0)
        return false;
    *at = start + 1;  // in the diff line, after its mark
    return true;
}

// Wraps the text in a colour and a reset, or returns it unchanged when colour is off, so callers
// need no test of their own.
std::string painted(const std::string& text, const char* colour, bool on)
{
    return on ? colour + text + reset : text;
}

// The hunks as shown: coloured, and where a removed line and the added line
// after it differ only in the radial, that radial marked ([-90-]{+92+} as one
// line with --word-diff; in reverse video with colour alone).
std::string shown_hunks(const std::string& hunks, const DiffLook& look)
{
    // With neither option the hunks pass through byte for byte. Past this point, not look.words
    // means that colour is on.
    if (!look.colour && !look.words)
        return hunks;
    std::vector<std::string> lines;
    // Splits at line ends, and a last line without one is kept too. Each line gets its end back
    // when it is written.
    for (std::size_t at = 0, end = 0; at < hunks.size(); at = end + 1) {
        end = hunks.find('\n', at);
        if (end == std::string::npos)
            end = hunks.size();
        lines.push_back(hunks.substr(at, end - at));
    }
    std::string shown;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        // A run of removed lines and the run of added lines after it, paired in order.
        std::size_t removed_end = k;
        while (removed_end < lines.size() && !lines[removed_end].empty() && lines[removed_end][0] == '-')
            ++removed_end;
        std::size_t added_end = removed_end;
        while (added_end < lines.size() && !lines[added_end].empty() && lines[added_end][0] == '+')
            ++added_end;
        std::size_t count = removed_end - k;
        // Only runs of equal length are paired. With three removed and two added lines, the first
        // removed line is printed alone below; the next turn then finds two against two and pairs
        // them. With two removed and three added, no turn finds equal runs and each line is
        // coloured by its mark.
        if (count > 0 && added_end - removed_end == count) {
            // First pass: the removed lines, or with --word-diff the merged line in place of one.
            // The added lines wait for the second pass, so the output keeps the order of a unified
            // diff.
            for (std::size_t n = 0; n < count; ++n) {
                const std::string& old_line = lines[k + n];
                const std::string& new_line = lines[removed_end + n];
                std::size_t at = 0;
                if (!only_radial_changed(old_line, new_line, &at)) {
                    shown += painted(old_line, red, look.colour) + "\n";
                    continue;
                }
                if (look.words) {
                    // The pair above becomes "     ABC [-090-]{+092+}": the mark gives way to a
                    // space, as on an unchanged line.
                    shown += " " + old_line.substr(1, at - 1) + painted("[-" + old_line.substr(at) + "-]", red, look.colour) +
                             painted("{+" + new_line.substr(at) + "+}", green, look.colour) + "\n";
                    continue;
                }
                // The colour codes are written without a test, because colour is on whenever this
                // line is reached.
                shown += std::string(red) + old_line.substr(0, at) + reverse + old_line.substr(at) + reset + "\n";
            }
            // Second pass: the added lines. One already merged by --word-diff is left out, or its
            // new radial would appear twice.
            for (std::size_t n = 0; n < count; ++n) {
                const std::string& old_line = lines[k + n];
                const std::string& new_line = lines[removed_end + n];
                std::size_t at = 0;
                if (!only_radial_changed(old_line, new_line, &at))
                    shown += painted(new_line, green, look.colour) + "\n";
                else if (!look.words)
                    shown += std::string(green) + new_line.substr(0, at) + reverse + new_line.substr(at) + reset + "\n";
            }
            // Leaves k on the last line of the added run; the loop's own step moves past it.
            k = added_end - 1;
            continue;
        }
        // Reached by hunk headings, unchanged lines and runs that were not paired. Unchanged lines
        // get no colour.
        const char* colour = line.compare(0, 2, "@@") == 0 ? cyan
                             : !line.empty() && line[0] == '-' ? red
                             : !line.empty() && line[0] == '+' ? green
                                                               : nullptr;
        shown += (colour != nullptr ? painted(line, colour, look.colour) : line) + "\n";
    }
    return shown;
}

// Prints one difference in one of three forms: a JSON line, a line with counts, or the text
// followed by headings and hunks. JSON is handled first and ignores the look.
void print_difference(const Difference& difference, const Database& a, const Database& b, bool stat, bool json,
                      const DiffLook& look = {})
{
    if (json) {
        nlohmann::ordered_json line;
        line[difference.is_node ? "node" : "pair"] = json_text(difference.subject);
        line["change"] = difference.what;
        line["text"] = json_text(difference.text);
        if (!difference.is_node) {
            line["added"] = difference.added;
            line["removed"] = difference.removed;
            line["diff"] = json_text(difference.hunks);
        }
        // Indent -1 keeps the object on one line, and the last argument escapes everything outside
        // ASCII.
        print_text(Stream::out, "%s\n", line.dump(-1, ' ', true).c_str());
        return;
    }
    // Gives a line such as "AAA-BBB: changed, +2 -1". A difference without hunks has nothing to
    // count and falls through to the plain line.
    if (stat && !difference.hunks.empty()) {
        print_text(Stream::out, "%s, +%d -%d\n", difference.text.c_str(), difference.added, difference.removed);
        return;
    }
    print_text(Stream::out, "%s\n", painted(difference.text, bold, look.colour).c_str());
    if (stat || difference.hunks.empty())
        return;
    // Both heading lines name the pair after the database, so a diff of many pairs shows which one
    // each part belongs to.
    std::string heading = "--- " + printable(a.shown) + " " + difference.subject + "\n+++ " + printable(b.shown) +
                          " " + difference.subject;
    print_text(Stream::out, "%s\n", painted(heading, bold, look.colour).c_str());
    std::string hunks = shown_hunks(difference.hunks, look);
    put_text(Stream::out, hunks.data(), hunks.size());
}

// As read_database, but from bytes the caller already holds. The index length is not tested here,
// so the caller must supply at least the index.
Database database_of(const DatabaseBytes& bytes)
{
    Database database;
    database.shown = bytes.shown;
    database.nodes = bytes.nodes;
    database.routes = bytes.routes;
    fill_routes(database.routes);
    database.pairs = stored_pairs();
    return database;
}

// Joins the two lists, nodes ahead of pairs; both diff_command and print_database_diff take their
// order from here.
std::vector<Difference> differences(const Database& a, const Database& b, bool bytes)
{
    std::vector<Difference> found = node_differences(a, b, bytes);
    for (const Difference& difference : pair_differences(a, b, bytes))
        found.push_back(difference);
    return found;
}

enum Option { stat_option, json_option, bytes_option, nodes_option, color_option, word_diff_option };

} // namespace

std::string read_database_file(const std::string& path, const std::string& shown, const std::string& next_step)
{
    std::string bytes;
    // Cleared first, so that a value found after the read comes from the read. It is copied at
    // once, before another call can change it.
    errno = 0;
    ReadResult result = read_whole_file(path, &bytes, true, most_bytes);
    int error = errno;
    if (result == ReadResult::read)
        return bytes;
    // Size is tested ahead of errno, as a file over the limit is a result of its own. An errno
    // still at 0 leaves just "read error" to say.
    std::string why = result == ReadResult::too_large ? std::string("larger than any data file")
                      : error == EINVAL              ? std::string("not a regular file")
                      : error != 0                   ? std::string(std::strerror(error))
                                                     : std::string("read error");
    companion_fail(2, "can't read %s: %s%s", printable(shown).c_str(), why.c_str(), next_step.c_str());
}

int print_database_diff(const DatabaseBytes& a, const DatabaseBytes& b, const DiffLook& look)
{
    // Each call fills the one route store and takes its pairs before the next call fills it again,
    // so the two must stay whole and apart.
    Database old_database = database_of(a);
    Database new_database = database_of(b);
    // Compares without the byte checks, so routes that merely moved are neither printed nor
    // counted.
    std::vector<Difference> found = differences(old_database, new_database, false);
    for (const Difference& difference : found)
        print_difference(difference, old_database, new_database, look.stat, false, look);
    return static_cast<int>(found.size());
}

int diff_command(const Words& words)
{
    CommandLine line = command_line(diff_entry, words);
    // Tells no operand from one operand, so that the message asks for what is missing.
    if (line.operands.size() < 2)
        usage_error("diff", line.operands.empty() ? "give the two databases to compare" : "give a second database");
    if (line.operands.size() > 2)
        usage_error("diff", "unexpected argument " + line.operands[2]);
    bool as_stat = given(line, stat_option) >= 0;
    bool as_json = given(line, json_option) >= 0;
    if (as_stat && as_json)
        usage_error("diff", "give --stat or --json, not both");
    bool by_bytes = given(line, bytes_option) >= 0;
    int nodes_given = given(line, nodes_option);
    std::string nodes_file = nodes_given >= 0 ? line.options[static_cast<std::size_t>(nodes_given)].value : "";
    // Refused because read_database takes an empty name to mean that --nodes was not given.
    if (nodes_given >= 0 && nodes_file.empty())
        usage_error("diff", "the --nodes file name is empty");
    DiffLook look;
    int color_given = given(line, color_option);
    std::string when = color_given >= 0 ? line.options[static_cast<std::size_t>(color_given)].value : "auto";
    if (when != "auto" && when != "always" && when != "never")
        usage_error("diff", "--color is auto, always or never, not " + when);
    // JSON lines are never coloured, even with --color=always.
    look.colour = !as_json && colour_wanted(when);
    look.words = given(line, word_diff_option) >= 0;
    if (look.words && as_json)
        usage_error("diff", "give --word-diff or --json, not both");
    // A is read and its pairs taken before B is loaded. A file that cannot be read ends the run
    // with status 2 before anything is printed.
    Database a = read_database(line.operands[0], nodes_file);
    Database b = read_database(line.operands[1], nodes_file);
    std::vector<Difference> found = differences(a, b, by_bytes);
    for (const Difference& difference : found)
        print_difference(difference, a, b, as_stat, as_json, look);
    // Status 1 means that something was printed above, so a script can tell the outcome without
    // reading the output.
    return found.empty() ? 0 : 1;
}

const Command diff_entry = {
    "diff",
    "show how two route databases differ, route by route",
    "usage: kesp-db diff [--stat | --json] [--bytes] [--nodes FILE] [--color=WHEN]\n"
    "                    [--word-diff] A B\n"
    "\n"
    "Compares two databases, each a folder that holds NODES.BIN and ROUTES.BIN,\n"
    "or a ROUTES.BIN file read with the NODES.BIN of its folder. Nodes that\n"
    "differ come first, a line each; then each pair of airports whose route\n"
    "differs, as \"PAIR: added\", \"removed\", \"changed\", \"damaged in A\" or\n"
    "\"damaged in B\", with a unified diff of its plan text as dump prints it.\n"
    "Status 0 when nothing differs, 1 when something does, 2 when a file cannot\n"
    "be read.\n"
    "\n"
    "  --stat           one line a difference, with the counts of lines\n"
    "  --json           one JSON object a difference, one a line\n"
    "  --bytes          also routes that moved inside the file, or differ only in\n"
    "                   bytes (\"moved only, same route\"), and bytes no route\n"
    "                   reaches\n"
    "  --nodes FILE     the NODES.BIN for an A or B that is a file\n"
    "  --color=WHEN     colour the diff: auto (on a terminal, unless NO_COLOR is\n"
    "                   set), always or never\n"
    "  --word-diff      a node line whose radial alone changed is one line, the\n"
    "                   radial marked [-OLD-]{+NEW+}\n",
    diff_command,
    ValueKind::file,
    true,
    {{stat_option, "stat", 0, false},
     {json_option, "json", 0, false},
     {bytes_option, "bytes", 0, false},
     {nodes_option, "nodes", 0, true, ValueKind::file},
     {color_option, "color", 0, true, ValueKind::choice, "auto|always|never"},
     {word_diff_option, "word-diff", 0, false}},
    nullptr,
    DataFiles::own,
};
