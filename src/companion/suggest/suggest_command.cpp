// kesp-db suggest: a route between two airports that stays within radio range.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "companion/cli/command_options.h"
#include "companion/cli/plan_input.h"
#include "companion/companion.h"
#include "companion/suggest/suggest_command.h"
#include "companion/map_bearing.h"
#include "companion/output_guard.h"
#include "companion/suggest/plan_block.h"
#include "companion/suggest/station_chain.h"
#include "database/flight_plan.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "plan/tokens.h"
#include "plan/vor_range.h"
#include "platform/platform.h"
#include "output/process_output.h"

namespace {

enum Option { file_option, force_option, flip_north_option, from_option, to_option, max_gap_option, into_option };

constexpr const char* into_next_step = "give --into another plan";

struct SuggestOptions {
    int origin = -1;
    int destination = -1;
    std::string from_node;
    std::string to_node;
    ChainOptions chain{false, 0};
    bool file = false;
    bool force = false;
    bool flip_north = false;
    std::string into;  // the plan to put the block into, or ""
};

SuggestOptions parse_options(const Words& words)
{
    CommandLine line = command_line(suggest_entry, words);
    SuggestOptions options;
    for (const GivenOption& option : line.options) {
        options.file |= option.id == file_option;
        options.force |= option.id == force_option;
        options.flip_north |= option.id == flip_north_option;
        if (option.id == from_option || option.id == to_option)
            (option.id == from_option ? options.from_node : options.to_node) = upper_cased(option.value);
        if (option.id == max_gap_option) {
            long gap = 0;
            std::string problem = read_whole_number("--max-gap", option.value, 0, 65535, "nm", &gap);
            if (!problem.empty())
                usage_error("suggest", problem);
            options.chain = {true, static_cast<unsigned>(gap)};
        }
        if (option.id == into_option)
            options.into = option.value;
    }
    if (given(line, into_option) >= 0 && (options.into.empty() || options.into == "-"))
        usage_error("suggest", "--into needs a plan file; without it the plan goes to standard output");
    if (given(line, into_option) >= 0 && options.file)
        usage_error("suggest", "--into and --file do not go together; file the plan with kesp PLAN");
    if (line.operands.empty())
        usage_error("suggest", "give the pair of airports, for example ABQ-ATL");
    if (line.operands.size() > 1)
        usage_error("suggest", "unexpected argument " + line.operands[1]);
    parse_airport_pair("suggest", line.operands[0], &options.origin, &options.destination);
    return options;
}

// The node a chain starts or ends at: the one named, or the one named like the airport.
int end_node(const std::string& named, int airport, const char* option)
{
    if (!named.empty()) {
        int node = find_node(named.c_str());
        if (node < 0)
            companion_fail(1, "node %s not found in NODES.BIN", named.c_str());
        return node;
    }
    int node = find_node(PrimaryAirportTable[airport]);
    if (node < 0)
        companion_fail(1, "no node named %s in NODES.BIN; name one with %s NODE", PrimaryAirportTable[airport],
                       option);
    return node;
}

// The chain as the current flight plan: one DIRECT leg. Returns the radials.
std::vector<int> set_flight_plan(const SuggestOptions& options, const StationChain& chain)
{
    std::vector<int> radials;
    std::strcpy(flight_plan.origin_id, PrimaryAirportTable[options.origin]);
    std::strcpy(flight_plan.destination_id, PrimaryAirportTable[options.destination]);
    flight_plan.origin = options.origin;
    flight_plan.destination = options.destination;
    flight_plan.leg_count = 1;
    std::strcpy(flight_plan.legs[0].name, "DIRECT");
    flight_plan.legs[0].node_count = static_cast<int>(chain.nodes.size());
    flight_plan.node_count = static_cast<int>(chain.nodes.size());
    for (std::size_t k = 0; k < chain.nodes.size(); ++k) {
        // Toward the next node; the last keeps the bearing of the stretch that reaches it.
        // Even, so that kesp stores the radial as printed.
        int radial = 0;
        if (k + 1 < chain.nodes.size())
            radial = map_even_radial(node_at(chain.nodes[k]), node_at(chain.nodes[k + 1]), options.flip_north);
        else if (k > 0)
            radial = map_even_radial(node_at(chain.nodes[k - 1]), node_at(chain.nodes[k]), options.flip_north);
        flight_plan.nodes[k] = {chain.nodes[k], radial / 2, {}};
        radials.push_back(radial);
    }
    return radials;
}

// The stretches of the chain out of radio range, as kesp warns about them when it files the route.
struct Gaps {
    int count = 0;
    std::vector<std::string> warnings;  // by node: "" or the warning of the stretch that reaches it
};

Gaps gaps_of(const StationChain& chain)
{
    Gaps gaps;
    gaps.warnings.assign(chain.nodes.size(), "");
    for (std::size_t k = 1; k < chain.nodes.size(); ++k) {
        const NodeRecord& a = node_at(chain.nodes[k - 1]);
        const NodeRecord& b = node_at(chain.nodes[k]);
        unsigned amount = 0;
        if (!out_of_range(a, b, &amount))
            continue;
        ++gaps.count;
        gaps.warnings[k] = std::string("out of VOR range between ") + a.name + " and " + b.name + " for appx " +
                           std::to_string(amount) + " nm";
    }
    return gaps;
}

// The ROUTE block of the chain, a line each, without line ends; each
// stretch out of range named by a comment line before the node it reaches.
std::vector<std::string> route_block(const SuggestOptions& options, const StationChain& chain,
                                     const std::vector<int>& radials)
{
    Gaps gaps = gaps_of(chain);
    std::vector<std::string> lines{std::string("ROUTE ") + PrimaryAirportTable[options.origin] + "-" +
                                       PrimaryAirportTable[options.destination],
                                   "  DIRECT"};
    for (std::size_t k = 0; k < chain.nodes.size(); ++k) {
        if (!gaps.warnings[k].empty())
            lines.push_back("    ; " + gaps.warnings[k]);
        lines.push_back(std::string("    ") + node_at(chain.nodes[k]).name + " " + std::to_string(radials[k]));
    }
    return lines;
}

// What the chain is, in the comment lines above the plan. `refused`: the
// chain with the smallest largest gap, printed since none stays under the gap asked for.
void print_plan(const SuggestOptions& options, const StationChain& chain, const std::vector<std::string>& block,
                bool refused)
{
    const char* from = PrimaryAirportTable[options.origin];
    const char* to = PrimaryAirportTable[options.destination];
    if (refused) {
        print_text(Stream::out, "; kesp-db suggest: no chain of radio stations from %s to %s stays in radio range",
                   from, to);
        if (options.chain.allow_gaps)
            print_text(Stream::out, " with gaps of at most appx %u nm", options.chain.max_gap);
        print_text(Stream::out,
                   ";\n; this one, %.0f nm, has the smallest largest gap, appx %u nm, with %d stretch%s out of "
                   "range.\n",
                   chain.distance, chain.largest_gap, gaps_of(chain).count, gaps_of(chain).count == 1 ? "" : "es");
    } else {
        print_text(Stream::out,
                   "; kesp-db suggest: the shortest chain of radio stations from %s to %s, %.0f nm,\n", from, to,
                   chain.distance);
        if (chain.has_gap)
            print_text(Stream::out,
                       "; but no chain stays in radio range: its largest gap is appx %u nm (--max-gap %u).\n",
                       chain.largest_gap, options.chain.max_gap);
        else
            put_text(Stream::out, "; every two nodes in a row within radio range.\n");
    }
    put_text(Stream::out, "; The radials are computed from the map and should be checked.\n");
    for (const std::string& line : block)
        print_text(Stream::out, "%s\n", line.c_str());
}

// No chain within the gaps allowed, and `chain` the one with the smallest
// largest gap, printed: the message names the --max-gap that accepts it.
[[noreturn]] void refuse(const SuggestOptions& options, int from, int to, const StationChain& chain)
{
    std::string asked = options.chain.allow_gaps
                            ? "no chain with gaps of at most appx " + std::to_string(options.chain.max_gap) + " nm"
                            : std::string("no chain in radio range");
    int count = gaps_of(chain).count;
    std::string left = options.file ? "; nothing is filed"
                                    : options.into.empty() ? "" : "; " + options.into + " is left as it is";
    flush_output();
    companion_fail(1,
                   "%s from %s to %s; printed is the chain whose largest gap is smallest, appx %u nm, with %d "
                   "stretch%s out of range: --max-gap %u accepts it%s",
                   asked.c_str(), node_at(from).name, node_at(to).name, chain.largest_gap, count,
                   count == 1 ? "" : "es", chain.largest_gap, left.c_str());
}

// Filing replaces the route of both directions of the pair: one made by
// hand, or one to be looked at first when damaged, is replaced only with --force.
void refuse_to_replace(int origin, int destination)
{
    const int directions[2][2] = {{origin, destination}, {destination, origin}};
    for (EntryKind kind : {EntryKind::route, EntryKind::damaged})
        for (const auto& pair : directions)
            if (route_store.kind[pair[0]][pair[1]] == kind)
                companion_fail(1, "not filed: ROUTES.BIN holds %s for %s-%s; --force replaces it",
                               kind == EntryKind::route ? "a route" : "a damaged route",
                               PrimaryAirportTable[pair[0]], PrimaryAirportTable[pair[1]]);
}

// The plan --into names, whole: "" when it does not exist yet. One that
// cannot be read, is too large or is not a plan ends the run, unchanged.
std::string read_target_plan(const std::string& path)
{
    const char* shown = path.c_str();
    std::string file = work_path(path);
    int kind = platform.file_kind(file.c_str());
    if (kind == kind_missing)
        return "";
    // Rewritten in place, it must be a regular file: a FIFO would be waited on, then replaced.
    if (kind == kind_other)
        companion_fail(2, "%s is not a regular file; --into rewrites only regular files", shown);
    std::string bytes;
    ReadResult result = read_whole_file(file, &bytes, false, plan_input.size_limit);
    if (result == ReadResult::too_large)
        companion_fail(2, "%s is larger than %s, the most a plan may be, so it is left as it is; %s", shown,
                       plan_limit_text().c_str(), into_next_step);
    if (result != ReadResult::read)
        companion_fail(2, "can't read flight plan file %s: %s", shown, std::strerror(errno));
    refuse_binary_plan(path, bytes, into_next_step);
    return bytes;
}

// Puts the block into the plan --into names, through the atomic replace, and says where.
void put_into_plan(const SuggestOptions& options, const std::vector<std::string>& block)
{
    const std::string& path = options.into;
    std::string before = read_target_plan(path);
    bool created = platform.file_kind(work_path(path).c_str()) == kind_missing;
    PlacedBlock placed = place_route_block(before, options.origin, options.destination, block);
    if (!placed.refused.empty())
        companion_fail(2, "%s: %s, so it is left as it is; %s, or %s", path.c_str(), placed.refused.c_str(),
                       placed.remedy.c_str(), into_next_step);
    WriteResult written = write_output_file(work_path(path), {{placed.plan.data(), placed.plan.size()}});
    if (written == WriteResult::not_regular)
        companion_fail(2, "%s is not a regular file; --into rewrites only regular files", path.c_str());
    if (written != WriteResult::written)
        companion_fail(2, "error writing %s; it is %s", path.c_str(), created ? "not made" : "unchanged");
    std::string pair = std::string(PrimaryAirportTable[options.origin]) + "-" + PrimaryAirportTable[options.destination];
    // The lines replaced, as they were: what the user may want to look at again.
    std::string at = " at line " + std::to_string(placed.line);
    if (placed.replaced && placed.last_line > placed.line)
        at = " at lines " + std::to_string(placed.line) + "-" + std::to_string(placed.last_line);
    std::string what = created ? "created with the ROUTE block of " + pair
                       : (placed.replaced ? "replaced the ROUTE block of " : "added the ROUTE block of ") + pair + at;
    if (placed.held > 1)
        what += ", the last of its " + std::to_string(placed.held) + " blocks (the one kesp keeps)";
    print_text(Stream::err, "kesp-db: %s: %s; its radials are computed from the map and should be checked\n",
               path.c_str(), what.c_str());
}

} // namespace

int suggest_command(const Words& words)
{
    SuggestOptions options = parse_options(words);
    // Before anything is read, as fmt and lint --fix refuse.
    if (!options.into.empty())
        refuse_data_file_output(options.into, into_next_step);
    load_nodes(work_folder());  // ends as kesp would on a file it cannot use
    int from = end_node(options.from_node, options.origin, "--from");
    int to = end_node(options.to_node, options.destination, "--to");

    StationChain chain = find_station_chain(from, to, options.chain);
    bool refused = chain.nodes.empty();
    // The chain to look at: the one whose largest gap is smallest, which with that gap allowed is found.
    if (refused)
        chain = find_station_chain(from, to, {true, chain.smallest_gap});
    if (static_cast<int>(chain.nodes.size()) > max_plan_nodes)
        companion_fail(1, "the chain from %s to %s has %zu nodes; kesp takes at most %d", node_at(from).name,
                       node_at(to).name, chain.nodes.size(), max_plan_nodes);
    std::vector<int> radials = set_flight_plan(options, chain);
    std::vector<std::string> block = route_block(options, chain, radials);
    if (refused || options.into.empty())
        print_plan(options, chain, block, refused);
    if (refused)
        refuse(options, from, to, chain);
    if (!options.into.empty()) {
        put_into_plan(options, block);
        return 0;
    }
    if (!options.file)
        return 0;

    flush_output();
    lock_routes("kesp-db", work_folder());
    load_routes(work_folder());
    if (!options.force)
        refuse_to_replace(options.origin, options.destination);
    check_vor_range();
    build_record();
    store_record(0);
    write_routes();
    print_text(Stream::err, "kesp-db: filed %s-%s into ROUTES.BIN\n", flight_plan.origin_id,
               flight_plan.destination_id);
    return 0;
}

const Command suggest_entry = {
    "suggest",
    "find a route between two airports that stays in radio range",
    "usage: kesp-db suggest FROM-TO [--from NODE] [--to NODE] [--max-gap NM]\n"
    "                       [--file [--force] | --into PLAN] [--flip-north]\n"
    "\n"
    "Prints, as a plan ready to file, the shortest chain of nodes from the node\n"
    "named like airport FROM to the node named like airport TO in which every\n"
    "node between the ends is a station with a range and every two nodes in a\n"
    "row are within radio range by kesp's rule (ties: fewer nodes, then lower\n"
    "node indexes). The radials are bearings on the map, rounded to even degrees\n"
    "as kesp stores them, to be checked. When no chain stays in range (under\n"
    "--max-gap), it prints the chain whose largest gap is smallest, a comment\n"
    "line before each stretch out of range with kesp's \"appx N nm\", writes and\n"
    "files nothing, and ends with status 1; the message names the --max-gap that\n"
    "accepts it. Nothing is written unless --file or --into is given.\n"
    "\n"
    "  --from NODE      start at node NODE\n"
    "  --to NODE        end at node NODE\n"
    "  --max-gap NM     when no chain stays in range, accept stretches out of\n"
    "                   range by up to NM nm: the chain whose largest gap is\n"
    "                   smallest, then the shortest\n"
    "  --file           file the route into ROUTES.BIN as kesp would\n"
    "  --force          with --file, replace a stored or damaged route of the pair\n"
    "  --into PLAN      put the ROUTE block into PLAN instead of printing it: the\n"
    "                   pair's block (either direction; the last, which kesp\n"
    "                   keeps, when there are more) is replaced, comments and\n"
    "                   other blocks kept, or it is appended; PLAN is made when\n"
    "                   missing; NODES.BIN, ROUTES.BIN, files with NUL or Ctrl-Z\n"
    "                   bytes or lines kesp reads in pieces, and plans over\n"
    "                   256 MiB are refused\n"
    "  --flip-north     coord_b grows to the south (for the radials)\n",
    suggest_command,
    ValueKind::pair,
    false,
    {{file_option, "file", 0, false},
     {force_option, "force", 0, false},
     {flip_north_option, "flip-north", 0, false},
     {from_option, "from", 0, true, ValueKind::node},
     {to_option, "to", 0, true, ValueKind::node},
     {max_gap_option, "max-gap", 0, true, ValueKind::number},
     {into_option, "into", 0, true, ValueKind::plan}},
    nullptr,
    DataFiles::read,
};
