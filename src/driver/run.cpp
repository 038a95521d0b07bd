/*
 * Takes one run from its arguments to its exit status. run_kesp() opens a run scope around
 * kesp_main(), which starts up, files the plan's blocks, rewrites the routes when file_blocks()
 * answers true, and checks standard output last. Report mode branches off inside start_up() and
 * leaves through end_run(), so it never reaches the filing steps.
 */
#include "driver/run.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "database/data_file_names.h"
#include "database/interrupted_replacement.h"
#include "database/node_database.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "diagnostics/run_scope.h"
#include "driver/fatal.h"
#include "kesp_version.h"
#include "plan/plan_filing.h"
#include "plan/plan_reader.h"
#include "plan/tokens.h"
#include "plan/vor_range.h"
#include "platform/platform.h"
#include "output/process_output.h"
#include "report/clearance_report.h"

namespace {

bool is_report_keyword(const char* argument)
{
    return upper_cased(argument) == "REPORT";
}

// A REPORT line of the plan: its route printed where the line stands.
void print_reported_pair(const char* pair)
{
    report_pair(pair, false);
}

} // namespace

int finish_output(bool routes_rewritten)
{
    // A report that could not be written is not a success.
    flush_output();
    if (standard_output_failed()) {
        // The user must not believe that nothing was filed.
        put_text(Stream::err, routes_rewritten ? "kesp: error writing standard output (ROUTES.BIN was rewritten)\n"
                                               : "kesp: error writing standard output\n");
        return 1;
    }
    return 0;
}

void start_up(int argc, char** argv)
{
    // The program's own form of the version: 1.0.0 is "1.00".
    print_text(Stream::err, "kesp %d.%d%d by Quillmere - Orvex flight plan editor\n", kesp_version_major,
               kesp_version_minor, kesp_version_patch);
    if (argc < 2)
        usage();
    // Before anything is read: a pair of data files is never read half replaced.
    finish_interrupted_replacement("kesp", "", "", false);
    if (is_report_keyword(argv[1])) {
        // No lock is taken on this path; report_mode() does not return, so the loads further down
        // are not repeated.
        load_nodes("");
        load_routes("");
        report_mode(argc, argv);
    }
    load_nodes("");
    // Locked before the routes are read, so that write_routes() builds on what no other kesp run
    // has changed since.
    lock_routes("kesp", "");
    load_routes("");
    if (!open_plan(argv[1]))
        fatal(FindingKind::plan_cannot_open, format_message("can't open flight plan file %s", argv[1]), 0);
}

void report_mode(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        std::string pair = argv[i];
        // Pairs are handled one at a time: in REPORT AAA-BBB CCC the first is reported before CCC
        // ends the run with 255.
        if (pair.find('-') == std::string::npos)
            usage();
        pair = upper_cased(pair);
        report_pair(pair.c_str(), true);
    }
    end_run(finish_output(false));
}

int kesp_main(int argc, char** argv)
{
    start_up(argc, argv);
    FilingHooks hooks = {};
    hooks.report = print_reported_pair;
    hooks.check_range = true;
    hooks.store = true;
    bool filed = file_blocks(hooks);
    if (filed)
        write_routes();
    return finish_output(filed);
}

void reset_run_state()
{
    reset_output();
    release_temporary();
    forget_folder_listing();
    close_plan();
}

int run_kesp(const std::vector<std::string>& args, const Platform& table)
{
    std::vector<std::string> words = {"kesp"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into `words`, which must not change until the run ends.
    for (std::string& word : words)
        argv.push_back(&word[0]);
    // Not counted in argc: one argument gives argc 2 and three pointers.
    argv.push_back(nullptr);
    // A normal return goes through end_run() too, so the lock is given up either way.
    return run_scoped(table, kesp_finding_sink(), reset_run_state,
                      [&] { end_run(kesp_main(static_cast<int>(words.size()), argv.data())); });
}
