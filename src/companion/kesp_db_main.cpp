// kesp-db: see, check, repair and start a route database, and lint a plan.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "companion/companion.h"
#include "platform/platform.h"
#include "platform/process_output.h"

namespace {

// An entry here serves the dispatch in run_companion(), the list in print_help() and the command's
// own --help, and array order is listing order. lsp_usage and fmt_usage are copied when this table
// is initialised, so they must be constant-initialised, as a pointer to a string literal is: the
// order of dynamic initialisation between source files is not fixed, and a later one would leave
// null here.
const Command commands[] = {
    {"nodes", "list the nodes of NODES.BIN",
     "usage: kesp-db nodes [NAME-PREFIX] [--near NAME [--within NM]] [--csv]\n"
     "\n"
     "Lists the nodes of NODES.BIN: index, name, frequency (MHz), the two map\n"
     "coordinates and the reception range (nm). Names that kesp may not find\n"
     "(twice in the file, or out of sort order) are flagged.\n"
     "\n"
     "  NAME-PREFIX      only nodes whose names begin so\n"
     "  --near NAME      nodes by distance from node NAME, nearest first\n"
     "  --within NM      with --near: only nodes at most NM nautical miles away\n"
     "  --csv            comma-separated values with a header row\n",
     nodes_command},
    {"dump", "print every stored route as one plan file",
     "usage: kesp-db dump\n"
     "\n"
     "Prints every stored route as kesp REPORT prints it, pairs in airport-table\n"
     "order, as one plan file that kesp can file again. Pairs with no route or a\n"
     "damaged route are comment lines.\n",
     dump_command},
    {"check", "list every problem of NODES.BIN and ROUTES.BIN",
     "usage: kesp-db check\n"
     "\n"
     "Reads both data files and lists every problem found, errors first, then\n"
     "notes, and a summary. Status 1 when there are errors.\n",
     check_command},
    {"new", "write a ROUTES.BIN that holds no routes",
     "usage: kesp-db new [--force]\n"
     "\n"
     "Writes a ROUTES.BIN of an index with no routes (1352 zero bytes), ready for\n"
     "kesp to file into.\n"
     "\n"
     "  --force          replace an existing ROUTES.BIN\n",
     new_command},
    {"sample", "write the synthetic sample database",
     "usage: kesp-db sample [DIR] [--force]\n"
     "\n"
     "Writes the synthetic sample database (NODES.BIN and ROUTES.BIN, invented\n"
     "stations and routes for trying kesp out) into DIR, or the current folder.\n"
     "\n"
     "  --force          replace existing data files\n",
     sample_command},
    {"compact", "drop the bytes of ROUTES.BIN that no route uses",
     "usage: kesp-db compact\n"
     "\n"
     "Rewrites ROUTES.BIN without the route bytes that no index entry reaches;\n"
     "every pair reports as before. Refused while routes are damaged.\n",
     compact_command},
    {"lint", "read a plan as kesp would, and say what is wrong with it",
     "usage: kesp-db lint PLAN\n"
     "\n"
     "Reads PLAN exactly as kesp would and writes nothing. Reports every error\n"
     "(going on at the next ROUTE or REPORT line) and warns where kesp is silent\n"
     "or misleading. Status 0 when kesp would file the plan without error.\n",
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
     "                   standard output\n",
     map_command},
    {"suggest", "find a route between two airports that stays in radio range",
     "usage: kesp-db suggest FROM-TO [--from NODE] [--to NODE] [--max-gap NM] [--file]\n"
     "                       [--force] [--flip-north]\n"
     "\n"
     "Prints, as a plan ready to file, the shortest chain of nodes from the node\n"
     "named like airport FROM to the node named like airport TO in which every\n"
     "node between the ends is a station with a range and every two nodes in a\n"
     "row are within radio range by kesp's rule (ties: fewer nodes, then lower\n"
     "node indexes). The radials are bearings on the map, rounded to even degrees\n"
     "as kesp stores them, to be checked. Status 1 when there is no such chain;\n"
     "the message names the smallest --max-gap that gives one. Nothing is written\n"
     "unless --file is given.\n"
     "\n"
     "  --from NODE      start at node NODE\n"
     "  --to NODE        end at node NODE\n"
     "  --max-gap NM     when no chain stays in range, accept stretches out of\n"
     "                   range by up to NM nm: the chain whose largest gap is\n"
     "                   smallest, then the shortest\n"
     "  --file           file the route into ROUTES.BIN as kesp would\n"
     "  --force          with --file, replace a stored or damaged route of the pair\n"
     "  --flip-north     coord_b grows to the south (for the radials)\n",
     suggest_command},
    {"lsp", "the language server for plan files, for editors", lsp_usage, lsp_command},
    {"fmt", "put plans in the canonical layout", fmt_usage, fmt_command},
};

// Takes the command list from the table, so a new command appears by itself; the options and the
// meaning of the statuses are kept by hand in the fixed text.
void print_help()
{
    put_text(Stream::out,
             "usage: kesp-db [-C DIR] COMMAND [ARGUMENTS]\n"
             "\n"
             "Works on NODES.BIN and ROUTES.BIN in the current folder, or in DIR.\n"
             "\n"
             "Commands:\n");
    // %-9s pads the name to nine columns. A longer name is printed whole and pushes its summary
    // out of line.
    for (const Command& command : commands)
        print_text(Stream::out, "  %-9s %s\n", command.name, command.summary);
    put_text(Stream::out,
             "\n"
             "Options:\n"
             "  -C DIR      work in folder DIR\n"
             "  --help      show this help; kesp-db COMMAND --help shows a command's\n"
             "  --version   show the version\n"
             "\n"
             "Status: 0 fine, 1 problems found or refused, 2 a file cannot be read or\n"
             "a usage error.\n");
}

// Reads options from the left up to the first word that is not one; that word is the command, and
// all after it is handed to the command. The status is returned, not ended with, so that main()
// can check standard output first. usage_error() does not come back, hence no return at the end.
int run_companion(int argc, char** argv)
{
    Words words(argv + 1, argv + argc);
    std::size_t at = 0;
    // The size test lets a lone - or an empty word end the options; it is then looked up as a
    // command and refused as unknown.
    while (at < words.size() && words[at].size() > 1 && words[at][0] == '-') {
        const std::string& option = words[at];
        // Answers at once, without looking at later words: --help --bogus prints the help with
        // status 0, while --bogus --help is a usage error.
        if (option == "--help" || option == "-h") {
            print_help();
            return 0;
        }
        if (option == "--version") {
            put_text(Stream::out, "kesp-db 1.0.0\n");
            return 0;
        }
        // Takes the next word as the folder whatever it looks like. It may be repeated, and each
        // is applied as it is read, so a relative folder starts from the one before: -C a -C b
        // ends in a/b.
        if (option == "-C") {
            if (at + 1 >= words.size())
                usage_error("", "-C needs a folder");
            std::error_code error;
            // Changes the folder of the whole process, so it has to happen before a command opens
            // a relative path. The error_code form returns a failure instead of throwing, which
            // allows the message and status 2.
            std::filesystem::current_path(words[at + 1], error);
            if (error)
                companion_fail(2, "can't change to folder %s", words[at + 1].c_str());
            at += 2;
            continue;
        }
        usage_error("", "unknown option " + option);
    }
    if (at >= words.size())
        usage_error("", "no command given");
    for (const Command& command : commands)
        if (words[at] == command.name) {
            Words rest(words.begin() + static_cast<long>(at) + 1, words.end());
            // Asked before run is called, so a command's help needs no readable data files.
            if (asks_for_help(rest)) {
                put_text(Stream::out, command.usage);
                return 0;
            }
            return command.run(rest);
        }
    usage_error("", "unknown command " + words[at]);
}

} // namespace

// The status of a command that returns passes through here, so the check for lost output is made
// once for all of them.
int main(int argc, char** argv)
{
    prepare_process_streams();
    int status = run_companion(argc, argv);
    // Text may still be buffered when the command returns; without this flush, a write that fails
    // only now, on a full disk for instance, would be missed by the test below.
    flush_output();
    if (standard_output_failed()) {
        // Names the data files already changed, since the command's own message may be what was
        // lost. Two labels A and B give (A and B were rewritten), one gives (A was rewritten).
        std::string written;
        for (const std::string& label : written_files())
            written += (written.empty() ? "" : " and ") + label;
        if (written.empty())
            put_text(Stream::err, "kesp-db: error writing standard output\n");
        else
            print_text(Stream::err, "kesp-db: error writing standard output (%s %s rewritten)\n", written.c_str(),
                       written_files().size() == 1 ? "was" : "were");
        // Replaces whatever the command returned, so that 0 is not reported when its output was
        // lost.
        status = 1;
    }
    end_run(status);
}
