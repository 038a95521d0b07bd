/*
 * Builds route records from small readable plans and compares them byte for byte, then measures
 * them with walk_record. A test fills the global flight_plan through set_plan, built() encodes it
 * into the global record_buffer and record_length, and the walk reads that buffer back. The node
 * table must be loaded before a plan is set, since plans hold node indexes rather than names.
 */
#include "database/route_record.h"

#include <cstring>
#include <gtest/gtest.h>

#include "database/flight_plan.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "support/fixtures.h"

namespace {

struct Leg {
    const char* name;
    std::vector<std::pair<const char*, int>> nodes;  // node name, radial in degrees
};

// Fills the flight plan from a readable table, nodes looked up by name.
void set_plan(const char* from, const char* to, const std::vector<Leg>& legs)
{
    std::strcpy(flight_plan.origin_id, from);
    std::strcpy(flight_plan.destination_id, to);
    flight_plan.origin = find_primary(from);
    flight_plan.destination = find_primary(to);
    flight_plan.leg_count = 0;
    flight_plan.node_count = 0;
    for (const Leg& leg : legs) {
        PlanLeg& plan_leg = flight_plan.legs[flight_plan.leg_count++];
        std::strcpy(plan_leg.name, leg.name);
        plan_leg.node_count = static_cast<int>(leg.nodes.size());
        // Radials are stored halved to fit one byte, and the integer division drops the odd
        // degree: 103 becomes 51 (0x33) and 359 becomes 179 (0xB3).
        for (const auto& node : leg.nodes)
            flight_plan.nodes[flight_plan.node_count++] = {find_node(node.first), node.second / 2, {}};
    }
}

std::string built()
{
    build_record();
    return std::string(reinterpret_cast<const char*>(record_buffer), static_cast<std::size_t>(record_length));
}

class RouteRecord : public testing::Test {
protected:
    void SetUp() override
    {
        // The names are in byte order because find_node searches by halving; an unsorted row could
        // be missed and put -1 into the plan.
        set_node_database(nodes_bin({{"A", 0, 0, 0}, {"ABCDE", 0, 0, 0}, {"ABQ", 0, 0, 0}, {"TCC", 0, 0, 0}}));
    }
};

TEST_F(RouteRecord, EncodesTheExampleRoute)
{
    set_plan("ABQ", "ATL", {{"V12", {{"ABQ", 90}, {"TCC", 103}}}});
    EXPECT_EQ(hex(built()), "41 42 51 41 54 4C 01 56 31 32 00 02 41 42 51 00 00 2D 54 43 43 00 00 33");
}

TEST_F(RouteRecord, PadsNamesAndHalvesRadials)
{
    set_plan("ATL", "ABQ", {{"DIRECT", {{"A", 91}, {"ABCDE", 359}}}});
    EXPECT_EQ(hex(built()), "41 54 4C 41 42 51 01 44 49 52 45 43 54 00 02 "
                            "41 00 00 00 00 2D 41 42 43 44 45 B3");
}

TEST_F(RouteRecord, WalkMeasuresWhatWasBuiltAndNothingBeyondTheData)
{
    set_plan("ABQ", "ATL", {{"DIRECT", {{"ABQ", 0}}}, {"V12", {{"TCC", 10}, {"A", 20}}}});
    std::string record = built();
    EXPECT_EQ(walk_record(record_buffer, record.size()), record_length);
    // The second argument is only a limit: bytes after the record do not change its length.
    EXPECT_EQ(walk_record(record_buffer, record.size() + 50), record_length);
    // Cut anywhere inside, the record runs past the data.
    for (std::size_t available = 0; available < record.size(); ++available)
        EXPECT_EQ(walk_record(record_buffer, available), -1) << available;
}

TEST_F(RouteRecord, LargestRecordIs767Bytes)
{
    // The size adds up as 6 bytes of ids, 1 leg count, 20 legs of 8 bytes (AIRWAY, its NUL and a
    // node count) and 100 nodes of 6 bytes: 7 + 160 + 600 = 767.
    std::vector<Leg> legs(20, Leg{"AIRWAY", {}});
    for (int node = 0; node < 100; ++node)
        legs[static_cast<std::size_t>(node % 20)].nodes.push_back({"ABQ", 90});
    set_plan("ABQ", "ATL", legs);
    EXPECT_EQ(built().size(), 767u);
    EXPECT_EQ(walk_record(record_buffer, 767), 767);
}

TEST(WalkRecord, RejectsUnterminatedLegNameAndOverlongCounts)
{
    // Lengths are given explicitly because the records contain NULs. In the last case the first
    // leg is complete with zero nodes, so the walk fails only when it looks for the second of 255
    // legs at the end of the data.
    struct Case {
        const char* why;
        std::string record;
        long length;
    } cases[] = {
        {"no legs", std::string("ABQATL\0", 7), 7},
        {"leg name without NUL", std::string("ABQATL\1V12", 10), -1},
        {"node count missing", std::string("ABQATL\1V12\0", 11), -1},
        {"node entries cut", std::string("ABQATL\1V12\0\2ABQ\0\0\x2D", 18), -1},
        {"zero nodes", std::string("ABQATL\1V12\0\0", 12), 12},
        {"255 legs, data ends", std::string("ABQATL\xFF" "D\0\0", 10), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walk_record(reinterpret_cast<const unsigned char*>(c.record.data()), c.record.size()),
                  c.length)
            << c.why;
}

} // namespace
