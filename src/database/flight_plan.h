#pragma once
// One route as kesp files it: the plan parser fills it from a ROUTE block
// (refilled for each block of a plan file), and route_record encodes it.

#include <cstdint>

#include "diagnostics/finding.h"

constexpr int max_plan_legs = 20;
constexpr int max_plan_nodes = 100;

struct PlanLeg {
    char name[7];    // 1 to 6 characters; "DIRECT" for a direct leg
    int node_count;  // at least 1 once parsed
    PlanSpan span;   // its DIRECT or AIRWAY line
};

struct PlanNode {
    int node_index;   // into the node database
    int half_radial;  // radial in whole degrees / 2, rounded down (0 to 179)
    PlanSpan span;    // its name in the plan
};

struct FlightPlan {
    char origin_id[4];  // as read, 1 to 3 characters
    int origin;         // airport index
    char destination_id[4];
    int destination;
    int leg_count;
    PlanLeg legs[max_plan_legs];
    int node_count;     // over all legs; leg 1 owns the first legs[0].node_count
    PlanNode nodes[max_plan_nodes];
    PlanSpan route_span;         // the pair on its ROUTE line
    std::uint64_t route_line;    // kesp's number of its ROUTE line
};

extern FlightPlan flight_plan;
