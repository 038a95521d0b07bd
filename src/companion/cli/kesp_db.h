#pragma once
// kesp-db as a function: its command line, commands and end, apart from main,
// so that tests and other front ends run it in their own process.

#include <string>
#include <vector>

struct Command;
struct Platform;

// Runs kesp-db on `table` with `args`, the words after the program's name,
// and ends the run with its status through table's exit_process. Where that
// throws RunEnded the status is returned instead, and the platform in use is
// put back. Every run starts afresh: two runs in one process do what two
// processes would.
int run_companion(const std::vector<std::string>& args, const Platform& table);

// kesp-db's reset, for run_scoped(): kesp's own (reset_run_state()), then
// that of kesp-db's modules that keep state from one command to the next
// (the work folder and the files written, the plan's count, lint's reading
// of a plan, suggest's graph of stretches; companion/run_resets.h). What
// the other modules above the command line keep, each sets where its
// command starts.
void reset_companion_run_state();

// kesp-db help, beside the --help it prints: its entry in kesp-db's table.
extern const Command help_entry;
