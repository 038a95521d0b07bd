#pragma once
// The repair lint offers for stretches out of radio range: within one leg,
// each run of consecutive stretches out of range, from its first node to its
// last, is bridged by the in-range chain that kesp-db suggest would give
// between those two nodes. The two end nodes keep their lines; only the node
// lines between them go, and the chain's inner nodes come in after the first.
// Leg headers, other legs, comments, blank lines and REPORT lines keep their
// bytes. Never a safe fix: it changes the route that is filed.

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/finding.h"

// One run of stretches out of range, in the block last parsed (flight_plan).
struct ChainRepair {
    int first_node;  // plan node where the run starts
    int last_node;   // plan node where it ends; every stretch between is out of range
    Fix fix;
};

// The runs of the block in flight_plan that have an in-range chain between
// two different end nodes, with the fix; `line_ending` ends each new line.
// A run whose lines to go include one of `lines_in_pieces` (a line kesp
// reads as more than one) has none: that line holds more than its node.
// The node database must be loaded; kesp's range rule decides.
std::vector<ChainRepair> chain_repairs(const std::string& line_ending,
                                       const std::vector<std::uint64_t>& lines_in_pieces);

// Chains are searched once a pair of end nodes until this is called; a lint
// run calls it first, since the node database may have changed.
void forget_chain_repairs();
