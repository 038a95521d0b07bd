#pragma once
// The chain of nodes that kesp-db suggest proposes between two nodes: every
// node between the ends a station with a range, every two consecutive nodes
// within radio range of each other by kesp's own rule, and shortest in total
// distance; ties go to fewer nodes, then to lower node indexes. With gaps
// allowed, and only when no chain stays in range, stretches out of range by
// at most the allowed amount may be used: the chain whose largest gap is
// smallest, then the shortest.

#include <vector>

struct ChainOptions {
    bool allow_gaps;
    unsigned max_gap;  // nm, as kesp's "appx N nm"
    bool smallest_gap_wanted = true;  // false: smallest_gap is not searched for when there is no chain
};

struct StationChain {
    std::vector<int> nodes;  // node indexes, first to last; empty when there is none
    double distance;         // nm
    bool has_gap;
    unsigned largest_gap;    // nm, when has_gap
    // When there is none: the smallest max_gap that gives a chain. Every two
    // nodes are some nm apart, so with a gap as large as that there always is one.
    unsigned smallest_gap;
};

// The chain from node `from` to node `to` over the node database.
StationChain find_station_chain(int from, int to, const ChainOptions& options);
