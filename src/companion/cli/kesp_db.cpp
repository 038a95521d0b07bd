// kesp-db: see, check, repair and start a route database, and lint a plan.
#include "companion/cli/kesp_db.h"

#include <algorithm>
#include <cstring>

#include "companion/cli/command_options.h"
#include "companion/cli/plan_input.h"
#include "companion/cli/command_table.h"
#include "companion/companion.h"
#include "companion/run_resets.h"
#include "database/interrupted_replacement.h"
#include "diagnostics/run_scope.h"
#include "driver/run.h"
#include "kesp_version.h"
#include "platform/platform.h"
#include "output/process_output.h"

namespace {

void print_help()
{
    put_text(Stream::out,
             "usage: kesp-db [-C DIR] COMMAND [ARGUMENTS]\n"
             "\n"
             "Works on NODES.BIN and ROUTES.BIN in the current folder, or in DIR.\n"
             "\n"
             "Commands:\n");
    for (const Command* command : kesp_db_commands())
        print_text(Stream::out, "  %-10s %s\n", command->name, command->summary);
    put_text(Stream::out,
             "\n"
             "Options:\n"
             "  -C DIR      work in folder DIR\n"
             "  --help      show this help; kesp-db COMMAND --help shows a command's\n"
             "  --version   show the version\n"
             "\n"
             "Status: 0 done, 1 problems found or refused, 2 a usage error or a file\n"
             "that cannot be read or written.\n");
}

// The command named `name`, or a usage error that names the closest one.
const Command& named_command(const std::string& name)
{
    int found = find_command(name);
    if (found >= 0)
        return *kesp_db_commands()[static_cast<std::size_t>(found)];
    std::vector<std::string> names;
    for (const Command* command : kesp_db_commands())
        names.push_back(command->name);
    std::string close = closest_name(name, names);
    usage_error("", "unknown command " + name + (close.empty() ? "" : "; did you mean " + close + "?"));
}

int help_command(const Words& words)
{
    CommandLine line = command_line(help_entry, words);
    if (line.operands.size() > 1)
        usage_error("help", "unexpected argument " + line.operands[1]);
    if (line.operands.empty())
        print_help();
    else
        put_text(Stream::out, named_command(line.operands[0]).usage);
    return 0;
}

// Whether `command`, given `rest`, replaces the work folder's data files (file,
// unless a dry run).
bool replaces_data_files(const Command& command, const Words& rest)
{
    if (command.data_files == DataFiles::replaced_unless_dry_run)
        return std::find(rest.begin(), rest.end(), "--dry-run") == rest.end();
    return command.data_files == DataFiles::replaced;
}

int run_command_line(const Words& args)
{
    CommandLine line;
    std::string problem = read_command_line(args, kesp_db_options, true, &line);
    if (!problem.empty())
        usage_error("", problem);
    if (line.help) {
        print_help();
        return 0;
    }
    for (const GivenOption& option : line.options) {
        if (option.id == version_option) {
            print_text(Stream::out, "kesp-db %s\n", kesp_version);
            return 0;
        }
        // Each -C is taken in the folder of the one before, as cd would take it.
        std::string folder = work_path(option.value);
        int folder_error = platform.folder_problem(folder.c_str());
        if (folder_error != 0)
            companion_fail(2, "can't change to folder %s: %s", option.value.c_str(), std::strerror(folder_error));
        set_work_folder(folder);
    }
    if (line.operands.empty())
        usage_error("", "no command given");
    const Command& command = named_command(line.operands[0]);
    Words rest(line.operands.begin() + 1, line.operands.end());
    if (asks_for_help(rest)) {
        put_text(Stream::out, command.usage);
        return 0;
    }
    if (command.data_files != DataFiles::own &&
        finish_interrupted_replacement("kesp-db", work_folder(), current_folder(), false) &&
        replaces_data_files(command, rest))
        return not_run_after_finishing(command.name);
    return command.run(rest);
}

// The end of the process the run was given, called once the status is settled.
void (*given_exit)(int status) = nullptr;

// Every end of a run comes here, a command's own status or an early end
// alike: when standard output could not be written the status is 2, as for
// any file that cannot be written, so that a script never takes a lost
// report for "the databases differ" or "errors found". The files that were
// rewritten all the same are said.
void exit_after_output(int status)
{
    flush_output();
    if (standard_output_failed()) {
        std::string written;
        for (const std::string& label : written_files())
            written += (written.empty() ? "" : " and ") + label;
        if (written.empty())
            put_text(Stream::err, "kesp-db: error writing standard output\n");
        else
            print_text(Stream::err, "kesp-db: error writing standard output (%s %s rewritten)\n",
                       written.c_str(), written_files().size() == 1 ? "was" : "were");
        flush_output();
        status = 2;
    }
    given_exit(status);
}

} // namespace

void reset_companion_run_state()
{
    reset_run_state();
    reset_companion_state();
    reset_plan_input();
    reset_plan_lint();
    reset_station_chains();
}
const Command help_entry = {
    "help",
    "show the help of kesp-db, or of one command",
    "usage: kesp-db help [COMMAND]\n"
    "\n"
    "Shows what kesp-db --help shows, or with COMMAND what kesp-db COMMAND --help\n"
    "shows.\n",
    help_command,
    ValueKind::command,
    false,
    {},
    nullptr,
    DataFiles::own,
};

int run_companion(const std::vector<std::string>& args, const Platform& table)
{
    // The end of the process the run was given is called by exit_after_output.
    void (*saved_exit)(int) = given_exit;
    given_exit = table.exit_process;
    Platform run_table = table;
    run_table.exit_process = exit_after_output;
    int status = run_scoped(run_table, kesp_db_finding_sink(), reset_companion_run_state,
                            [&] { end_run(run_command_line(args)); });
    given_exit = saved_exit;
    return status;
}
