/*
 * Finds the shortest chain of nodes between two ends whose stretches are all within range or, if
 * allowed, exceed it by as little as possible. find_station_chain first searches without gaps; if
 * that fails, a minimax search finds the smallest gap level that connects the ends, and the
 * distance search runs again at that level. When no chain qualifies, the nodes reached so far show
 * where the nearest gap lies. Nodes are numbered from 1, so the tables have an unused entry 0.
 */
#include "companion/station_chain.h"

#include <algorithm>
#include <limits>

#include "database/node_database.h"
#include "plan/vor_range.h"

namespace {

constexpr unsigned in_range = 0;  // the level of a stretch within range; out of range: amount + 1

// Adding 1 keeps a stretch that is out of range by an amount of 0 apart from one within range:
// amounts 0 and 4 give levels 1 and 5.
unsigned level_of(int a, int b)
{
    unsigned amount = 0;
    return out_of_range(node_at(a), node_at(b), &amount) ? amount + 1 : in_range;
}

// Nodes a chain may pass through or end at.
bool may_use(int node, int to)
{
    // The far end may lack a range of its own, while nodes in between need one. The start is
    // exempted by the callers.
    return node == to || node_at(node).range_nm > 0;
}

// `distance` and `path` mean something only when `reached` is set; the path then holds both the
// start and the labelled node.
struct Label {
    bool reached;
    double distance;
    std::vector<int> path;
};

// Orders chains: shorter, then fewer nodes, then lower node indexes.
bool better(double distance, const std::vector<int>& path, const Label& than)
{
    if (!than.reached)
        return true;
    if (distance != than.distance)
        return distance < than.distance;
    if (path.size() != than.path.size())
        return path.size() < than.path.size();
    // The last tie-break makes the order complete, so equal chains give the same answer whatever
    // order they are found in.
    return path < than.path;
}

// Dijkstra over stretches up to `max_level`; every node's best chain from `from`.
std::vector<Label> shortest_chains(int from, int to, unsigned max_level)
{
    int count = node_database.count;
    std::vector<Label> labels(static_cast<std::size_t>(count + 1), Label{false, 0, {}});
    std::vector<bool> done(static_cast<std::size_t>(count + 1), false);
    labels[static_cast<std::size_t>(from)] = {true, 0, {from}};
    for (;;) {
        int next = -1;
        for (int k = 1; k <= count; ++k) {
            const Label& label = labels[static_cast<std::size_t>(k)];
            if (!done[static_cast<std::size_t>(k)] && label.reached &&
                (next < 0 || better(label.distance, label.path, labels[static_cast<std::size_t>(next)])))
                next = k;
        }
        // The search runs until no open node is left instead of stopping at `to`, because
        // nearest_gap needs to know everything that was reached.
        if (next < 0)
            break;
        done[static_cast<std::size_t>(next)] = true;
        // The far end is where a chain stops; other nodes go on.
        if (next == to || (next != from && !may_use(next, to)))
            continue;
        const Label current = labels[static_cast<std::size_t>(next)];
        for (int k = 1; k <= count; ++k) {
            if (done[static_cast<std::size_t>(k)] || !may_use(k, to) || level_of(next, k) > max_level)
                continue;
            double distance = current.distance + node_distance(node_at(next), node_at(k));
            std::vector<int> path = current.path;
            path.push_back(k);
            if (better(distance, path, labels[static_cast<std::size_t>(k)]))
                labels[static_cast<std::size_t>(k)] = {true, distance, path};
        }
    }
    return labels;
}

// The smallest largest-gap level over all chains from `from` to `to` (minimax).
unsigned smallest_largest_level(int from, int to)
{
    int count = node_database.count;
    constexpr unsigned unreached = std::numeric_limits<unsigned>::max();
    std::vector<unsigned> level(static_cast<std::size_t>(count + 1), unreached);
    std::vector<bool> done(static_cast<std::size_t>(count + 1), false);
    level[static_cast<std::size_t>(from)] = in_range;
    for (;;) {
        int next = -1;
        for (int k = 1; k <= count; ++k)
            if (!done[static_cast<std::size_t>(k)] && level[static_cast<std::size_t>(k)] != unreached &&
                (next < 0 || level[static_cast<std::size_t>(k)] < level[static_cast<std::size_t>(next)]))
                next = k;
        // Nodes are taken by rising level, so once `to` is next no other chain can lower its
        // level.
        if (next < 0 || next == to)
            break;
        done[static_cast<std::size_t>(next)] = true;
        if (next != from && !may_use(next, to))
            continue;
        for (int k = 1; k <= count; ++k) {
            if (done[static_cast<std::size_t>(k)] || !may_use(k, to))
                continue;
            // A chain is as bad as its worst stretch, so levels are not added up: level 3 followed
            // by a stretch of level 5 gives 5, and a node already at 4 keeps 4.
            unsigned through = std::max(level[static_cast<std::size_t>(next)], level_of(next, k));
            level[static_cast<std::size_t>(k)] = std::min(level[static_cast<std::size_t>(k)], through);
        }
    }
    return level[static_cast<std::size_t>(to)];
}

NearestGap nearest_gap(int from, int to, const std::vector<Label>& labels)
{
    NearestGap gap{false, 0, 0, 0, 0};
    double gap_distance = 0;
    for (int a = 1; a <= node_database.count; ++a) {
        if (!labels[static_cast<std::size_t>(a)].reached)
            continue;
        // Counts the start as well.
        ++gap.reachable;
        if (a != from && !may_use(a, to))
            continue;
        for (int b = 1; b <= node_database.count; ++b) {
            unsigned amount = 0;
            if (labels[static_cast<std::size_t>(b)].reached || !may_use(b, to) ||
                !out_of_range(node_at(a), node_at(b), &amount))
                continue;
            double distance = node_distance(node_at(a), node_at(b));
            // The nearest pair wins by distance, and the amount out of range decides only between
            // equal distances.
            if (!gap.found || distance < gap_distance || (distance == gap_distance && amount < gap.amount)) {
                // The assignment replaces the whole struct, so the count so far is carried over
                // and goes on growing with later nodes.
                gap = {true, a, b, amount, gap.reachable};
                gap_distance = distance;
            }
        }
    }
    return gap;
}

} // namespace

StationChain find_station_chain(int from, int to, const ChainOptions& options, NearestGap* gap)
{
    StationChain chain{{}, 0, false, 0};
    unsigned level = in_range;
    std::vector<Label> labels = shortest_chains(from, to, in_range);
    if (!labels[static_cast<std::size_t>(to)].reached && options.allow_gaps) {
        // Searching again at the smallest workable level, not at max_gap, puts a small largest gap
        // before a short distance. With max_gap 5 and a smallest level of 4, the gap is 3 and only
        // stretches up to level 4 are used.
        level = smallest_largest_level(from, to);
        // `level - 1` cannot wrap: level 0 would mean a chain within range, which the first search
        // would have found.
        if (level != std::numeric_limits<unsigned>::max() && level - 1 <= options.max_gap)
            labels = shortest_chains(from, to, level);
    }
    // Refers into `labels`, so it must not be read once `labels` is assigned again below.
    const Label& end = labels[static_cast<std::size_t>(to)];
    if (!end.reached) {
        // What can be reached with the gaps allowed, and where the rest begins.
        if (options.allow_gaps)
            labels = shortest_chains(from, to, options.max_gap + 1);
        *gap = nearest_gap(from, to, labels);
        return chain;
    }
    chain.nodes = end.path;
    chain.distance = end.distance;
    chain.has_gap = level != in_range;
    chain.largest_gap = chain.has_gap ? level - 1 : 0;
    return chain;
}
