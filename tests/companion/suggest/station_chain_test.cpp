// The chain that kesp-db suggest proposes, on small hand-made maps, and the
// bearings its radials come from.
#include "companion/suggest/station_chain.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "companion/map_bearing.h"
#include "database/node_database.h"
#include "plan/vor_range.h"
#include "support/fixtures.h"

namespace {

// A range in nm as NODES.BIN holds it.
std::uint16_t raw(double nm)
{
    return static_cast<std::uint16_t>(std::lround(nm / 0.1399822222222222));
}

std::vector<std::string> names(const StationChain& chain)
{
    std::vector<std::string> out;
    for (int node : chain.nodes)
        out.push_back(node_at(node).name);
    return out;
}

StationChain chain_between(const char* from, const char* to, ChainOptions options)
{
    return find_station_chain(find_node(from), find_node(to), options);
}

TEST(StationChain, TakesTheShortestChainInRangeNotTheOneWithFewestNodes)
{
    // 1000 map units is about 140 nm. Through M: 3 nodes, about 179 nm; through
    // S1 and S2 on the straight line: 4 nodes, about 140 nm.
    set_node_database(nodes_bin({
        {"A", 0, 0, raw(20)},
        {"B", 1000, 0, raw(20)},
        {"M", 500, 400, raw(80)},
        {"S1", 333, 0, raw(30)},
        {"S2", 667, 0, raw(30)},
    }));
    StationChain chain = chain_between("A", "B", {false, 0});
    EXPECT_EQ(names(chain), (std::vector<std::string>{"A", "S1", "S2", "B"}));
    EXPECT_FALSE(chain.has_gap);
    EXPECT_NEAR(chain.distance, 139.95, 0.01);
}

TEST(StationChain, EqualChainsGoToTheLowerNodeIndexes)
{
    set_node_database(nodes_bin({
        {"A", 1000, 1000, raw(20)},
        {"B", 2000, 1000, raw(20)},
        {"N", 1500, 1300, raw(80)},  // index 3
        {"S", 1500, 700, raw(80)},   // index 4, the mirror image of N
    }));
    EXPECT_EQ(names(chain_between("A", "B", {false, 0})), (std::vector<std::string>{"A", "N", "B"}));
}

TEST(StationChain, RefusesAGapItMayNotCrossAndNamesTheSmallestThatGetsThrough)
{
    // A to M and M to B are both appx 99 nm out of range; A to B directly 239.
    set_node_database(nodes_bin({
        {"A", 0, 0, raw(20)},
        {"B", 2000, 0, raw(20)},
        {"M", 1000, 0, raw(20)},
        {"X", 0, 5000, 0},  // a fix is never a link
    }));
    struct Case {
        ChainOptions options;
        std::vector<std::string> chain;
    } cases[] = {
        {{false, 0}, {}},
        {{true, 98}, {}},
        {{true, 99}, {"A", "M", "B"}},
        {{true, 500}, {"A", "M", "B"}},  // the smallest largest gap, not the shortest chain
    };
    for (const Case& c : cases) {
        StationChain chain = chain_between("A", "B", c.options);
        EXPECT_EQ(names(chain), c.chain) << c.options.max_gap;
        if (chain.nodes.empty()) {
            EXPECT_EQ(chain.smallest_gap, 99u);
        } else {
            EXPECT_TRUE(chain.has_gap);
            EXPECT_EQ(chain.largest_gap, 99u);
        }
    }
}

TEST(StationChain, TheSmallestGapIsTheLargestOfTheBestChainNotTheNearestStretch)
{
    // From A, D is nearest out of range (appx 7 nm) but leads on only by 124
    // or 89; A to C is appx 41 out, and C reaches B in range; A to B is 76 out.
    set_node_database(nodes_bin({
        {"A", 1000, 1000, raw(20)},
        {"B", 1832, 1000, raw(20)},
        {"C", 1582, 1000, raw(20)},
        {"D", 660, 1000, raw(20)},
    }));
    struct Case {
        ChainOptions options;
        std::vector<std::string> chain;
    } cases[] = {
        {{false, 0}, {}}, {{true, 7}, {}}, {{true, 40}, {}}, {{true, 41}, {"A", "C", "B"}}, {{true, 76}, {"A", "C", "B"}},
    };
    for (const Case& c : cases) {
        StationChain chain = chain_between("A", "B", c.options);
        EXPECT_EQ(names(chain), c.chain) << c.options.max_gap;
        EXPECT_EQ(chain.nodes.empty() ? chain.smallest_gap : chain.largest_gap, 41u) << c.options.max_gap;
    }
}

unsigned level_of(int a, int b)
{
    unsigned amount = 0;
    return out_of_range(node_at(a), node_at(b), &amount) ? amount + 1 : 0;
}

// Every chain from `path`'s first node to `to` on a small map, tried one by
// one: the nodes between the ends with a range, none twice. Gap levels are
// whole numbers, so the smallest largest gap found so is exact.
struct TriedChain {
    std::vector<int> nodes;
    double distance;
    unsigned largest_level;  // 0 in range, else the largest gap + 1
};

void try_every_chain(int to, std::vector<int>& path, double distance, unsigned largest,
                     std::vector<TriedChain>* chains)
{
    int last = path.back();
    if (last == to) {
        chains->push_back({path, distance, largest});
        return;
    }
    if (path.size() > 1 && node_at(last).range_nm == 0)
        return;
    for (int k = 1; k <= node_database.count; ++k) {
        if (std::find(path.begin(), path.end(), k) != path.end())
            continue;
        path.push_back(k);
        try_every_chain(to, path, distance + node_distance(node_at(last), node_at(k)),
                        std::max(largest, level_of(last, k)), chains);
        path.pop_back();
    }
}

// The search as it was when every label held a copy of its whole chain,
// compared whole: the model for which of equal chains wins. Trying every
// chain cannot be, as sums in floating point make a < b but a + c == b + c,
// so which equal chains meet depends on the search.
std::vector<int> copied_chain_search(int from, int to, unsigned max_level)
{
    struct Label {
        bool reached;
        double distance;
        std::vector<int> path;
    };
    auto better = [](double distance, const std::vector<int>& path, const Label& than) {
        if (!than.reached)
            return true;
        if (distance != than.distance)
            return distance < than.distance;
        if (path.size() != than.path.size())
            return path.size() < than.path.size();
        return path < than.path;
    };
    auto may_use = [to](int node) { return node == to || node_at(node).range_nm > 0; };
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
        if (next < 0)
            break;
        done[static_cast<std::size_t>(next)] = true;
        if (next == to || (next != from && !may_use(next)))
            continue;
        const Label current = labels[static_cast<std::size_t>(next)];
        for (int k = 1; k <= count; ++k) {
            if (done[static_cast<std::size_t>(k)] || !may_use(k) || level_of(next, k) > max_level)
                continue;
            double distance = current.distance + node_distance(node_at(next), node_at(k));
            std::vector<int> path = current.path;
            path.push_back(k);
            if (better(distance, path, labels[static_cast<std::size_t>(k)]))
                labels[static_cast<std::size_t>(k)] = {true, distance, path};
        }
    }
    return labels[static_cast<std::size_t>(to)].path;
}

TEST(StationChain, AgreesWithTryingEveryChainAndWithCopiedChainsOnSmallMaps)
{
    // Nodes on a coarse grid, some in one place, so that many chains are
    // equally long and the order of node indexes decides.
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    const double ranges[] = {0, 10, 15, 21, 30};
    int ties = 0, without_chain_in_range = 0;
    for (int map = 0; map < 150; ++map) {
        std::vector<NodeRow> rows;
        int count = 4 + static_cast<int>(next(4));
        for (int k = 0; k < count; ++k)
            rows.push_back({std::string(1, static_cast<char>('A' + k)), static_cast<std::uint16_t>(150 * next(4)),
                            static_cast<std::uint16_t>(150 * next(4)), raw(ranges[next(5)])});
        set_node_database(nodes_bin(rows));
        for (int from = 1; from <= count; ++from)
            for (int to = 1; to <= count; ++to) {
                if (from == to)
                    continue;
                std::vector<TriedChain> tried;
                std::vector<int> path{from};
                try_every_chain(to, path, 0, 0, &tried);
                ASSERT_FALSE(tried.empty()) << "every two nodes are some gap apart";
                unsigned smallest_level = tried[0].largest_level;
                for (const TriedChain& chain : tried)
                    smallest_level = std::min(smallest_level, chain.largest_level);
                unsigned smallest_gap = smallest_level - 1;
                without_chain_in_range += smallest_level > 0;
                struct Case {
                    ChainOptions options;
                    bool found;
                } cases[] = {
                    {{false, 0}, smallest_level == 0},
                    {{true, 0}, smallest_level <= 1},
                    {{true, smallest_gap}, true},
                    {{true, smallest_gap + 50}, true},  // still the smallest largest gap
                    {{true, smallest_gap - 1}, false},
                };
                for (const Case& c : cases) {
                    if (smallest_level <= 1 && c.options.max_gap != 0)
                        continue;  // in range, or a gap of 0 gets through
                    std::string where = "map " + std::to_string(map) + ", " + std::to_string(from) + " to " +
                                        std::to_string(to) + ", gap " + std::to_string(c.options.max_gap);
                    StationChain chain = find_station_chain(from, to, c.options);
                    if (!c.found) {
                        ASSERT_TRUE(chain.nodes.empty()) << where;
                        EXPECT_EQ(chain.smallest_gap, smallest_gap) << where;
                        continue;
                    }
                    ASSERT_EQ(chain.nodes, copied_chain_search(from, to, smallest_level)) << where;
                    EXPECT_EQ(chain.has_gap, smallest_level > 0) << where;
                    if (chain.has_gap) {
                        EXPECT_EQ(chain.largest_gap, smallest_gap) << where;
                    }
                    // As short as any, but for the last bits of the sums; count the equal ones.
                    int as_short = 0;
                    for (const TriedChain& other : tried)
                        if (other.largest_level <= smallest_level) {
                            EXPECT_GE(other.distance, chain.distance - 1e-9) << where;
                            as_short += other.distance < chain.distance + 1e-9 &&
                                        other.nodes.size() == chain.nodes.size();
                        }
                    ties += as_short > 1;
                }
            }
    }
    EXPECT_GT(ties, 100) << "equal chains must be common enough to test the order of indexes";
    EXPECT_GT(without_chain_in_range, 100) << "as must pairs with no chain in range";
}

// Maps as dense as a simulator's, many nodes in few places, with their
// lowest corner at `origin`: most nodes fall outside the bound of each pair,
// and equal chains are many, so a node pruned that a chain or a tie needed
// would show. Returns how many chains go through stations.
int expect_the_copied_searchs_chains_on_dense_maps(std::uint16_t origin_a, std::uint16_t origin_b)
{
    std::uint32_t state = 777;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    const double ranges[] = {0, 12, 20, 28, 40};
    int bridged = 0;
    for (int map = 0; map < 40; ++map) {
        std::vector<NodeRow> rows;
        int count = 24 + static_cast<int>(next(12));
        for (int k = 0; k < count; ++k)
            rows.push_back({"N" + std::to_string(k), static_cast<std::uint16_t>(origin_a + 100 * next(8)),
                            static_cast<std::uint16_t>(origin_b + 100 * next(8)), raw(ranges[next(5)])});
        set_node_database(nodes_bin(rows));
        for (int from = 1; from <= count; ++from)
            for (int to = 1; to <= count; ++to) {
                StationChain chain = find_station_chain(from, to, {false, 0});
                std::vector<int> model = copied_chain_search(from, to, 0);
                EXPECT_EQ(chain.nodes, model) << "origin " << origin_a << " " << origin_b << ", map " << map << ", "
                                              << from << " to " << to;
                if (chain.nodes != model)
                    return bridged;
                bridged += chain.nodes.size() > 2;
            }
    }
    return bridged;
}

TEST(StationChain, TheBoundThatPrunesKeepsTheCopiedSearchsChainsOnDenseMaps)
{
    EXPECT_GT(expect_the_copied_searchs_chains_on_dense_maps(0, 0), 1000)
        << "chains through stations must be common enough to test the bound";
}

TEST(StationChain, TheBoundThatPrunesKeepsTheCopiedSearchsChainsAcrossTheMapsEdge)
{
    // The same maps lying across the edge where places wrap round, on
    // either axis and on both: the nearest way between two nodes is round it.
    const std::uint16_t origins[][2] = {{65186, 0}, {0, 65286}, {65236, 65136}};
    for (const auto& origin : origins)
        EXPECT_GT(expect_the_copied_searchs_chains_on_dense_maps(origin[0], origin[1]), 1000)
            << "origin " << origin[0] << " " << origin[1];
}

TEST(MapBearing, KnownDirections)
{
    set_node_database(nodes_bin({
        {"C", 1000, 1000, 0},
        {"E", 1100, 1000, 0},
        {"N", 1000, 1100, 0},
        {"NE", 1100, 1100, 0},
        {"S", 1000, 900, 0},
        {"W", 900, 1000, 0},
        {"X", 993, 2000, 0},  // 359.6 degrees: rounds to 360, written 0
    }));
    struct Case {
        const char* to;
        int bearing;
        int flipped;
    } cases[] = {
        {"E", 90, 90}, {"N", 0, 180}, {"NE", 45, 135}, {"S", 180, 0}, {"W", 270, 270}, {"X", 0, 180},
    };
    const NodeRecord& centre = node_at(find_node("C"));
    for (const Case& c : cases) {
        EXPECT_EQ(map_bearing(centre, node_at(find_node(c.to)), false), c.bearing) << c.to;
        EXPECT_EQ(map_bearing(centre, node_at(find_node(c.to)), true), c.flipped) << c.to;
    }
}

TEST(MapBearing, RadialsForKespAreEvenAndRoundedFromTheExactBearing)
{
    struct Case {
        int east;
        int north;
        int radial;   // bearing in degrees, then the radial
        int flipped;  // with north down
    } cases[] = {
        {100, 100, 46, 136},    // 45 and 135: halves up
        {72, 73, 44, 136},      // 44.6, which map_bearing makes 45
        {73, 72, 46, 134},      // 45.4
        {1, 41, 2, 178},        // 1.4
        {1, 64, 0, 180},        // 0.9
        {-1, 64, 0, 180},       // 359.1: rounds to 360, written 0
        {-1, 41, 358, 182},     // 358.6
        {100, 0, 90, 90},
        {0, -100, 180, 0},
        {-100, -100, 226, 316}, // 225
    };
    std::vector<NodeRow> rows{{"C", 1000, 1000, 0}};
    for (const Case& c : cases)
        rows.push_back({"T" + std::to_string(rows.size()), static_cast<std::uint16_t>(1000 + c.east),
                        static_cast<std::uint16_t>(1000 + c.north), 0});
    set_node_database(nodes_bin(rows));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        EXPECT_EQ(map_even_radial(node_at(1), node_at(static_cast<int>(k) + 2), false), c.radial) << c.east << " " << c.north;
        EXPECT_EQ(map_even_radial(node_at(1), node_at(static_cast<int>(k) + 2), true), c.flipped) << c.east << " " << c.north;
    }
}

} // namespace
