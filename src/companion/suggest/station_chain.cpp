#include "companion/suggest/station_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <queue>

#include "companion/run_resets.h"
#include "database/node_database.h"
#include "plan/vor_range.h"

namespace {

// The level of a stretch: in range, or out of range by amount nm at level amount + 1.
constexpr unsigned in_range = 0;
constexpr unsigned unreached = std::numeric_limits<unsigned>::max();

unsigned level_of(const NodeRecord& a, const NodeRecord& b)
{
    unsigned amount = 0;
    return out_of_range(a, b, &amount) ? amount + 1 : in_range;
}

// out_of_range's test of two nodes `distance` apart (node_distance), so that
// a search pays one square root a stretch; out_of_range gives the amount.
bool in_range_at(const NodeRecord& a, const NodeRecord& b, double distance)
{
    int sum = a.range_nm + b.range_nm;
    return sum == 0 || !(sum < distance);
}

// The stretches in range from each node, in node order, with their lengths:
// made once for the nodes loaded, so that a search pays no square roots, and
// each node's only when a search first goes on from it, so that one search
// (a run of suggest) pays only for the nodes it settles.
struct Stretch {
    int node;
    double distance;
};

struct StationGraph {
    std::vector<NodeRecord> made_for;  // places and ranges it was made from
    std::vector<std::vector<Stretch>> in_range_from;
    std::vector<bool> made;            // whether a node's in_range_from is made
    // The distance from a node to each node, by index; empty until a search ends there.
    std::vector<std::vector<double>> distances_from;
};

// Kept from one search to the next while the nodes stay as they are.
StationGraph kept_graph;

} // namespace

void reset_station_chains()
{
    kept_graph = StationGraph{};
}

namespace {

StationGraph& station_graph()
{
    int count = node_database.count;
    const NodeRecord* nodes = node_database.nodes;
    // Whole records compared at once, names too: a lint run asks for a
    // search a stretch, and a name changed is a graph made again, still right.
    bool current = kept_graph.made_for.size() == static_cast<std::size_t>(count + 1) &&
                   std::memcmp(kept_graph.made_for.data() + 1, nodes + 1,
                               sizeof(NodeRecord) * static_cast<std::size_t>(count)) == 0;
    if (current)
        return kept_graph;
    kept_graph.made_for.assign(nodes, nodes + count + 1);
    kept_graph.in_range_from.assign(static_cast<std::size_t>(count + 1), {});
    kept_graph.made.assign(static_cast<std::size_t>(count + 1), false);
    kept_graph.distances_from.assign(static_cast<std::size_t>(count + 1), {});
    return kept_graph;
}

const std::vector<Stretch>& stretches_in_range_from(StationGraph& graph, int here)
{
    std::vector<Stretch>& stretches = graph.in_range_from[static_cast<std::size_t>(here)];
    if (graph.made[static_cast<std::size_t>(here)])
        return stretches;
    graph.made[static_cast<std::size_t>(here)] = true;
    const NodeRecord* nodes = node_database.nodes;
    for (int there = 1; there <= node_database.count; ++there) {
        double distance = node_distance(nodes[here], nodes[there]);
        if (in_range_at(nodes[here], nodes[there], distance))
            stretches.push_back({there, distance});
    }
    return stretches;
}

// Nodes a chain may pass through or end at.
bool may_use(int node, int to)
{
    return node == to || node_at(node).range_nm > 0;
}

// The straight-line distance from a node to each node, by index, made when a
// search first ends there. Only for bounds: node_distance's own formula, kept
// out of a function call so that a row costs little; any rounding it might
// differ by is far inside the bounds' margins.
const std::vector<double>& distances_from(StationGraph& graph, int here)
{
    std::vector<double>& distances = graph.distances_from[static_cast<std::size_t>(here)];
    if (!distances.empty())
        return distances;
    const NodeRecord* nodes = node_database.nodes;
    distances.resize(static_cast<std::size_t>(node_database.count + 1));
    for (int there = 1; there <= node_database.count; ++there) {
        double d1 = static_cast<std::int16_t>(static_cast<std::uint16_t>(nodes[here].coord_a - nodes[there].coord_a));
        double d2 = static_cast<std::int16_t>(static_cast<std::uint16_t>(nodes[here].coord_b - nodes[there].coord_b));
        distances[static_cast<std::size_t>(there)] = std::sqrt(d1 * d1 + d2 * d2) * nm_per_map_unit;
    }
    return distances;
}

// The nodes, in node order, that a chain in range from `from` to `to` could
// pass through and still be no longer than one known already: the ends, and
// the stations whose straight lines from `from` and on to `to` add up to no
// more than the known chain (the distance between two places is never more
// than a chain's between them). Empty when no chain is known. A search among
// these settles, in the same order, every node the chain it finds could go
// through, with the same label: the others are farther by the sums alone. The
// margin over the known chain is far wider than any rounding of sums of
// distances.
std::vector<int> nodes_near_a_known_chain(StationGraph& graph, int from, int to)
{
    const NodeRecord* nodes = node_database.nodes;
    const double* from_here = distances_from(graph, from).data();
    const double* to_there = distances_from(graph, to).data();
    auto margin = [](double known) { return known + 1e-9 * (known + 1); };
    // The known chain: the stretch between the ends, or through one station,
    // added up as a search adds it. Stations are kept while within the best so far.
    double known = std::numeric_limits<double>::infinity();
    double direct = node_distance(nodes[from], nodes[to]);
    if (in_range_at(nodes[from], nodes[to], direct))
        known = direct;
    double bound = margin(known);
    std::vector<int> near;
    for (int k = 1; k <= node_database.count; ++k) {
        if (!(from_here[k] + to_there[k] <= bound) || nodes[k].range_nm == 0 || k == from || k == to)
            continue;
        near.push_back(k);
        double first = node_distance(nodes[from], nodes[k]);
        double second = node_distance(nodes[k], nodes[to]);
        if (in_range_at(nodes[from], nodes[k], first) && in_range_at(nodes[k], nodes[to], second) &&
            first + second < known) {
            known = first + second;
            bound = margin(known);
        }
    }
    if (known == std::numeric_limits<double>::infinity())
        return {};
    std::size_t within = 0;
    for (int k : near)
        if (from_here[k] + to_there[k] <= bound)
            near[within++] = k;
    near.resize(within);
    near.insert(std::lower_bound(near.begin(), near.end(), from), from);
    if (to != from)
        near.insert(std::lower_bound(near.begin(), near.end(), to), to);
    return near;
}

// The best chain found so far to one node, kept as the node before it; the
// chain itself is read by walking back to the first end.
struct Label {
    double distance;
    int node_count;  // 0: not reached
    int previous;    // -1 at the first end; 0 when not reached
};

using Labels = std::vector<Label>;

// Whether the chain ending at a has lower node indexes, compared in order,
// than the chain ending at b with as many nodes. Walking back from the ends,
// the difference nearest the first end decides; once the chains meet, all
// before is the same.
bool lower_indexes(const Labels& labels, int a, int b)
{
    bool lower = false;
    while (a != b) {
        lower = a < b;
        a = labels[static_cast<std::size_t>(a)].previous;
        b = labels[static_cast<std::size_t>(b)].previous;
    }
    return lower;
}

// Orders chains: shorter, then fewer nodes, then lower node indexes. Each
// chain is a label and the node it ends at; `chain` need not be stored yet.
// The walk back goes through the labels' own previous nodes, whose chains
// are settled: a label kept aside compares as it was made.
bool better(const Labels& labels, const Label& chain, int last, const Label& than, int than_last)
{
    if (than.node_count == 0)
        return true;
    if (chain.distance != than.distance)
        return chain.distance < than.distance;
    if (chain.node_count != than.node_count)
        return chain.node_count < than.node_count;
    if (last == than_last)
        return lower_indexes(labels, chain.previous, than.previous);
    int a = chain.previous;
    int b = than.previous;
    bool lower = last < than_last;
    while (a != b) {
        lower = a < b;
        a = labels[static_cast<std::size_t>(a)].previous;
        b = labels[static_cast<std::size_t>(b)].previous;
    }
    return lower;
}

// What the searches know of each node: whether a chain may go on to it, and
// whether its best chain is known; made once a search, as the table is read
// once a relaxation.
enum NodeState : unsigned char { closed, open, done };

std::vector<NodeState> node_states(int to)
{
    std::vector<NodeState> states(static_cast<std::size_t>(node_database.count + 1), closed);
    for (int k = 1; k <= node_database.count; ++k)
        states[static_cast<std::size_t>(k)] = may_use(k, to) ? open : closed;
    return states;
}

// Dijkstra over stretches up to `max_level`: the best chain from `from` to
// `to` (node_count 0 when there is none), and to the nodes met on the way.
Labels shortest_chains(int from, int to, unsigned max_level)
{
    int count = node_database.count;
    const NodeRecord* nodes = node_database.nodes;
    Labels labels(static_cast<std::size_t>(count + 1), Label{0, 0, 0});
    StationGraph& graph = station_graph();
    // In range, a known chain bounds the search to the nodes near it.
    std::vector<int> near;
    if (max_level == in_range)
        near = nodes_near_a_known_chain(graph, from, to);
    std::vector<NodeState> states;
    if (near.empty()) {
        states = node_states(to);
    } else {
        states.assign(static_cast<std::size_t>(count + 1), closed);
        for (int k : near)
            states[static_cast<std::size_t>(k)] = open;
    }
    labels[static_cast<std::size_t>(from)] = {0, 1, -1};
    states[static_cast<std::size_t>(from)] = open;
    // The open nodes reached, each with its label as it was when reached or
    // bettered: the next node is the best whose label is still that one.
    // `better` orders every two chains, so this is the best of them all.
    struct Reached {
        Label label;
        int node;
    };
    auto worse = [&labels](const Reached& a, const Reached& b) {
        return better(labels, b.label, b.node, a.label, a.node);
    };
    std::priority_queue<Reached, std::vector<Reached>, decltype(worse)> reached(worse);
    reached.push({labels[static_cast<std::size_t>(from)], from});
    auto reach = [&](int node, const Label& through) {
        labels[static_cast<std::size_t>(node)] = through;
        reached.push({through, node});
    };
    auto still_best_known = [&](const Reached& entry) {
        const Label& label = labels[static_cast<std::size_t>(entry.node)];
        return states[static_cast<std::size_t>(entry.node)] == open && label.distance == entry.label.distance &&
               label.node_count == entry.label.node_count && label.previous == entry.label.previous;
    };
    for (;;) {
        while (!reached.empty() && !still_best_known(reached.top()))
            reached.pop();
        int next = reached.empty() ? -1 : reached.top().node;
        // The far end is where a chain stops: its best chain is known.
        if (next < 0 || next == to)
            break;
        reached.pop();
        states[static_cast<std::size_t>(next)] = done;
        if (next != from && !may_use(next, to))
            continue;
        const Label current = labels[static_cast<std::size_t>(next)];
        const NodeRecord& here = nodes[next];
        if (!near.empty()) {
            for (int k : near) {
                if (states[static_cast<std::size_t>(k)] != open)
                    continue;
                double distance = node_distance(here, nodes[k]);
                if (!in_range_at(here, nodes[k], distance))
                    continue;
                Label through{current.distance + distance, current.node_count + 1, next};
                if (better(labels, through, k, labels[static_cast<std::size_t>(k)], k))
                    reach(k, through);
            }
            continue;
        }
        if (max_level == in_range) {
            for (const Stretch& stretch : stretches_in_range_from(graph, next)) {
                if (states[static_cast<std::size_t>(stretch.node)] != open)
                    continue;
                Label through{current.distance + stretch.distance, current.node_count + 1, next};
                if (better(labels, through, stretch.node, labels[static_cast<std::size_t>(stretch.node)], stretch.node))
                    reach(stretch.node, through);
            }
            continue;
        }
        for (int k = 1; k <= count; ++k) {
            if (states[static_cast<std::size_t>(k)] != open)
                continue;
            const NodeRecord& there = nodes[k];
            double distance = node_distance(here, there);
            if (!in_range_at(here, there, distance) && (max_level == in_range || level_of(here, there) > max_level))
                continue;
            Label through{current.distance + distance, current.node_count + 1, next};
            if (better(labels, through, k, labels[static_cast<std::size_t>(k)], k))
                reach(k, through);
        }
    }
    return labels;
}

// The smallest largest-gap level over all chains from `from` to `to` (minimax).
unsigned smallest_largest_level(int from, int to)
{
    int count = node_database.count;
    std::vector<unsigned> level(static_cast<std::size_t>(count + 1), unreached);
    std::vector<bool> done(static_cast<std::size_t>(count + 1), false);
    level[static_cast<std::size_t>(from)] = in_range;
    for (;;) {
        int next = -1;
        for (int k = 1; k <= count; ++k)
            if (!done[static_cast<std::size_t>(k)] && level[static_cast<std::size_t>(k)] != unreached &&
                (next < 0 || level[static_cast<std::size_t>(k)] < level[static_cast<std::size_t>(next)]))
                next = k;
        if (next < 0 || next == to)
            break;
        done[static_cast<std::size_t>(next)] = true;
        if (next != from && !may_use(next, to))
            continue;
        const NodeRecord& here = node_at(next);
        for (int k = 1; k <= count; ++k) {
            if (done[static_cast<std::size_t>(k)] || !may_use(k, to))
                continue;
            unsigned through = std::max(level[static_cast<std::size_t>(next)], level_of(here, node_at(k)));
            level[static_cast<std::size_t>(k)] = std::min(level[static_cast<std::size_t>(k)], through);
        }
    }
    return level[static_cast<std::size_t>(to)];
}

std::vector<int> chain_to(const Labels& labels, int to)
{
    std::vector<int> nodes(static_cast<std::size_t>(labels[static_cast<std::size_t>(to)].node_count));
    for (int node = to, k = static_cast<int>(nodes.size()) - 1; k >= 0;
         node = labels[static_cast<std::size_t>(node)].previous, --k)
        nodes[static_cast<std::size_t>(k)] = node;
    return nodes;
}

} // namespace

StationChain find_station_chain(int from, int to, const ChainOptions& options)
{
    StationChain chain{{}, 0, false, 0, 0};
    // In range first: the usual case, one search. Only without a chain in
    // range does the smallest largest gap matter, for the chain or the refusal.
    unsigned level = in_range;
    Labels labels = shortest_chains(from, to, in_range);
    if (labels[static_cast<std::size_t>(to)].node_count == 0) {
        if (!options.allow_gaps && !options.smallest_gap_wanted)
            return chain;
        level = smallest_largest_level(from, to);
        chain.smallest_gap = level - 1;
        if (!options.allow_gaps || level == unreached || level - 1 > options.max_gap)
            return chain;
        labels = shortest_chains(from, to, level);
    }
    chain.nodes = chain_to(labels, to);
    chain.distance = labels[static_cast<std::size_t>(to)].distance;
    chain.has_gap = level != in_range;
    chain.largest_gap = chain.has_gap ? level - 1 : 0;
    return chain;
}
