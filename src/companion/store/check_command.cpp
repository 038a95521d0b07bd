// kesp-db check: every problem of NODES.BIN and ROUTES.BIN, not only the first.
#include <algorithm>
#include <cstring>
#include <set>

#include <nlohmann/json.hpp>

#include "companion/cli/command_options.h"
#include "companion/store/check_findings.h"
#include "companion/companion.h"
#include "companion/store/store_commands.h"
#include "companion/store/node_table.h"
#include "companion/safe_text.h"
#include "diagnostics/finding.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "plan/vor_range.h"
#include "output/process_output.h"
#include "report/clearance_report.h"
#include "report/round_trip.h"

namespace {

constexpr int n = primary_airport_count;

// Findings are grouped by this text, so details about one entry join only when the airports are
// given in the same order; i-j and j-i stay two findings.
std::string pair_name(int i, int j)
{
    return std::string(PrimaryAirportTable[i]) + "-" + PrimaryAirportTable[j];
}

// Uses add_alone() throughout, because all these findings share the subject NODES.BIN and add()
// would fold them into one.
void check_nodes(const std::vector<NodeEntry>& nodes, std::size_t trailing, Findings& found)
{
    if (nodes.empty()) {
        // Makes check_record() leave out its missing-node errors, so an empty file is one error
        // and not one for each name the routes use. It must be set before check_routes() runs.
        found.no_nodes = true;
        add_alone(found, true, "NODES.BIN", "holds no nodes, so kesp finds none of the nodes the routes name");
    }
    // 599 nodes pass and 600 are an error; the nodes beyond the limit are still checked below.
    if (nodes.size() > 599)
        add_alone(found, true, "NODES.BIN", format_message("holds %zu nodes; kesp takes at most 599", nodes.size()));
    if (trailing != 0)
        add_alone(found, false, "NODES.BIN",
                  format_message("ends with a partial record of %zu bytes, which kesp ignores", trailing));
    for (const NodeEntry& node : nodes) {
        // A node gives at most one finding: being out of order goes first and mentions the loss,
        // and a duplicate is mentioned only for a node that is lost while in order. A duplicate
        // kesp can still find is not reported.
        bool lost = kesp_cannot_find(node);
        if (node.out_of_order)
            add_alone(found, true, "NODES.BIN", format_message("node %d %s is out of sort order%s", node.index,
                                                              node.record.name, lost ? ", and kesp cannot find it" : ""));
        else if (lost)
            add_alone(found, true, "NODES.BIN",
                      format_message("kesp cannot find node %d %s%s", node.index, node.record.name,
                                     node.duplicate ? " (its name appears more than once)" : ""));
    }
}

// Node names, radials and range warnings of the record of pair (i, j).
void check_record(int i, int j, const unsigned char* record, Findings& found)
{
    // The table index of the node before, or -1 at the start and after an unknown name. Ranges are
    // measured only between neighbours that are both known: in A, unknown, B nothing is measured,
    // not even A to B. It is kept across legs, so the last node of one leg is measured against the
    // first of the next.
    int previous = -1;
    int warnings = 0;
    // A set, so a name used several times in the route is reported once.
    std::set<std::string> unknown;
    RecordWalk walk = start_record_walk(record);
    StoredLeg leg;
    while (next_stored_leg(walk, &leg)) {
        for (int k = 0; k < leg.node_count; ++k) {
            const unsigned char* entry = stored_node(leg, k);
            char stored[6];
            stored_node_name(entry, stored);
            std::string name = stored;
            // 359 passes and 360 is reported, once for each node entry that has it.
            if (stored_radial(entry) > 359)
                add(found, true, pair_name(i, j),
                    format_message("node %s has the radial %d, above 359", name.c_str(), stored_radial(entry)));
            int node = find_node(name.c_str());
            if (node < 0)
                unknown.insert(name);
            // out_of_range() needs somewhere to put the amount; only the number of warnings is
            // used here.
            unsigned amount = 0;
            if (node >= 0 && previous >= 0 && out_of_range(node_at(previous), node_at(node), &amount))
                ++warnings;
            previous = node;
        }
    }
    if (!found.no_nodes)
        for (const std::string& name : unknown)
            add(found, true, pair_name(i, j), format_message("node %s is not in NODES.BIN", name.c_str()));
    if (warnings > 0)
        add(found, false, pair_name(i, j),
            format_message("%d range warning%s when filed again", warnings, warnings == 1 ? "" : "s"));
}

// Bytes of route data reached by the entries of one pair of airports.
struct ReachedBytes {
    // The end is excluded: a record at offset 100 with 40 bytes is 100 to 140, and one that starts
    // at 140 shares nothing with it.
    std::uint32_t start;
    std::uint32_t end;
    int low;   // the pair, lower airport index first
    int high;
};

// Two pairs whose routes share bytes: kesp cuts a record out when either is
// filed, and the other then reads what moved into its place, so neither
// survives filing the dump back.
void check_shared_bytes(std::vector<ReachedBytes> reached, Findings& found)
{
    // Sorted by start, the inner loop can stop at the first record that starts at or past the end
    // of record k, since later ones start no earlier. With 0-50, 30-80 and 60-90, the first meets
    // only the second, and the second meets the third.
    std::sort(reached.begin(), reached.end(),
              [](const ReachedBytes& a, const ReachedBytes& b) { return a.start < b.start; });
    std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> told;
    for (std::size_t k = 0; k < reached.size(); ++k)
        for (std::size_t m = k + 1; m < reached.size() && reached[m].start < reached[k].end; ++m) {
            std::pair<int, int> one{reached[k].low, reached[k].high};
            std::pair<int, int> other{reached[m].low, reached[m].high};
            // Both directions of a pair are in the list and often point at one record, which is no
            // conflict. Two pairs can meet up to four times for the same reason; minmax() puts
            // them in a fixed order, so the meeting is told once.
            if (one == other || !told.insert(std::minmax(one, other)).second)
                continue;
            // Told under both pairs, each naming the other.
            for (auto [pair, with] : {std::pair{one, other}, std::pair{other, one}})
                add(found, true, pair_name(pair.first, pair.second),
                    format_message("its route shares bytes with that of %s: filing either changes the other",
                                   pair_name(with.first, with.second).c_str()));
        }
}

// `data_size` is the length of the route data in the file itself, while routes.data_length is what
// the loaded store holds. The matrix is walked in both directions, because the two entries of a
// pair can differ.
void check_routes(std::size_t data_size, Findings& found)
{
    const RouteStore& routes = settled_routes();
    if (data_size > static_cast<std::size_t>(max_route_data))
        add_alone(found, false, "ROUTES.BIN",
                  format_message("holds %zu bytes of routes; kesp keeps the first %d when it rewrites it", data_size,
                                 max_route_data));
    // One flag for each byte of route data, set by the records that can be read; what stays unset
    // is counted at the end.
    std::vector<bool> covered(routes.data_length, false);
    std::vector<ReachedBytes> reached;
    int no_route = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (i == j)
                continue;
            std::uint16_t offset = routes.index[i][j];
            // Only with j above i, so a differing pair is noted once.
            if (j > i && offset != routes.index[j][i])
                add(found, false, pair_name(i, j),
                    format_message("its entry and that of %s point at different routes", pair_name(j, i).c_str()));
            EntryKind kind = routes.kind[i][j];
            if (kind == EntryKind::no_route) {
                // Counts a pair once, and only when neither direction has a route.
                no_route += j > i && routes.kind[j][i] == EntryKind::no_route;
                continue;
            }
            long length = 0;
            const unsigned char* record = stored_record(i, j, &length);
            // A null record means that the entry points past the data or that its route runs over
            // the end. The messages add the size of the index, because offsets count from the
            // first byte after it while the reader needs a position in the file.
            if (record == nullptr) {
                add(found, true, pair_name(i, j),
                    offset >= routes.data_length
                        ? format_message("damaged route: its entry points at byte %u, past the %u bytes of route data"
                                         " after the %d-byte index",
                                         offset + route_index_size, routes.data_length, route_index_size)
                        : format_message("damaged route: it starts at byte %u runs past the end of the data",
                                         offset + route_index_size));
                continue;
            }
            if (!filed_for_pair(record, PrimaryAirportTable[i], PrimaryAirportTable[j]))
                add(found, false, pair_name(i, j),
                    format_message("points at the route filed for %s-%s", stored_origin_id(record).c_str(),
                                   stored_destination_id(record).c_str()));
            // The indexes stay within `covered` because damaged records, which run past the end,
            // were left out above.
            for (long k = 0; k < length; ++k)
                covered[offset + static_cast<std::size_t>(k)] = true;
            reached.push_back({offset, static_cast<std::uint32_t>(offset + length), std::min(i, j), std::max(i, j)});
            // When both directions point at one record it is checked once, from the lower index;
            // the reverse entry is checked only when it points elsewhere.
            if (j > i || routes.index[j][i] != offset) {
                check_record(i, j, record, found);
                RoundTripFault fault = round_trip_fault(record);
                // Faults of radials alone are left out, since check_record() reports radials above
                // 359 node by node.
                if (!fault.text.empty() && !fault.radial_only)
                    add(found, true, pair_name(i, j),
                        format_message("its route would not file back as it is: %s", fault.text.c_str()));
            }
        }
    check_shared_bytes(reached, found);
    if (no_route > 0)
        add_alone(found, false, "ROUTES.BIN",
                  format_message("%d pair%s no route", no_route, no_route == 1 ? " has" : "s have"));
    // Bytes that only a damaged entry points at count as unused too, as such an entry marks
    // nothing.
    std::size_t unused = 0;
    for (bool used : covered)
        unused += used ? 0 : 1;
    if (unused > 0)
        add_alone(found, false, "ROUTES.BIN",
                  format_message("%zu bytes of route data are reached by no entry (kesp-db compact drops them)",
                                 unused));
}

void print_finding(const PairFinding& finding, bool json)
{
    if (json) {
        nlohmann::ordered_json line;
        line["severity"] = finding.error ? "error" : "note";
        line["subject"] = json_text(finding.subject);
        // An array even for a single detail, so a reader of the JSON handles one form.
        line["details"] = nlohmann::ordered_json::array();
        for (const std::string& detail : finding.details)
            line["details"].push_back(json_text(detail));
        print_text(Stream::out, "%s\n", line.dump(-1, ' ', true).c_str());
        return;
    }
    const char* kind = finding.error ? "error" : "note";
    // One detail stays on the heading's line; with more, the heading gives their number and each
    // follows on an indented line.
    if (finding.details.size() == 1) {
        print_text(Stream::out, "%s: %s: %s\n", kind, printable(finding.subject).c_str(),
                   printable(finding.details[0]).c_str());
        return;
    }
    print_text(Stream::out, "%s: %s: %zu %s\n", kind, printable(finding.subject).c_str(), finding.details.size(),
               finding.error ? "problems" : "notes");
    for (const std::string& detail : finding.details)
        print_text(Stream::out, "    %s\n", printable(detail).c_str());
}

// These numbers tie the option table of check_entry to the given() lookups in check_command().
enum Option { errors_only_option, json_option };

} // namespace

int check_command(const Words& words)
{
    CommandLine line = command_line(check_entry, words);
    if (!line.operands.empty())
        usage_error("check", "unexpected argument " + line.operands[0]);
    bool only_errors = given(line, errors_only_option) >= 0;
    bool as_json = given(line, json_option) >= 0;
    Findings found;
    std::size_t trailing = 0;
    std::vector<NodeEntry> nodes = read_node_table(work_folder(), &trailing);
    // Held before the routes are checked, because check_record() looks nodes up through
    // find_node() and node_at(), which are given no table.
    hold_node_table(nodes);
    check_nodes(nodes, trailing, found);
    // Read whole for its size alone, which check_routes() compares with the most kesp keeps.
    std::string routes = read_data_file(work_folder(), "routes.bin", "ROUTES.BIN");
    load_routes(work_folder());
    // A file shorter than the index counts as no route data; the subtraction is unsigned and would
    // wrap to a huge size.
    check_routes(routes.size() < route_index_size ? 0 : routes.size() - route_index_size, found);
    std::size_t errors = 0;
    // Findings lie in the order they were found, errors and notes mixed, so errors are printed in
    // a first pass and notes in a second.
    for (const PairFinding& finding : found.found)
        if (finding.error) {
            print_finding(finding, as_json);
            ++errors;
        }
    // Counted even with --errors-only, so the summary can say how many were not shown.
    std::size_t notes = found.found.size() - errors;
    if (!only_errors)
        for (const PairFinding& finding : found.found)
            if (!finding.error)
                print_finding(finding, as_json);
    // Left out with --json, where each line of output is one finding's object.
    if (!as_json)
        print_text(Stream::out, "%zu error%s, %zu note%s%s\n", errors, errors == 1 ? "" : "s", notes,
                   notes == 1 ? "" : "s", only_errors && notes > 0 ? " (not shown)" : "");
    // Notes alone leave the status at 0.
    return errors == 0 ? 0 : 1;
}

// The usage text and the option table both spell out the options, so a new one goes in both, and
// in the enum above.
const Command check_entry = {
    "check",
    "list every problem of NODES.BIN and ROUTES.BIN",
    "usage: kesp-db check [--errors-only] [--json]\n"
    "\n"
    "Reads both data files and lists every problem found, errors first, then\n"
    "notes, and a summary; what is wrong with one pair is one finding with its\n"
    "details. Status 1 when there are errors.\n"
    "\n"
    "  --errors-only    leave the notes out\n"
    "  --json           one JSON object a finding, one a line\n",
    check_command,
    ValueKind::none,
    false,
    {{errors_only_option, "errors-only", 0, false},
     {json_option, "json", 0, false}},
    nullptr,
    DataFiles::read,
};
