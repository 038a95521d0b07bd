#pragma once
// Routes that stay in radio range, as the tests' plans are made of them.

#include <cstddef>
#include <vector>

// A route in range from airport to airport, as kesp-db suggest gives it, of
// at least `least_nodes` nodes, each filed back by its own name; empty when
// there is none. Reads the node database in use.
std::vector<int> route_in_range(int origin, int destination, std::size_t least_nodes);
