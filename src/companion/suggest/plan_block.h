#pragma once
// Putting the ROUTE block of one pair into a plan, for kesp-db suggest
// --into: the pair's block is replaced, or the new one appended. A pair's
// block runs from its ROUTE line (the pair in either order, as kesp files
// both ways) to its last leg or node line before the next ROUTE or REPORT
// line: the comments and blank lines after that belong to what follows, and
// keep their bytes, as every line outside the block does. When the plan
// holds the pair more than once, the last block is replaced: the one whose
// route kesp keeps. The new block takes the line end of the plan's first
// line, and ends the plan without one where the old block did.

#include <cstdint>
#include <string>
#include <vector>

struct PlacedBlock {
    std::string plan;         // the plan with the block in place
    std::uint64_t line;       // where the block now starts, from 1
    std::uint64_t last_line;  // replaced: the old block's last line
    bool replaced;            // false: appended
    int held;                 // ROUTE blocks of the pair the plan held
    std::string refused;      // why the plan cannot take it, or "": then nothing else is set
    std::string remedy;       // when refused: what to do about it
};

// `plan` with the block of `lines` (no line ends) for primary airports
// `origin` and `destination` in place. Refused where kesp would read the
// plan otherwise than line by line: after a Ctrl-Z byte it reads nothing,
// and a line read in pieces may hold a ROUTE line of its own.
PlacedBlock place_route_block(const std::string& plan, int origin, int destination,
                              const std::vector<std::string>& lines);
