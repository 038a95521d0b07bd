#pragma once
// kesp-db lint's reading of a plan, for lint itself and the language server:
// every finding kesp's own code makes on the plan (its reader, parser, node
// lookup, range rule and store, in memory), going on after each error, and
// lint's own warnings, each with its place and fixes. NODES.BIN and
// ROUTES.BIN must be loaded; nothing is written.

#include <string>
#include <vector>

#include "platform/finding.h"

// The findings of the plan text `bytes`, in plan order.
std::vector<Finding> lint_plan_text(const std::string& bytes);

// Hands each finding of the plan that kesp's plan reader has been started on
// to `emit`, in plan order. They go block by block, so that lint holds no
// more than one block's findings, whatever the length of the plan.
// Without `with_fixes` the findings carry no fixes.
void lint_started_plan(void (*emit)(const Finding& finding, void* context), void* context, bool with_fixes);
