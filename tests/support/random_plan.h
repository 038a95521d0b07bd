#pragma once
// Random flight plans for property tests, made by the test's own generator
// from a node list: typos in names, odd and invalid radials, ignored words,
// lower case, out-of-range stretches (nodes far apart), legs with no ROUTE
// line of their own, comments, blank lines, and CR LF line ends.

#include <random>
#include <string>
#include <vector>

// The plan text for seed `seed`, with names from `node_names` (as kesp
// finds them) and airports from the primary airports.
std::string random_plan(std::mt19937& random, const std::vector<std::string>& node_names);
