#pragma once
// Every pair of primary airports as kesp-db dump shows it, taken from the
// loaded route store into plain records, so that two databases can be
// compared after the second is loaded over the first.

#include <string>
#include <vector>

enum class PairState { no_route, damaged, unfileable, route };

struct PairView {
    int a;  // a < b, in airport-table order
    int b;
    PairState state;
    std::string text;    // what dump prints for the pair, its blank line first
    std::string record;  // the bytes of its record as stored; "" without a walkable one
    long place;          // the record's file offset, or -1
};

// The 325 pairs of the loaded route store, in airport-table order.
std::vector<PairView> stored_pairs();
