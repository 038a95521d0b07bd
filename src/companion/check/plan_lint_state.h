#pragma once
// What lint keeps while it reads a plan, for the files of plan_lint: the
// block's findings so far and what waits in them for the rest of the block.

#include <cstddef>
#include <string>
#include <vector>

#include "companion/check/plan_lint.h"
#include "database/primary_airports.h"
#include "diagnostics/finding.h"

// An unknown node waits for its closest names until the nodes after it are
// read: they are ranked by its neighbours on both sides.
struct UnknownNode {
    std::size_t finding;  // its index in the block's findings
    int position;         // how many nodes of the block were filed before it
};

// A node line kesp's parser dropped after an error on it, with its node
// (-1 when its name is not known, or is a leg's DIRECT, which ends the
// stretches before it). Kesp checks range only in a block without errors;
// lint checks the stretches between the known nodes of any block, so that
// none shows only once the rest is mended.
struct DroppedLine {
    PlanSpan span;  // its first word
    int node;
    bool leg;  // a DIRECT read as a node: the legs after it are another route's
};

struct PlanLint {
    // The findings of the block so far: the first kept_count of *kept. Its
    // records are reused from block to block, with the room of their texts.
    std::vector<Finding>* kept = nullptr;
    std::size_t kept_count = 0;
    int errors_in_block = 0;
    bool reading_failed = false;  // the plan's file failed: nothing after it is read
    // The block's first leg line is a misspelt keyword: lint reads it as the leg
    // it was meant to be, so that its node lines are checked too.
    bool misspelt_leg_follows = false;
    // The findings of the block (by index) of a DIRECT read as a node, which may
    // start a block whose ROUTE line is missing: settled once its legs are read.
    std::vector<std::size_t> route_line_candidates;
    // Legs where a ROUTE line was wanted: read on as a block with no pair.
    bool legs_without_route = false;
    std::vector<UnknownNode> unknown_nodes;
    std::vector<DroppedLine> dropped_lines;
    ChainFixLines chain_fix_lines = every_chain_fix;
    void (*emit_finding)(const Finding&, void*) = nullptr;
    void* emit_context = nullptr;
    // Which pairs were filed, either way round.
    bool filed[primary_airport_count][primary_airport_count] = {};
};

extern PlanLint plan_lint;

// Whether `finding` is of the kind `code`.
bool is_code(const Finding& finding, FindingKind kind);

// The first word of the line kesp read last (given back or not), and its place.
std::string first_word(PlanSpan* span);

// Where kesp's message points away from the mistake, or a repair is near,
// lint says so beside it (likely_causes.cpp).
void name_likely_cause(Finding& finding);

// The closest names of the block's unknown nodes, from the nodes read so far.
void settle_unknown_nodes(bool legs_read);

// A leg keyword where a ROUTE line was wanted, or read as a node: the ROUTE
// line for the user to complete, inserted above it.
void suggest_route_line(Finding& finding);
