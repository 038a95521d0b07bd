#include "companion/suggest/station_chain.h"

#include <algorithm>
#include <limits>
#include <queue>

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
};

bool same_places(const NodeRecord& a, const NodeRecord& b)
{
    return a.coord_a == b.coord_a && a.coord_b == b.coord_b && a.range_nm == b.range_nm;
}

StationGraph& station_graph()
{
    static StationGraph graph;
    int count = node_database.count;
    const NodeRecord* nodes = node_database.nodes;
    bool current = graph.made_for.size() == static_cast<std::size_t>(count + 1);
    for (int k = 1; current && k <= count; ++k)
        current = same_places(graph.made_for[static_cast<std::size_t>(k)], nodes[k]);
    if (current)
        return graph;
    graph.made_for.assign(nodes, nodes + count + 1);
    graph.in_range_from.assign(static_cast<std::size_t>(count + 1), {});
    graph.made.assign(static_cast<std::size_t>(count + 1), false);
    return graph;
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

// The best chain found so far to one node, kept as the node before it; the
// chain itself is read by walking back to the first end.
struct Label {
    double distance;
    int node_count;  // 0: not reached
    int previous;    // -1 at the first end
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
    Labels labels(static_cast<std::size_t>(count + 1), Label{0, 0, -1});
    std::vector<NodeState> states = node_states(to);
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
    StationGraph& graph = station_graph();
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
        const NodeRecord& here = nodes[next];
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
