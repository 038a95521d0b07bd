#pragma once
// The resets of the parts' state for a run, each defined beside its state,
// for reset_companion_run_state(): the command line reaches the parts only
// through the shared headers.

// check/plan_lint.cpp: no plan being linted.
void reset_plan_lint();

// suggest/station_chain.cpp: no graph of stretches kept.
void reset_station_chains();
