// kesp-db suggest: a route between two airports that stays within radio range.
#include <cstdlib>
#include <cstring>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/map_bearing.h"
#include "companion/suggest/station_chain.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "plan/flight_plan.h"
#include "plan/tokens.h"
#include "plan/vor_range.h"
#include "platform/process_output.h"

namespace {

struct SuggestOptions {
    int origin = -1;
    int destination = -1;
    std::string from_node;
    std::string to_node;
    ChainOptions chain{false, 0};
    bool file = false;
    bool force = false;
    bool flip_north = false;
};

SuggestOptions parse_options(const Words& words)
{
    enum { file, force, flip_north, from, to, max_gap };
    CommandLine line = command_line("suggest", words,
                                    {{"file", 0, false},
                                     {"force", 0, false},
                                     {"flip-north", 0, false},
                                     {"from", 0, true},
                                     {"to", 0, true},
                                     {"max-gap", 0, true}});
    SuggestOptions options;
    for (const GivenOption& option : line.options) {
        options.file |= option.rule == file;
        options.force |= option.rule == force;
        options.flip_north |= option.rule == flip_north;
        if (option.rule == from || option.rule == to)
            (option.rule == from ? options.from_node : options.to_node) = upper_cased(option.value);
        if (option.rule == max_gap) {
            long gap = 0;
            std::string problem = read_whole_number("--max-gap", option.value, 0, 65535, "nm", &gap);
            if (!problem.empty())
                usage_error("suggest", problem);
            options.chain = {true, static_cast<unsigned>(gap)};
        }
    }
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

void print_plan(const SuggestOptions& options, const StationChain& chain, const std::vector<int>& radials)
{
    const char* from = PrimaryAirportTable[options.origin];
    const char* to = PrimaryAirportTable[options.destination];
    print_text(Stream::out, "; kesp-db suggest: the shortest chain of radio stations from %s to %s, %.0f nm,\n",
               from, to, chain.distance);
    if (chain.has_gap)
        print_text(Stream::out,
                   "; but no chain stays in radio range: its largest gap is appx %u nm (--max-gap %u).\n",
                   chain.largest_gap, options.chain.max_gap);
    else
        put_text(Stream::out, "; every two nodes in a row within radio range.\n");
    put_text(Stream::out, "; The radials are computed from the map and should be checked.\n");
    print_text(Stream::out, "ROUTE %s-%s\n  DIRECT\n", from, to);
    for (int k = 0; k < flight_plan.node_count; ++k)
        print_text(Stream::out, "    %s %d\n", node_at(flight_plan.nodes[k].node_index).name,
                   radials[static_cast<std::size_t>(k)]);
}

// No chain within the gaps allowed: the message names the --max-gap that gives one.
[[noreturn]] void refuse(const SuggestOptions& options, int from, int to, const StationChain& chain)
{
    if (options.chain.allow_gaps)
        companion_fail(1,
                       "no chain with gaps of at most appx %u nm from %s to %s; the smallest gap that gets "
                       "through is appx %u nm: try --max-gap %u",
                       options.chain.max_gap, node_at(from).name, node_at(to).name, chain.smallest_gap,
                       chain.smallest_gap);
    companion_fail(1,
                   "no chain in radio range from %s to %s; the smallest gap that gets through is appx %u nm: "
                   "try --max-gap %u",
                   node_at(from).name, node_at(to).name, chain.smallest_gap, chain.smallest_gap);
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

} // namespace

int suggest_command(const Words& words)
{
    SuggestOptions options = parse_options(words);
    load_nodes(work_folder());  // ends as kesp would on a file it cannot use
    int from = end_node(options.from_node, options.origin, "--from");
    int to = end_node(options.to_node, options.destination, "--to");

    StationChain chain = find_station_chain(from, to, options.chain);
    if (chain.nodes.empty())
        refuse(options, from, to, chain);
    if (static_cast<int>(chain.nodes.size()) > max_plan_nodes)
        companion_fail(1, "the chain from %s to %s has %zu nodes; kesp takes at most %d", node_at(from).name,
                       node_at(to).name, chain.nodes.size(), max_plan_nodes);
    std::vector<int> radials = set_flight_plan(options, chain);
    print_plan(options, chain, radials);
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
