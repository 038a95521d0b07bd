#pragma once
// A three-way merge of two changed copies of one ROUTES.BIN, pair by pair:
// what each side changed against the base is taken; a pair both changed
// otherwise, or damaged on either side, is a conflict, for which the result
// holds ours and the markers text both routes as plan text.
//
// The markers text is a plan: comment lines, then for each conflict
//   <<<<<<< ours PAIR
//   (ours's route as dump prints it, or a comment where it has none)
//   =======
//   (theirs's)
//   >>>>>>> theirs PAIR
// so that keeping one side of each and filing the plan resolves them.

#include <string>
#include <vector>

struct RouteMerge {
    std::string bytes;  // the merged ROUTES.BIN, by routes_file_bytes; "" when it would not fit
    std::vector<std::string> conflicts;  // their pairs, "ABQ-ATL", in airport-table order
    std::string markers;                 // "" without conflicts
    int from_ours = 0;                   // pairs changed on one side only, taken from it
    int from_theirs = 0;
    int alike = 0;                       // changed alike on both
    std::vector<std::string> node_names;  // of every node the merged routes name
};

// The merge of `ours` and `theirs`, each ROUTES.BIN bytes (at least the
// index), against `base`. Loads each into the route store in turn.
RouteMerge merge_routes(const std::string& base, const std::string& ours, const std::string& theirs);

// A pair's routes as merge compares them: what each of its two index entries
// holds (no route, damaged, or the record's bytes), of the loaded store.
std::string pair_content(int a, int b);
