#include "companion/suggest/station_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <queue>
#include <utility>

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

// The stations (nodes with a range) by place: a uniform grid over the
// places the nodes span, each cell's stations in node order, so that a
// search looks only at the stations near its ends.
struct StationGrid {
    bool made = false;
    int low_a = 0, low_b = 0;    // the lowest place of a node on each axis
    int cells_a = 0, cells_b = 0;
    int shift = 0;               // a cell is 1 << shift map units wide
    std::vector<int> first;      // by cell: where its stations start in `stations`; one more at the end
    std::vector<int> stations;   // node indexes
};

// The best chain found so far to one node, kept as the node before it; the
// chain itself is read by walking back to the first end.
struct Label {
    double distance;
    int node_count;  // 0: not reached
    int previous;    // -1 at the first end; 0 when not reached
};

using Labels = std::vector<Label>;

// What the searches know of each node: whether a chain may go on to it, and
// whether its best chain is known; made once a search, as the table is read
// once a relaxation.
enum NodeState : unsigned char { closed, open, done };

struct StationGraph {
    std::vector<NodeRecord> made_for;  // places and ranges it was made from
    std::vector<std::vector<Stretch>> in_range_from;
    std::vector<bool> made;            // whether a node's in_range_from is made
    // The distance from a node to each node, by index; empty until a search ends there.
    std::vector<std::vector<double>> distances_from;
    StationGrid grid;  // made when a search first looks near its ends
    std::vector<int> found;    // a search's stations near its ends, kept for the next
    std::vector<double> sums;  // their straight lines from one end and on to the other
    // A search's labels, kept for the next, which clears only the ones this
    // one set: most searches reach a few nodes of hundreds.
    Labels labels;
    std::vector<int> labelled;
    std::vector<NodeState> states;  // a search's, kept for its room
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
    kept_graph.grid = StationGrid{};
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

// The straight-line distance between two nodes, for bounds only:
// node_distance's own formula, kept out of a function call so that it costs
// little; any rounding it might differ by is far inside the bounds' margins.
inline double straight_line(const NodeRecord& here, const NodeRecord& there)
{
    double d1 = static_cast<std::int16_t>(static_cast<std::uint16_t>(here.coord_a - there.coord_a));
    double d2 = static_cast<std::int16_t>(static_cast<std::uint16_t>(here.coord_b - there.coord_b));
    return std::sqrt(d1 * d1 + d2 * d2) * nm_per_map_unit;
}

// The straight-line distance from a node to each node, by index, made when a
// search first ends there without its ends in range of each other or
// through one station near the line between them.
const std::vector<double>& distances_from(StationGraph& graph, int here)
{
    std::vector<double>& distances = graph.distances_from[static_cast<std::size_t>(here)];
    if (!distances.empty())
        return distances;
    const NodeRecord* nodes = node_database.nodes;
    distances.resize(static_cast<std::size_t>(node_database.count + 1));
    for (int there = 1; there <= node_database.count; ++there)
        distances[static_cast<std::size_t>(there)] = straight_line(nodes[here], nodes[there]);
    return distances;
}

// Cells about twice as many as the nodes, and no more than 1 << 20 of them:
// smaller cells cost more to visit than the stations they leave out.
const StationGrid& station_grid(StationGraph& graph)
{
    StationGrid& grid = graph.grid;
    if (grid.made)
        return grid;
    grid.made = true;
    const NodeRecord* nodes = node_database.nodes;
    int count = node_database.count;
    int high_a = 0, high_b = 0;
    grid.low_a = 65535;
    grid.low_b = 65535;
    for (int k = 1; k <= count; ++k) {
        grid.low_a = std::min<int>(grid.low_a, nodes[k].coord_a);
        grid.low_b = std::min<int>(grid.low_b, nodes[k].coord_b);
        high_a = std::max<int>(high_a, nodes[k].coord_a);
        high_b = std::max<int>(high_b, nodes[k].coord_b);
    }
    if (count == 0)
        grid.low_a = grid.low_b = 0;
    auto cells = [&](int shift) {
        return static_cast<std::int64_t>(((high_a - grid.low_a) >> shift) + 1) * (((high_b - grid.low_b) >> shift) + 1);
    };
    while (grid.shift < 16 && (cells(grid.shift) > std::int64_t{2} * count + 16 || cells(grid.shift) > (std::int64_t{1} << 20)))
        ++grid.shift;
    grid.cells_a = ((high_a - grid.low_a) >> grid.shift) + 1;
    grid.cells_b = ((high_b - grid.low_b) >> grid.shift) + 1;
    auto cell_of = [&](const NodeRecord& node) {
        return ((node.coord_a - grid.low_a) >> grid.shift) * grid.cells_b + ((node.coord_b - grid.low_b) >> grid.shift);
    };
    grid.first.assign(static_cast<std::size_t>(grid.cells_a * grid.cells_b + 1), 0);
    for (int k = 1; k <= count; ++k)
        if (nodes[k].range_nm > 0)
            ++grid.first[static_cast<std::size_t>(cell_of(nodes[k]) + 1)];
    for (std::size_t cell = 1; cell < grid.first.size(); ++cell)
        grid.first[cell] += grid.first[cell - 1];
    grid.stations.resize(static_cast<std::size_t>(grid.first.back()));
    std::vector<int> filled(grid.first.begin(), grid.first.end() - 1);
    for (int k = 1; k <= count; ++k)
        if (nodes[k].range_nm > 0)
            grid.stations[static_cast<std::size_t>(filled[static_cast<std::size_t>(cell_of(nodes[k]))]++)] = k;
    return grid;
}

// The cells, [first, last] on one axis, that hold places from `low` to
// `high` map units, taken round the map's edge as node_distance does; `turn`
// is what was added to the places to bring them onto the grid.
struct CellSpan {
    int first, last, turn;
};

int cell_spans(int low, int high, int grid_low, int cells, int shift, CellSpan spans[3])
{
    int made = 0;
    int grid_high = grid_low + (cells << shift) - 1;
    // Most spans lie on the grid with neither turn reaching it: one span, no loop.
    if (low >= grid_low && high <= grid_high && high - 65536 < grid_low && low + 65536 > grid_high) {
        spans[0] = {(low - grid_low) >> shift, (high - grid_low) >> shift, 0};
        return 1;
    }
    for (int turn = -65536; turn <= 65536; turn += 65536) {
        int from = std::max(low + turn, grid_low);
        int to = std::min(high + turn, grid_high);
        if (from <= to)
            spans[made++] = {(from - grid_low) >> shift, (to - grid_low) >> shift, turn};
    }
    return made;
}

// The stations that could be within `bound` nm of straight lines from `from`
// and on to `to`, in no particular order: those in the band of the
// ellipse's half width about the line between the ends (the ellipse lies
// inside it), looked for in the cells that meet the band. False when the
// ellipse is too wide for the map's edge to be left out of it, so that every
// station must be looked at.
bool stations_in_ellipse(StationGraph& graph, int from, int to, double bound, std::vector<int>& found)
{
    const StationGrid& grid = station_grid(graph);
    const NodeRecord& a = node_database.nodes[from];
    const NodeRecord& b = node_database.nodes[to];
    // In map units, widened far past any rounding.
    double across = bound / nm_per_map_unit * (1 + 1e-6) + 2;
    // Within a quarter of the map, a place's nearest ways to both ends are
    // the plane's: the ellipse about the ends as the plane has it.
    if (!(across < 16000))
        return false;
    // The ends in the plane: `from` where it is, `to` the nearest way from it.
    double start_a = a.coord_a, start_b = a.coord_b;
    double step_a = static_cast<std::int16_t>(static_cast<std::uint16_t>(b.coord_a - a.coord_a));
    double step_b = static_cast<std::int16_t>(static_cast<std::uint16_t>(b.coord_b - a.coord_b));
    double half = across / 2;
    double focus = std::sqrt(step_a * step_a + step_b * step_b) / 2;
    double width = std::sqrt(std::max(0.0, half * half - focus * focus)) + 2;
    // A station is in the band when its cross product with the line is
    // within this: the band is narrow beside a cell, and the test costs less
    // than the square roots of the two straight lines it spares.
    double cross_within = width * 2 * focus;
    double end_a = start_a + step_a;
    double low_a = std::min(start_a, end_a), high_a = std::max(start_a, end_a);
    // The line's rise across for each unit along; one running straight across is taken whole below.
    double slope = step_a == 0 ? 0 : step_b / step_a;
    CellSpan spans_a[3], spans_b[3];
    int count_a = cell_spans(static_cast<int>(std::floor(low_a - width)), static_cast<int>(std::ceil(high_a + width)),
                             grid.low_a, grid.cells_a, grid.shift, spans_a);
    int cell_width = 1 << grid.shift;
    for (int i = 0; i < count_a; ++i)
        for (int cell_a = spans_a[i].first; cell_a <= spans_a[i].last; ++cell_a) {
            // This column of cells in the plane, and the line's stretch within `width` of it.
            double column_low = grid.low_a + cell_a * cell_width - spans_a[i].turn;
            double column_high = column_low + cell_width - 1;
            double near_low = std::max(low_a, column_low - width);
            double near_high = std::min(high_a, column_high + width);
            if (near_low > near_high)
                continue;
            // The line's places across there: both places along lie on its stretch.
            double b1 = start_b + (near_low - start_a) * slope, b2 = start_b + (near_high - start_a) * slope;
            if (step_a == 0) {
                b1 = std::min(start_b, start_b + step_b);
                b2 = std::max(start_b, start_b + step_b);
            }
            // A unit wider either way than floor and ceil would make it: truncating
            // costs less, and a station of a cell more is only tested the more.
            int count_b = cell_spans(static_cast<int>(std::min(b1, b2) - width) - 1,
                                     static_cast<int>(std::max(b1, b2) + width) + 1, grid.low_b, grid.cells_b,
                                     grid.shift, spans_b);
            int row = cell_a * grid.cells_b;
            for (int j = 0; j < count_b; ++j) {
                int start = grid.first[static_cast<std::size_t>(row + spans_b[j].first)];
                int end = grid.first[static_cast<std::size_t>(row + spans_b[j].last + 1)];
                // Each station written, and kept by counting it or not: whether
                // one is in the band is a coin toss, which a branch guesses wrong.
                std::size_t kept = found.size();
                found.resize(kept + static_cast<std::size_t>(end - start));
                for (int at = start; at < end; ++at) {
                    int k = grid.stations[static_cast<std::size_t>(at)];
                    // Its place in the plane, from `from`.
                    double place_a = node_database.nodes[k].coord_a - spans_a[i].turn - start_a;
                    double place_b = node_database.nodes[k].coord_b - spans_b[j].turn - start_b;
                    found[kept] = k;
                    kept += std::fabs(place_a * step_b - place_b * step_a) <= cross_within ? 1 : 0;
                }
                found.resize(kept);
            }
        }
    return true;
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
    auto margin = [](double known) { return known + 1e-9 * (known + 1); };
    // The known chain: the stretch between the ends, or through one station,
    // added up as a search adds it. Stations are kept while within the best so far.
    double known = std::numeric_limits<double>::infinity();
    double direct = node_distance(nodes[from], nodes[to]);
    if (in_range_at(nodes[from], nodes[to], direct))
        known = direct;
    double bound = margin(known);
    std::vector<int> near;
    // Only the stations near the line between the ends can be kept: the
    // same ones, found by place. A guessed bound gives the stations within
    // it; once the best chain through one of them is within it, margin and
    // all, no station outside it can be better or kept. Else a wider guess.
    double guess = known != std::numeric_limits<double>::infinity() ? bound : margin(direct * 1.0002 + 0.1);
    std::vector<int>& found = graph.found;
    std::vector<double>& sums = graph.sums;
    found.clear();
    while (stations_in_ellipse(graph, from, to, guess, found)) {
        double best = known;
        sums.clear();
        for (int k : found) {
            double sum = straight_line(nodes[from], nodes[k]) + straight_line(nodes[to], nodes[k]);
            sums.push_back(sum);
            if (!(sum <= guess) || k == from || k == to)
                continue;
            double first = node_distance(nodes[from], nodes[k]);
            double second = node_distance(nodes[k], nodes[to]);
            if (in_range_at(nodes[from], nodes[k], first) && in_range_at(nodes[k], nodes[to], second) &&
                first + second < best)
                best = first + second;
        }
        if (best != std::numeric_limits<double>::infinity() && margin(best) <= guess) {
            bound = margin(best);
            near.reserve(found.size() + 2);
            for (std::size_t i = 0; i < found.size(); ++i)
                if (sums[i] <= bound && found[i] != from && found[i] != to)
                    near.push_back(found[i]);
            near.push_back(from);
            if (to != from)
                near.push_back(to);
            std::sort(near.begin(), near.end());
            return near;
        }
        found.clear();
        guess = best != std::numeric_limits<double>::infinity() ? margin(best) : direct + 4 * (guess - direct);
    }
    const double* from_here = distances_from(graph, from).data();
    const double* to_there = distances_from(graph, to).data();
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

std::vector<NodeState> node_states(int to)
{
    std::vector<NodeState> states(static_cast<std::size_t>(node_database.count + 1), closed);
    for (int k = 1; k <= node_database.count; ++k)
        states[static_cast<std::size_t>(k)] = may_use(k, to) ? open : closed;
    return states;
}

// Dijkstra over stretches up to `max_level`: the best chain from `from` to
// `to` (node_count 0 when there is none), and to the nodes met on the way.
const Labels& shortest_chains(int from, int to, unsigned max_level)
{
    int count = node_database.count;
    const NodeRecord* nodes = node_database.nodes;
    StationGraph& graph = station_graph();
    Labels& labels = graph.labels;
    if (labels.size() != static_cast<std::size_t>(count + 1)) {
        labels.assign(static_cast<std::size_t>(count + 1), Label{0, 0, 0});
        graph.labelled.clear();
    }
    for (int node : graph.labelled)
        labels[static_cast<std::size_t>(node)] = Label{0, 0, 0};
    graph.labelled.clear();
    // In range, a known chain bounds the search to the nodes near it.
    std::vector<int> near;
    if (max_level == in_range)
        near = nodes_near_a_known_chain(graph, from, to);
    std::vector<NodeState>& states = graph.states;
    if (near.empty()) {
        states = node_states(to);
    } else {
        states.assign(static_cast<std::size_t>(count + 1), closed);
        for (int k : near)
            states[static_cast<std::size_t>(k)] = open;
    }
    labels[static_cast<std::size_t>(from)] = {0, 1, -1};
    graph.labelled.push_back(from);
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
    // Room made once for the few a search in range reaches, not grown one by one.
    std::vector<Reached> room;
    room.reserve(32);
    std::priority_queue<Reached, std::vector<Reached>, decltype(worse)> reached(worse, std::move(room));
    reached.push({labels[static_cast<std::size_t>(from)], from});
    auto reach = [&](int node, const Label& through) {
        if (labels[static_cast<std::size_t>(node)].node_count == 0)
            graph.labelled.push_back(node);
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
    // The kept labels: read before the next search, which clears them.
    const Labels* labels = &shortest_chains(from, to, in_range);
    if ((*labels)[static_cast<std::size_t>(to)].node_count == 0) {
        if (!options.allow_gaps && !options.smallest_gap_wanted)
            return chain;
        level = smallest_largest_level(from, to);
        chain.smallest_gap = level - 1;
        if (!options.allow_gaps || level == unreached || level - 1 > options.max_gap)
            return chain;
        labels = &shortest_chains(from, to, level);
    }
    chain.nodes = chain_to(*labels, to);
    chain.distance = (*labels)[static_cast<std::size_t>(to)].distance;
    chain.has_gap = level != in_range;
    chain.largest_gap = chain.has_gap ? level - 1 : 0;
    return chain;
}
