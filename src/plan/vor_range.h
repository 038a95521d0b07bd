#pragma once
// Warns about consecutive nodes of a flight plan that lie farther apart than
// their two reception ranges together. Only warns; the route is filed anyway.

#include "database/node_database.h"

// 0.13994666666666666 nm per map unit, given by its bits. It differs slightly
// from the factor that converts ranges in NODES.BIN, and must.
constexpr double nm_per_map_unit = 0x1.1e9c5ba423ef8p-3;

// The distance between two nodes in nautical miles.
double node_distance(const NodeRecord& a, const NodeRecord& b);

// Whether consecutive nodes a and b leave a stretch out of both ranges; sets
// *amount to the nautical miles beyond reach as the warning gives them.
bool out_of_range(const NodeRecord& a, const NodeRecord& b, unsigned* amount);

// Checks every pair of consecutive nodes of flight_plan, across legs too.
void check_vor_range();
