#pragma once
// kesp-db lint's reading of a plan, for lint itself and the language server:
// every finding kesp's own code makes on the plan (its reader, parser, node
// lookup, range rule and store, in memory), going on after each error, and
// lint's own warnings, each with its place and fixes. NODES.BIN and
// ROUTES.BIN must be loaded; nothing is written.

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/finding.h"

// The physical lines (from 1) whose stretches out of range get their chain
// fixes: a chain search costs far more than the lint of its block, so an
// editor asks for them only where it offers code actions.
struct ChainFixLines {
    std::uint64_t first;
    std::uint64_t last;
};
constexpr ChainFixLines every_chain_fix = {1, UINT64_MAX};
constexpr ChainFixLines no_chain_fix = {1, 0};

// The findings of the plan text `bytes`, in plan order.
std::vector<Finding> lint_plan_text(const std::string& bytes, ChainFixLines chains = every_chain_fix);

// Hands each finding of the plan that kesp's plan reader has been started on
// to `emit`, in plan order. They go block by block, so that lint holds no
// more than one block's findings, whatever the length of the plan.
// Without `with_fixes` only errors carry their fixes (the closest names, a
// keyword), which cost little beside the search that finds them.
void lint_started_plan(void (*emit)(const Finding& finding, void* context), void* context, bool with_fixes,
                       ChainFixLines chains = every_chain_fix);
