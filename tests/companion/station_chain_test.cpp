// The chain that kesp-db suggest proposes, on small hand-made maps, and the
// bearings its radials come from.
#include "companion/station_chain.h"

#include <cmath>
#include <gtest/gtest.h>

#include "companion/map_bearing.h"
#include "database/node_database.h"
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

StationChain chain_between(const char* from, const char* to, ChainOptions options, NearestGap* gap)
{
    return find_station_chain(find_node(from), find_node(to), options, gap);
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
    NearestGap gap{};
    StationChain chain = chain_between("A", "B", {false, 0}, &gap);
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
    NearestGap gap{};
    EXPECT_EQ(names(chain_between("A", "B", {false, 0}, &gap)), (std::vector<std::string>{"A", "N", "B"}));
}

TEST(StationChain, RefusesAGapItMayNotCrossAndSaysWhereItIs)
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
        unsigned largest_gap;
    } cases[] = {
        {{false, 0}, {}, 0},
        {{true, 98}, {}, 0},
        {{true, 99}, {"A", "M", "B"}, 99},
        {{true, 500}, {"A", "M", "B"}, 99},  // the smallest largest gap, not the shortest chain
    };
    for (const Case& c : cases) {
        NearestGap gap{};
        StationChain chain = chain_between("A", "B", c.options, &gap);
        EXPECT_EQ(names(chain), c.chain) << c.options.max_gap;
        if (chain.nodes.empty()) {
            ASSERT_TRUE(gap.found);
            EXPECT_EQ(node_at(gap.from).name, std::string("A"));
            EXPECT_EQ(node_at(gap.to).name, std::string("M"));
            EXPECT_EQ(gap.amount, 99u);
            EXPECT_EQ(gap.reachable, 1);
        } else {
            EXPECT_TRUE(chain.has_gap);
            EXPECT_EQ(chain.largest_gap, c.largest_gap);
        }
    }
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

} // namespace
