/*
 * Checks the warning for consecutive nodes that lie further apart than their two ranges reach
 * together. Small builders make node records and load them into the global node database and
 * flight plan, which check_vor_range() reads; its warnings are buffered, so they must be flushed
 * before the captured stderr is taken. The tests go from the distance alone, through worked cases
 * and a plan long enough to overflow the output buffer, to a random comparison of out_of_range()
 * with a plain square-root version.
 */
#include "plan/vor_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "database/flight_plan.h"
#include "output/process_output.h"
#include "support/fixtures.h"

namespace {

// Builds a record with the given name, coordinates and range, and zero in the other fields.
// snprintf cuts a name that is too long for the field and still ends it with a NUL.
NodeRecord node(const char* name, std::uint16_t a, std::uint16_t b, std::uint8_t range)
{
    NodeRecord record = {};
    std::snprintf(record.name, sizeof record.name, "%s", name);
    record.coord_a = a;
    record.coord_b = b;
    record.range_nm = range;
    return record;
}

// A database of `nodes` and a plan through them in order.
void plan_through(const std::vector<NodeRecord>& nodes)
{
    // Both counts restart at zero, so entries of an earlier plan are overwritten or lie beyond the
    // count.
    node_database.count = 0;
    flight_plan.node_count = 0;
    for (const NodeRecord& record : nodes) {
        // Node indexes start at 1: the count is raised before the record is stored, and the plan
        // entry then uses the new count as its index. Slot 0 is left alone.
        node_database.nodes[++node_database.count] = record;
        flight_plan.nodes[flight_plan.node_count++] = {node_database.count, 0, {}};
    }
}

// Runs the check over a plan through `nodes` in order; returns the warnings.
std::string warnings_for(const std::vector<NodeRecord>& nodes)
{
    // The plan is loaded before the capture starts, and the flush comes before the capture ends;
    // without it, warnings still in the buffer would be missing from the result.
    plan_through(nodes);
    testing::internal::CaptureStderr();
    check_vor_range();
    flush_output();
    return testing::internal::GetCapturedStderr();
}

// Offsets of 300 and 400 make a 3-4-5 triangle, so the distance is exactly 500 units, or about
// 69.97 nm.
TEST(VorRange, MeasuresWithTheDistanceFactor)
{
    EXPECT_DOUBLE_EQ(node_distance(node("A", 0, 0, 0), node("B", 300, 400, 0)), 500 * 0.13994666666666666);
    // Differences wrap to signed 16 bits: 65535 and 1 are 2 units apart.
    EXPECT_DOUBLE_EQ(node_distance(node("A", 65535, 0, 0), node("B", 1, 0, 0)), 2 * 0.13994666666666666);
    // The largest difference, 0x8000, becomes -32768 as a signed value; squaring drops the sign,
    // so the distance is still 32768 units.
    EXPECT_DOUBLE_EQ(node_distance(node("A", 0, 0x8000, 0), node("B", 0, 0, 0)), 32768 * 0.13994666666666666);
}

// The amount is the whole miles of the distance less both ranges. 69.97 nm against 30 + 20 gives
// 69 - 50 = 19. 361 units are 50.52 nm, beyond 50, so a warning comes although the amount is 50 -
// 50 = 0. 100 units are 13.99 nm, just inside a sum of 14, so none comes.
TEST(VorRange, WarnsWhenConsecutiveNodesAreOutOfRange)
{
    struct Case {
        const char* why;
        std::vector<NodeRecord> nodes;
        const char* warnings;
    } cases[] = {
        {"69.97 nm within 100", {node("A", 0, 0, 100), node("B", 300, 400, 50)}, ""},
        {"69.97 nm against 50",
         {node("A", 0, 0, 30), node("B", 300, 400, 20)},
         "kesp warning: out of VOR range between A and B for appx 19 nm\n"},
        // 50.5 nm: 50.5 / factor = 360.857 units.
        {"truncated before subtracting",
         {node("A", 0, 0, 25), node("B", 361, 0, 25)},
         "kesp warning: out of VOR range between A and B for appx 0 nm\n"},
        {"sum just above the distance", {node("A", 0, 0, 14), node("B", 100, 0, 0)}, ""},
        {"no range on either side is never checked", {node("A", 0, 0, 0), node("B", 30000, 0, 0)}, ""},
        {"one range is enough to check",
         {node("A", 0, 0, 0), node("B", 1000, 0, 1)},
         "kesp warning: out of VOR range between A and B for appx 138 nm\n"},
        {"names of five characters, the longest",
         {node("ABCDE", 0, 0, 1), node("VWXYZ", 0, 100, 1)},
         "kesp warning: out of VOR range between ABCDE and VWXYZ for appx 11 nm\n"},
        {"single node", {node("A", 0, 0, 1)}, ""},
        {"same place twice", {node("A", 5, 5, 1), node("A", 5, 5, 1)}, ""},
        {"every consecutive pair",
         {node("A", 0, 0, 1), node("B", 0, 100, 1), node("C", 0, 200, 1)},
         "kesp warning: out of VOR range between A and B for appx 11 nm\n"
         "kesp warning: out of VOR range between B and C for appx 11 nm\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(warnings_for(c.nodes), c.warnings) << c.why;
}

// A long plan's warnings fill the output buffer many times over: each line
// must come out whole and in order, the ones that meet a full buffer too.
TEST(VorRange, WarningsOfALongPlanComeOutWholeAcrossOutputBuffers)
{
    const char* names[] = {"A", "BC", "DEF", "GHIJ", "KLMNO"};  // lines of every length
    std::vector<NodeRecord> nodes;
    std::string expected;
    // The step from node k - 1 to node k is 2k + 99 units, so the stretches grow from 101 to 297
    // units, about 14 to 41 nm. With a range sum of 2 each one gives a warning, and the growing
    // amounts make lines that are lost or swapped visible.
    for (int k = 0; k < max_plan_nodes; ++k) {
        nodes.push_back(node(names[k % 5], 0, static_cast<std::uint16_t>(k * (100 + k)), 1));
        if (k == 0)
            continue;
        unsigned amount = 0;
        // The expected amount comes from out_of_range() itself, so this test is about the output
        // and leaves the arithmetic to the others.
        ASSERT_TRUE(out_of_range(nodes[k - 1], nodes[k], &amount));
        char line[128];
        std::snprintf(line, sizeof line, "kesp warning: out of VOR range between %s and %s for appx %u nm\n",
                      nodes[k - 1].name, nodes[k].name, amount);
        expected += line;
    }
    // The same plan is checked 40 times, with 99 warnings a run, and flushed once at the end, so
    // earlier output has to leave whenever the buffer fills.
    plan_through(nodes);
    testing::internal::CaptureStderr();
    const int runs = 40;  // about 240 KB, nearly four buffers
    for (int run = 0; run < runs; ++run)
        check_vor_range();
    flush_output();
    std::string written = testing::internal::GetCapturedStderr();
    std::string all;
    for (int run = 0; run < runs; ++run)
        all += expected;
    // The sizes are compared first, so lost or doubled text shows as two numbers. The full
    // comparison then yields only true or false and does not print both long texts.
    ASSERT_EQ(written.size(), all.size());
    EXPECT_TRUE(written == all);
}

// The rule as written plainly: the root of every stretch. The quick test on
// squares must answer the same everywhere, above all right at the edge.
TEST(VorRange, AgreesWithThePlainRuleEverywhere)
{
    // The fixed seed gives the same sequence on each run, so a failing trial number can be
    // reproduced.
    std::mt19937 random(34);
    // The reference rule. It sets the amount only when it returns true, and a pair with no range
    // on either side counts as within range whatever the distance.
    auto plain = [](const NodeRecord& a, const NodeRecord& b, unsigned* amount) {
        int sum = a.range_nm + b.range_nm;
        if (sum == 0)
            return false;
        // The cast to 16 bits wraps the difference and the signed cast takes the short way round:
        // 65535 - 1 is 65534, which becomes -2.
        double d1 = static_cast<std::int16_t>(static_cast<std::uint16_t>(a.coord_a - b.coord_a));
        double d2 = static_cast<std::int16_t>(static_cast<std::uint16_t>(a.coord_b - b.coord_b));
        double distance = std::sqrt(d1 * d1 + d2 * d2) * nm_per_map_unit;
        // A distance equal to the sum is still in range; only a greater one warns.
        if (!(sum < distance))
            return false;
        *amount = static_cast<std::uint16_t>(static_cast<long>(distance) - sum);
        return true;
    };
    for (int trial = 0; trial < 200000; ++trial) {
        NodeRecord a = {}, b = {};
        a.range_nm = static_cast<unsigned char>(random() % 256);
        b.range_nm = static_cast<unsigned char>(random() % 256);
        a.coord_a = static_cast<std::uint16_t>(random());
        a.coord_b = static_cast<std::uint16_t>(random());
        // Half the stretches placed right at the edge of the two ranges.
        double angle = (random() % 3600) / 3600.0 * 6.283185307179586;
        // The distance in map units at which the ranges just meet, moved by -2 to +2 units. For a
        // sum of 100 nm that is about 714.6 units, so the trials fall on both sides of the edge.
        double reach = (a.range_nm + b.range_nm) / nm_per_map_unit + (random() % 5) - 2.0;
        bool at_edge = trial % 2 == 0;
        // The new coordinate may wrap past 16 bits, but the difference wraps back. The reach is at
        // most about 3646 units, far below 32768, so the intended distance is kept up to rounding.
        b.coord_a = static_cast<std::uint16_t>(at_edge ? a.coord_a + static_cast<int>(std::lround(reach * std::cos(angle)))
                                                       : random());
        b.coord_b = static_cast<std::uint16_t>(at_edge ? a.coord_b + static_cast<int>(std::lround(reach * std::sin(angle)))
                                                       : random());
        unsigned expected_amount = 0, amount = 0;
        bool expected = plain(a, b, &expected_amount);
        ASSERT_EQ(out_of_range(a, b, &amount), expected) << trial;
        // The amount is compared only for a warning, as the reference leaves it at 0 otherwise.
        if (expected) {
            ASSERT_EQ(amount, expected_amount) << trial;
        }
    }
}

} // namespace
