// kesp-db: see, check, repair and start a route database, and lint a plan.
#include "companion/cli/kesp_db.h"

#include <algorithm>
#include <cstring>

#include "companion/cli/command_options.h"
#include "companion/cli/plan_input.h"
#include "companion/companion.h"
#include "companion/run_resets.h"
#include "database/interrupted_replacement.h"
#include "driver/run.h"
#include "kesp_version.h"
#include "platform/platform.h"
#include "platform/process_output.h"

namespace {

int help_command(const Words& words);

const Command commands[] = {
    {"nodes", "list the nodes of NODES.BIN",
     "usage: kesp-db nodes [NAME-PREFIX] [--near NAME [--within NM]] [--csv | --json]\n"
     "       kesp-db nodes --textconv FILE\n"
     "\n"
     "Lists the nodes of NODES.BIN: index, name, frequency (MHz), the two map\n"
     "coordinates and the reception range (nm). Names that kesp cannot find\n"
     "(twice in the file, out of sort order, or lost by its search among\n"
     "names out of order) are flagged, the same names kesp-db check lists.\n"
     "Status 1 when no node matches.\n"
     "\n"
     "  NAME-PREFIX      only nodes whose names begin so\n"
     "  --near NAME      nodes by distance from node NAME, nearest first\n"
     "  --within NM      with --near: only nodes at most NM nautical miles away\n"
     "  --csv            comma-separated values with a header row (RFC 4180)\n"
     "  --json           one JSON object a node, one a line\n"
     "  --textconv FILE  read FILE as a NODES.BIN, for git's textconv: a line a node\n"
     "                   (no index), what cannot be read a comment; status 0\n",
     nodes_command},
    {"dump", "print every stored route as one plan file",
     "usage: kesp-db dump [--json]\n"
     "       kesp-db dump [--nodes FILE] --textconv FILE\n"
     "\n"
     "Prints every stored route as kesp REPORT prints it, pairs in airport-table\n"
     "order, as one plan file that kesp can file again. Pairs with no route or a\n"
     "damaged route are comment lines. Status 1 when a route is damaged.\n"
     "\n"
     "  --json           one JSON object a pair, one a line\n"
     "  --textconv FILE  read FILE as a ROUTES.BIN, for git's textconv: what cannot\n"
     "                   be read is a comment line, and the status is 0\n"
     "  --nodes FILE     with --textconv: the NODES.BIN to read (default: the one\n"
     "                   of the current folder)\n",
     dump_command},
    {"check", "list every problem of NODES.BIN and ROUTES.BIN",
     "usage: kesp-db check [--errors-only] [--json]\n"
     "\n"
     "Reads both data files and lists every problem found, errors first, then\n"
     "notes, and a summary; what is wrong with one pair is one finding with its\n"
     "details. Status 1 when there are errors.\n"
     "\n"
     "  --errors-only    leave the notes out\n"
     "  --json           one JSON object a finding, one a line\n",
     check_command},
    {"new", "write a ROUTES.BIN that holds no routes",
     "usage: kesp-db new [--force [--no-backup]]\n"
     "\n"
     "Writes a ROUTES.BIN of an index with no routes (1352 zero bytes), ready for\n"
     "kesp to file into.\n"
     "\n"
     "  --force          replace an existing ROUTES.BIN, keeping it as ROUTES.BIN.bak\n"
     "  --no-backup      keep no backup\n",
     new_command},
    {"sample", "write the synthetic sample database",
     "usage: kesp-db sample [DIR] [--force [--no-backup]]\n"
     "\n"
     "Writes the synthetic sample database (NODES.BIN and ROUTES.BIN, invented\n"
     "stations and routes for trying kesp out) into DIR, or the current folder.\n"
     "DIR is made when its parent folder exists.\n"
     "\n"
     "  --force          replace existing data files, keeping each as NAME.bak\n"
     "  --no-backup      keep no backups\n",
     sample_command},
    {"compact", "drop the bytes of ROUTES.BIN that no route uses",
     "usage: kesp-db compact [--no-backup]\n"
     "\n"
     "Rewrites ROUTES.BIN without the route bytes that no index entry reaches;\n"
     "every pair reports as before. Refused while routes are damaged. The old\n"
     "file is kept as ROUTES.BIN.bak.\n"
     "\n"
     "  --no-backup      keep no backup\n",
     compact_command},
    {"diff", "show how two route databases differ, route by route",
     "usage: kesp-db diff [--stat | --json] [--bytes] [--nodes FILE] [--color=WHEN]\n"
     "                    [--word-diff] A B\n"
     "\n"
     "Compares two databases, each a folder that holds NODES.BIN and ROUTES.BIN,\n"
     "or a ROUTES.BIN file read with the NODES.BIN of its folder. Nodes that\n"
     "differ come first, a line each; then each pair of airports whose route\n"
     "differs, as \"PAIR: added\", \"removed\", \"changed\", \"damaged in A\" or\n"
     "\"damaged in B\", with a unified diff of its plan text as dump prints it.\n"
     "Status 0 when nothing differs, 1 when something does, 2 when a file cannot\n"
     "be read.\n"
     "\n"
     "  --stat           one line a difference, with the counts of lines\n"
     "  --json           one JSON object a difference, one a line\n"
     "  --bytes          also routes that moved inside the file, or differ only in\n"
     "                   bytes (\"moved only, same route\"), and bytes no route\n"
     "                   reaches\n"
     "  --nodes FILE     the NODES.BIN for an A or B that is a file\n"
     "  --color=WHEN     colour the diff: auto (on a terminal, unless NO_COLOR is\n"
     "                   set), always or never\n"
     "  --word-diff      a node line whose radial alone changed is one line, the\n"
     "                   radial marked [-OLD-]{+NEW+}\n",
     diff_command},
    {"restore", "put back the data files that the last backup kept",
     "usage: kesp-db restore [--force]\n"
     "\n"
     "Puts back the ROUTES.BIN.bak (and NODES.BIN.bak) that the last new --force,\n"
     "sample --force, compact or restore kept, and keeps the files it replaces as\n"
     "the backups, so that a second restore undoes the first. Refused when there\n"
     "is no backup, when a backup changed, or when a data file changed since the\n"
     "backup was made (BACKUP.STAMP holds the size and checksum of each).\n"
     "\n"
     "  --force          put the backup back over a data file that changed\n",
     restore_command},
    {"file", "file plans as kesp does, keeping a backup, or show what they would change",
     "usage: kesp-db file [--dry-run] PLAN...\n"
     "\n"
     "Files each PLAN in turn exactly as kesp PLAN would (kesp's own run: the same\n"
     "messages, statuses and ROUTES.BIN bytes), but keeps the old ROUTES.BIN as\n"
     "ROUTES.BIN.bak first, so that kesp-db restore undoes the filing, and then\n"
     "prints what changed, a line a route (diff --stat's lines). When kesp refuses\n"
     "a plan, nothing is filed and the status is kesp's.\n"
     "\n"
     "  --dry-run        file into memory only and print the diff the filing would\n"
     "                   make (kesp-db diff's text); write nothing. Status 0 when it\n"
     "                   would file, 1 when kesp would refuse a plan\n",
     file_command},
    {"merge", "merge two changed copies of a route database, pair by pair",
     "usage: kesp-db merge [--nodes FILE] [--name PATH] BASE OURS THEIRS [-o OUT]\n"
     "\n"
     "Merges the routes of OURS and THEIRS, two changed copies of BASE (each a\n"
     "folder or a ROUTES.BIN file, as diff takes them), pair by pair: a pair that\n"
     "one side changed takes that side's route; changed alike on both, that route.\n"
     "A pair changed differently on both, or damaged on either, is a conflict: the\n"
     "result holds OURS's route for it, and OUT.merge.txt holds both routes between\n"
     "conflict markers, as a plan to keep one of and file (kesp-db file). The\n"
     "result is written to OUT (default: the ROUTES.BIN of OURS). Status 0 merged,\n"
     "1 with conflicts, 2 refused, nothing written: a file cannot be read, the\n"
     "result would not fit ROUTES.BIN, or the NODES.BIN of the three differ in a\n"
     "node the merged routes use.\n"
     "\n"
     "  -o OUT           write the result to OUT\n"
     "  --nodes FILE     the NODES.BIN for a BASE, OURS or THEIRS that is a file\n"
     "  --name PATH      the database's path in the repository (git's %P): the\n"
     "                   conflicts go to PATH.merge.txt, and a file's NODES.BIN is\n"
     "                   looked for beside PATH\n",
     merge_command},
    {"git-setup", "set git up to diff and merge the data files",
     "usage: kesp-db git-setup [--global]\n"
     "\n"
     "Writes the .gitattributes lines of this folder and the git configuration\n"
     "that make git diff show ROUTES.BIN as routes and NODES.BIN as nodes (a\n"
     "hunk header names the route), and git merge merge ROUTES.BIN pair by pair\n"
     "(kesp-db merge). Runs again without change. Where kesp-db is not on the\n"
     "PATH, the commands name it by its full path.\n"
     "\n"
     "  --global         write the user's git configuration and attributes file\n"
     "                   instead of this repository's\n",
     git_setup_command},
    {"lint", "read a plan as kesp would, and say what is wrong with it",
     "usage: kesp-db lint [--format=text|json] [--color=WHEN] PLAN...\n"
     "       kesp-db lint --fix [--diff] [--unsafe-fixes] PLAN...\n"
     "       kesp-db lint --explain CODE\n"
     "\n"
     "Reads each PLAN exactly as kesp would and writes nothing. Reports every\n"
     "error as PLAN:LINE:COLUMN: error: TEXT [code], the plan's line with the\n"
     "place underlined, and lint's help: the closest names, a chain's command.\n"
     "Where kesp's message points elsewhere, the likely cause is the message.\n"
     "An error costs only its line: lint goes on at the next one it can read,\n"
     "and checks range in a block with errors too. Warns where kesp is silent\n"
     "or misleading; a summary line ends the text, with what --fix and\n"
     "--fix --unsafe-fixes would apply.\n"
     "- reads standard input. Status 0 when kesp would file the plans without\n"
     "error, 1 when not, 2 when a plan cannot be read, or is larger than 256 MiB.\n"
     "\n"
     "  --format=json    one JSON object a line, with each finding's fixes and notes\n"
     "  --color=WHEN     colour the text: auto (on a terminal, unless NO_COLOR is\n"
     "                   set), always or never\n"
     "  --fix            apply the safe fixes in place (even radials, words kesp\n"
     "                   ignores, a dash before a radial, a byte-order mark);\n"
     "                   NODES.BIN, ROUTES.BIN and files with NUL bytes are refused\n"
     "  --diff           with --fix: print what it would write as a unified diff,\n"
     "                   and write nothing\n"
     "  --unsafe-fixes   with --fix: also apply each finding's first fix that needs\n"
     "                   a look (the closest name, in range first; the in-range\n"
     "                   chain), never the ROUTE line it leaves to complete\n"
     "  --explain CODE   say what the finding code CODE (such as unknown-node) means,\n"
     "                   with a plan that shows it and its fix\n",
     lint_command},
    {"map", "draw the nodes and routes as an SVG picture or an HTML page",
     "usage: kesp-db map [PAIR...] [--plan PLAN] [--html] [--flip-north] [-o FILE]\n"
     "\n"
     "Draws every node of NODES.BIN on its map place with its name: stations with\n"
     "a range as dots, fixes without one as squares, the node named like each\n"
     "primary airport ringed. With pairs (ABQ-ATL ...), draws their stored routes\n"
     "in flight order with airway names, the reception range of every node on\n"
     "them, and every stretch kesp warns about, dashed, with its \"appx N nm\".\n"
     "Without pairs, draws every stored route thinly, stretches out of range\n"
     "dashed. coord_a grows to the east, coord_b to the north.\n"
     "\n"
     "  --plan PLAN      draw the routes of a plan file instead of the stored ones\n"
     "  --html           write one HTML page: the map, the pairs to choose from and\n"
     "                   the chosen route's plan text\n"
     "  --flip-north     coord_b grows to the south\n"
     "  -o FILE          write to FILE (default map.svg, or map.html); - for\n"
     "                   standard output; NODES.BIN and ROUTES.BIN are refused\n"
     "\n"
     "Status 1 when a route asked for is missing or damaged, or damaged routes\n"
     "were left out.\n",
     map_command},
    {"suggest", "find a route between two airports that stays in radio range",
     "usage: kesp-db suggest FROM-TO [--from NODE] [--to NODE] [--max-gap NM]\n"
     "                       [--file [--force] | --into PLAN] [--flip-north]\n"
     "\n"
     "Prints, as a plan ready to file, the shortest chain of nodes from the node\n"
     "named like airport FROM to the node named like airport TO in which every\n"
     "node between the ends is a station with a range and every two nodes in a\n"
     "row are within radio range by kesp's rule (ties: fewer nodes, then lower\n"
     "node indexes). The radials are bearings on the map, rounded to even degrees\n"
     "as kesp stores them, to be checked. When no chain stays in range (under\n"
     "--max-gap), it prints the chain whose largest gap is smallest, a comment\n"
     "line before each stretch out of range with kesp's \"appx N nm\", writes and\n"
     "files nothing, and ends with status 1; the message names the --max-gap that\n"
     "accepts it. Nothing is written unless --file or --into is given.\n"
     "\n"
     "  --from NODE      start at node NODE\n"
     "  --to NODE        end at node NODE\n"
     "  --max-gap NM     when no chain stays in range, accept stretches out of\n"
     "                   range by up to NM nm: the chain whose largest gap is\n"
     "                   smallest, then the shortest\n"
     "  --file           file the route into ROUTES.BIN as kesp would\n"
     "  --force          with --file, replace a stored or damaged route of the pair\n"
     "  --into PLAN      put the ROUTE block into PLAN instead of printing it: the\n"
     "                   pair's block (either direction; the last, which kesp\n"
     "                   keeps, when there are more) is replaced, comments and\n"
     "                   other blocks kept, or it is appended; PLAN is made when\n"
     "                   missing; NODES.BIN, ROUTES.BIN, files with NUL or Ctrl-Z\n"
     "                   bytes or lines kesp reads in pieces, and plans over\n"
     "                   256 MiB are refused\n"
     "  --flip-north     coord_b grows to the south (for the radials)\n",
     suggest_command},
    {"lsp", "the language server for plan files, for editors", lsp_usage, lsp_command},
    {"fmt", "put plans in the canonical layout", fmt_usage, fmt_command},
    {"completion", "print the shell completion of kesp and kesp-db", completion_usage, completion_command},
    {"help", "show the help of kesp-db, or of one command",
     "usage: kesp-db help [COMMAND]\n"
     "\n"
     "Shows what kesp-db --help shows, or with COMMAND what kesp-db COMMAND --help\n"
     "shows.\n",
     help_command},
};

void print_help()
{
    put_text(Stream::out,
             "usage: kesp-db [-C DIR] COMMAND [ARGUMENTS]\n"
             "\n"
             "Works on NODES.BIN and ROUTES.BIN in the current folder, or in DIR.\n"
             "\n"
             "Commands:\n");
    for (const Command& command : commands)
        print_text(Stream::out, "  %-10s %s\n", command.name, command.summary);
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

std::vector<std::string> command_names()
{
    std::vector<std::string> names;
    for (const Command& command : commands)
        names.push_back(command.name);
    return names;
}

// The command named `name`, or a usage error that names the closest one.
const Command& find_command(const std::string& name)
{
    for (const Command& command : commands)
        if (name == command.name)
            return command;
    std::string close = closest_name(name, command_names());
    usage_error("", "unknown command " + name + (close.empty() ? "" : "; did you mean " + close + "?"));
}

int help_command(const Words& words)
{
    CommandLine line = command_line("help", words, {});
    if (line.operands.size() > 1)
        usage_error("help", "unexpected argument " + line.operands[1]);
    if (line.operands.empty())
        print_help();
    else
        put_text(Stream::out, find_command(line.operands[0]).usage);
    return 0;
}

// The commands that read or write the work folder's data files (sample and
// diff find theirs in folders of their own, and finish there).
bool reads_data_files(const Command& command)
{
    for (const char* name : {"nodes", "dump", "check", "new", "compact", "lint", "map", "suggest", "restore", "file"})
        if (std::strcmp(command.name, name) == 0)
            return true;
    return false;
}

// The commands that replace the work folder's data files (file, unless a dry run).
bool writes_data_files(const Command& command, const Words& rest)
{
    if (std::strcmp(command.name, "file") == 0)
        return std::find(rest.begin(), rest.end(), "--dry-run") == rest.end();
    for (const char* name : {"new", "compact", "restore"})
        if (std::strcmp(command.name, name) == 0)
            return true;
    return false;
}

int run_command_line(const Words& args)
{
    enum { folder, version };
    CommandLine line;
    std::string problem = read_command_line(args, {{nullptr, 'C', true}, {"version", 0, false}}, true, &line);
    if (!problem.empty())
        usage_error("", problem);
    if (line.help) {
        print_help();
        return 0;
    }
    for (const GivenOption& option : line.options) {
        if (option.rule == version) {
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
    const Command& command = find_command(line.operands[0]);
    Words rest(line.operands.begin() + 1, line.operands.end());
    if (asks_for_help(rest)) {
        put_text(Stream::out, command.usage);
        return 0;
    }
    if (reads_data_files(command) &&
        finish_interrupted_replacement("kesp-db", work_folder(), current_folder(), false) &&
        writes_data_files(command, rest))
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
