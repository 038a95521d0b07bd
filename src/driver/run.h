#pragma once
// The program: banner, start-up, and the two modes.
//   kesp filename               compile a flight plan file into ROUTES.BIN
//   kesp REPORT ID-ID {ID-ID}   print the stored routes of pairs of airports

#include <string>
#include <vector>

struct Platform;

// Runs kesp on `table` with `args`, the words after the program's name, and
// ends the run with its status through table's exit_process. Where that
// throws RunEnded (a test, a browser) the status is returned instead, and the
// platform in use is put back. Every run starts afresh: two runs in one
// process do what two processes would.
int run_kesp(const std::vector<std::string>& args, const Platform& table);

// kesp's reset, for run_scoped(): each module of kesp's core puts its own
// state as a new process has it (the output, the interrupt guard, the
// folder's listing, the plan). The node database and the routes are not
// here: every run that reads them loads them whole. kesp-db's reset calls
// this one and adds its own modules'.
void reset_run_state();

// The run itself: the status of a normal end. Errors end the run through
// end_run() instead of returning.
int kesp_main(int argc, char** argv);

// Everything from the banner to the opened plan file; report mode ends inside.
void start_up(int argc, char** argv);

// Prints the route of every ID-ID argument after REPORT, then ends the run.
[[noreturn]] void report_mode(int argc, char** argv);

// 0 when standard output was written; else a message (saying that ROUTES.BIN
// was rewritten, when it was) and 1.
int finish_output(bool routes_rewritten);
