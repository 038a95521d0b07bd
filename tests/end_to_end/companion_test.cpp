// kesp-db, run as a user would, on databases made from readable tables.
#include "end_to_end/kesp_run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "database/primary_airports.h"

namespace {

// Drives the built kesp-db program in a private test folder and compares exit status, both output
// streams and the bytes left in the data files. The first test shows that the folder starts with a
// ROUTES.BIN equal to full_routes_bin(); tests that need a broken or smaller database overwrite
// the files before running a command. Messages that name the folder go through err_of or with_dir
// first, because the temporary path differs from run to run and the expected texts say DIR
// instead.
class Companion : public KespRun {
protected:
    RunResult db(const std::vector<std::string>& arguments)
    {
        // The folder passed last is the one the program runs in, so a command without -C works on
        // the test's own NODES.BIN and ROUTES.BIN.
        return run_program(built_program("kesp-db"), arguments, folder.path());
    }

    // What kesp-db wrote on its error stream, the test folder written DIR.
    std::string err_of(const std::vector<std::string>& arguments) { return with_dir(db(arguments).err, folder.path()); }
};

// The system's reason as std::filesystem gives it, for a folder that is not there.
std::string missing_folder_reason()
{
    // The overload with an error_code reports failure through it instead of throwing, and the
    // failed call leaves the test's own working directory as it was. Taking the text from the same
    // library call keeps the expected message right on systems that word it differently.
    std::error_code error;
    std::filesystem::current_path("no-such-folder", error);
    return error.message();
}

// Radials are given here as they are stored, in steps of two degrees: 45 stands for radial 90 and
// 51 for radial 102. That is why a plan with ABQ 90 and TCC 102 must give back exactly this record
// after compacting.
const std::string abq_atl = route_record("ABQ", "ATL", {{"V12", {{"ABQ", 45}, {"TCC", 51}}}});
const std::string abq_bos = route_record("ABQ", "BOS", {{"DIRECT", {{"ZUN", 1}}}});

TEST_F(Companion, ANewDatabaseIsFilledByKespAndDumped)
{
    EXPECT_EQ(db({"new"}).status, 1) << "ROUTES.BIN exists";
    EXPECT_EQ(routes(), full_routes_bin());
    RunResult made = db({"new", "--force"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "");
    EXPECT_EQ(with_dir(made.err, folder.path()),
              "kesp-db: kept the old ROUTES.BIN as ROUTES.BIN.bak in DIR; kesp-db restore puts it back\n"
              "kesp-db: wrote ROUTES.BIN in DIR: an index with no routes\n");
    // The index has one two-byte entry for each ordered pair of the 26 primary airports, so 26 *
    // 26 * 2 = 1352 bytes, and an entry of zero means no route. With no route data after it, the
    // file is exactly the index.
    EXPECT_EQ(routes(), std::string(1352, '\0'));
    ASSERT_EQ(plan("ROUTE ATL ABQ\nDIRECT\nTCC 2\n").status, 0);
    RunResult dump = db({"dump"});
    EXPECT_EQ(dump.status, 0);
    // The route was filed as ATL to ABQ and the dump keeps that direction, though it stands in the
    // place of the pair ABQ-ATL, before ABQ-BOS. The text is a prefix: the remaining pairs without
    // routes are not spelled out.
    const std::string start = "; Every route of ROUTES.BIN, as kesp REPORT prints it\n"
                              "\n; Clearance data for ATL-ABQ\n;\nROUTE ATL-ABQ\n  AIRWAY DIRECT\n    TCC 2\n"
                              "\n\n; ABQ-BOS: no route stored\n\n; ABQ-ORD: no route stored\n";
    EXPECT_EQ(dump.out.substr(0, start.size()), start);
}

// The cases share one folder and run in order, and they are all refusals, so the data files must
// be unchanged at the end. Status 1 here goes with a command that was understood but refused or
// found nothing, status 2 with words, files or folders that could not be used.
TEST_F(Companion, RefusesToOverwriteAndRejectsBadArguments)
{
    // This hint ends the errors where no valid command was recognised, including help chek. Once a
    // command is known, the hint names that command's own help instead.
    const std::string try_help = "kesp-db: try 'kesp-db --help' for more information\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } cases[] = {
        {{"sample"}, 1, "kesp-db: NODES.BIN exists already in DIR; --force replaces the data files\n"},
        {{"new", "extra"}, 2, "kesp-db: unexpected argument extra\nkesp-db: try 'kesp-db new --help' for more information\n"},
        {{"frobnicate"}, 2, "kesp-db: unknown command frobnicate\n" + try_help},
        {{"nod"}, 2, "kesp-db: unknown command nod; did you mean nodes?\n" + try_help},
        {{"help", "chek"}, 2, "kesp-db: unknown command chek; did you mean check?\n" + try_help},
        {{}, 2, "kesp-db: no command given\n" + try_help},
        {{"--bogus"}, 2, "kesp-db: unknown option --bogus\n" + try_help},
        {{"nodes", "--within", "5"}, 2, "kesp-db: --within goes with --near\nkesp-db: try 'kesp-db nodes --help' for more information\n"},
        {{"nodes", "--near=ABQ", "--within", "nan"}, 2,
         "kesp-db: --within needs a number of nm from 0 to 100000, not nan\nkesp-db: try 'kesp-db nodes --help' for more information\n"},
        {{"nodes", "--nera", "ABQ"}, 2,
         "kesp-db: unknown option --nera; did you mean --near?\nkesp-db: try 'kesp-db nodes --help' for more information\n"},
        {{"nodes", "--near", "QQQ"}, 1, "kesp-db: node QQQ not found in NODES.BIN in DIR\n"},
        {{"nodes", "ZZZ"}, 1, "kesp-db: no node whose name begins with ZZZ in NODES.BIN in DIR\n"},
        {{"check", "--csv"}, 2,
         "kesp-db: unknown option --csv\nkesp-db: try 'kesp-db check --help' for more information\n"},
        {{"suggest", "ABQ-ATL", "--max-gap", "2147483648"}, 2,
         "kesp-db: --max-gap needs a whole number of nm from 0 to 65535, not 2147483648\n"
         "kesp-db: try 'kesp-db suggest --help' for more information\n"},
        {{"map", "-o", ""}, 2,
         "kesp-db: -o needs a file name, not an empty one (- is standard output)\n"
         "kesp-db: try 'kesp-db map --help' for more information\n"},
        {{"sample", "no/such/dir"}, 2,
         "kesp-db: can't make folder no/such/dir: its parent no/such does not exist; make it first\n"},
        {{"lint", "missing.txt"}, 2, "kesp-db: can't open flight plan file missing.txt: " + std::string(std::strerror(ENOENT)) + "\n"},
        {{"completion"}, 2,
         "kesp-db: completion needs a shell: bash, zsh or fish\n"
         "kesp-db: try 'kesp-db completion --help' for more information\n"},
        {{"completion", "tcsh"}, 2,
         "kesp-db: no completion for shell tcsh; bash, zsh and fish have one\n"
         "kesp-db: try 'kesp-db completion --help' for more information\n"},
        {{"completion", "--list", "bash"}, 2,
         "kesp-db: --list takes no shell\nkesp-db: try 'kesp-db completion --help' for more information\n"},
        {{"-C", "no-such-folder", "dump"}, 2, "kesp-db: can't change to folder no-such-folder: " + missing_folder_reason() + "\n"},
    };
    for (const Case& c : cases) {
        RunResult result = db(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(with_dir(result.err, folder.path()), c.err);
        // The check for empty standard output applies to status 2 alone; the cases with status 1
        // are held to their error text and status.
        if (c.status == 2) {
            EXPECT_EQ(result.out, "");
        }
        // The loop jumps from one line start to the next, and the final newline takes it to the
        // end of the text. Nine is the length of the prefix, its trailing space included, so a
        // second line of a message that lacks the prefix fails too.
        for (std::size_t at = 0; at < result.err.size(); at = result.err.find('\n', at) + 1)
            EXPECT_EQ(result.err.compare(at, 9, "kesp-db: "), 0) << "every line says who speaks: " << result.err;
    }
    // The case with no/such/dir must fail before creating anything: a partly made path would leave
    // the folder no behind.
    EXPECT_FALSE(file_exists(folder.file("no"))) << "no parent folder made";
    EXPECT_EQ(routes(), full_routes_bin());
    // NODES.BIN is removed after the loop because the cases above depend on it: sample refuses
    // since it exists, and the searches for QQQ and ZZZ need nodes to look through.
    std::remove(folder.file("NODES.BIN").c_str());
    RunResult no_nodes = db({"dump"});
    EXPECT_EQ(no_nodes.status, 2);
    EXPECT_EQ(with_dir(no_nodes.err, folder.path()),
              "kesp-db: can't open file NODES.BIN in DIR: " + std::string(std::strerror(ENOENT)) +
                  "; make one with `kesp-db sample DIR`, or name the folder with -C\n");
    EXPECT_EQ(db({"--version"}).out, "kesp-db 1.0.0\n");
    // rfind with position 0 can match at the very start alone, so this asks whether the help
    // begins with the usage line without comparing the rest of it.
    EXPECT_EQ(db({"check", "--help"}).out.rfind("usage: kesp-db check", 0), 0u);
}

// Every command reads its words one way: --opt=VALUE, -oFILE and -CDIR,
// -- before an operand, -h and help COMMAND.
TEST_F(Companion, EveryCommandTakesTheSameForms)
{
    RunResult help = db({"help", "nodes"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, db({"nodes", "--help"}).out);
    EXPECT_EQ(help.out, db({"nodes", "-h"}).out);
    // The comparisons above would also hold if the three forms printed the same wrong text, so
    // this ties them to the usage line of nodes.
    EXPECT_EQ(help.out.rfind("usage: kesp-db nodes", 0), 0u);
    EXPECT_EQ(db({"help"}).out, db({"--help"}).out);

    TempDir other;
    // The last folder of this path does not exist yet but its parent does, so sample may create
    // it. Compare no/such/dir in the test before, where the parent is absent and the command
    // refuses.
    const std::string dir = other.path() + "/db";
    RunResult made = db({"sample", dir});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "");
    EXPECT_EQ(with_dir(made.err, dir), "kesp-db: wrote the sample NODES.BIN and ROUTES.BIN in DIR\n");
    // The left side glues each value to its option and the right side gives it as a separate word;
    // equal output shows that both are read alike.
    EXPECT_EQ(db({"-C" + dir, "nodes", "--near=ABQ", "--within=0"}).out,
              db({"-C", dir, "nodes", "--near", "ABQ", "--within", "0"}).out);
    EXPECT_EQ(db({"-C", dir, "nodes", "--", "AB"}).out, db({"-C", dir, "nodes", "AB"}).out);
    RunResult svg = db({"-C", dir, "map", "-o" + folder.file("x.svg"), "ABQ-ATL"});
    EXPECT_EQ(svg.status, 0) << svg.err;
    EXPECT_EQ(db({"-C", dir, "map", "ABQ-ATL", "--", "-o"}).status, 2) << "after --, -o is a pair";
    // The file written through the glued -oFILE must hold the same bytes as the picture sent to
    // standard output with -o -, where the lone dash is a destination and not a file name.
    EXPECT_EQ(read_file(folder.file("x.svg")), db({"-C", dir, "map", "-o", "-", "ABQ-ATL"}).out);
}

// Shows why the order is repair, then compact: compact refuses a file with a damaged pair and
// leaves it untouched, filing the pair through kesp gives it a sound route, and after that compact
// can drop the unused bytes without changing what dump prints.
TEST_F(Companion, ADamagedPairIsRepairedByFilingThenCompacted)
{
    // One sound record is followed by 20 bytes that no index entry reaches. They are what compact
    // must later report as removed.
    std::string file = routes_bin({{"ABQ", "BOS", abq_bos}}) + std::string(20, 'x');
    // Entries are stored low byte first, so 0x60 and 0xEA make 0xEA60 = 60000, far beyond this
    // small file. ABQ is airport 0 and ATL airport 1, which puts (ABQ, ATL) at byte 2 * (26 * 0 +
    // 1) = 2.
    file[2] = '\x60';  // (ABQ, ATL) and (ATL, ABQ) point past the data
    file[3] = '\xEA';
    // The opposite direction has its own entry, (ATL, ABQ) at byte 2 * (26 * 1 + 0) = 52. Both are
    // set so that the pair is damaged whichever way it is looked up.
    file[2 * 26] = file[2];
    file[2 * 26 + 1] = file[3];
    write_file(folder.file("ROUTES.BIN"), file);
    RunResult refused = db({"compact"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(routes(), file);
    RunResult filed = plan("ROUTE ABQ ATL\nAIRWAY V12\nABQ 90\nTCC 102\n");
    EXPECT_EQ(filed.err, after_banner("kesp warning: replaced damaged route for ABQ-ATL\n"));
    // Taken after the repair and before compacting, so that the later comparison shows the effect
    // of compact alone.
    std::string before = db({"dump"}).out;
    RunResult compacted = db({"compact"});
    EXPECT_EQ(compacted.status, 0) << compacted.err;
    EXPECT_EQ(compacted.out, "") << "standard output carries only what a command shows";
    EXPECT_EQ(with_dir(compacted.err, folder.path()),
              "kesp-db: kept the old ROUTES.BIN as ROUTES.BIN.bak in DIR; kesp-db restore puts it back\n"
              "kesp-db: removed 20 unused bytes from ROUTES.BIN in DIR\n");
    EXPECT_EQ(db({"dump"}).out, before);
    // The records stay in the order in which they were in the file, ABQ-BOS before the later filed
    // ABQ-ATL, and not in the order of the index.
    EXPECT_EQ(routes(), routes_bin({{"ABQ", "BOS", abq_bos}, {"ABQ", "ATL", abq_atl}}));
    // The full list of names also proves that compact leaves no temporary file in the folder.
    EXPECT_EQ(names_in(folder.path()),
              (std::vector<std::string>{"BACKUP.STAMP", "NODES.BIN", "ROUTES.BIN", "ROUTES.BIN.bak", "plan.txt"}));
}

TEST_F(Companion, DumpFileDumpGivesTheSameText)
{
    TempDir sample;
    ASSERT_EQ(run_program(built_program("kesp-db"), {"sample", sample.path()}, folder.path()).status, 0);
    RunResult first = run_program(built_program("kesp-db"), {"-C", sample.path(), "dump"}, folder.path());
    ASSERT_EQ(first.status, 0);
    write_file(sample.file("dump.txt"), first.out);
    ASSERT_EQ(run_program(built_program("kesp"), {"dump.txt"}, sample.path()).status, 0);
    // Run from inside the sample folder instead of with -C, so this dump also shows that both ways
    // of choosing the folder lead to the same data.
    RunResult second = run_program(built_program("kesp-db"), {"dump"}, sample.path());
    EXPECT_EQ(second.out, first.out);
}

// Builds one database that holds many kinds of damage at once, then reads the findings in three
// forms: full text, --errors-only and --json. The expected errors are exact and in order; the
// notes are looked up one by one, so their order in the text is left open.
TEST_F(Companion, CheckFindsEveryKindOfProblem)
{
    // TCC appears twice, ATL comes after TCC and so breaks the sort order, and the three bytes at
    // the end are less than one record. Of the two TCC nodes, index 2 is the one reported as not
    // to be found.
    std::string nodes = nodes_bin({{"ABQ", 0, 0, 357}, {"TCC", 300, 400, 100}, {"ATL", 0, 0, 0},
                                   {"TCC", 0, 0, 0}, {"ZUN", 20000, 0, 7}}) + "xyz";
    write_file(folder.file("NODES.BIN"), nodes);
    // The stored 200 for ZUN means radial 200 * 2 = 400, above the highest valid 359, and QQQ is
    // in no node record. The two problems lie in one route, so they must come out as a single
    // finding with two detail lines.
    std::string far = route_record("ABQ", "BOS", {{"V1", {{"ABQ", 1}, {"ZUN", 200}, {"QQQ", 2}}}});
    // ORD-CLE gets a record that was made for ABQ-ATL, which gives the note that it points at a
    // route filed for another pair.
    std::string file = routes_bin({{"ABQ", "ATL", abq_atl}, {"ABQ", "BOS", far}, {"ORD", "CLE", abq_atl}});
    file += "junk";
    // Overwrites one index entry in place, low byte first, at 2 * (26 * first + second). It
    // reaches one direction of a pair; the entry for the opposite direction keeps its value, which
    // is how the test makes the two disagree.
    auto put = [&](const char* a, const char* b, std::uint16_t value) {
        std::size_t at = static_cast<std::size_t>(2 * (26 * airport_index(a) + airport_index(b)));
        file[at] = static_cast<char>(value & 0xFF);
        file[at + 1] = static_cast<char>(value >> 8);
    };
    // 1352 is the first byte after the index and therefore the start of the first record, which
    // belongs to ABQ-ATL.
    put("CLE", "ORD", 1352);  // the record of ABQ-ATL, not its own, and unlike (ORD, CLE)
    put("DFW", "DEN", 60000);  // past the data
    write_file(folder.file("ROUTES.BIN"), file);
    RunResult check = db({"check"});
    EXPECT_EQ(check.status, 1);
    // What is wrong with one pair is one finding, its details under it.
    const std::string errors =
        "error: NODES.BIN: kesp cannot find node 2 TCC (its name appears more than once)\n"
        "error: NODES.BIN: node 3 ATL is out of sort order\n"
        "error: ABQ-BOS: 2 problems\n"
        "    node ZUN has the radial 400, above 359\n"
        "    node QQQ is not in NODES.BIN\n"
        "error: DFW-DEN: damaged route: its entry points at byte 60000, past the 81 bytes of route data after the "
        "1352-byte index\n"
        // Filing either cuts out the record the other one reads.
        "error: ABQ-ATL: its route shares bytes with that of ORD-CLE: filing either changes the other\n"
        "error: ORD-CLE: its route shares bytes with that of ABQ-ATL: filing either changes the other\n";
    EXPECT_EQ(check.out.substr(0, errors.size()), errors) << check.out;
    // Each text is searched for anywhere in the output. Some stop before the end of their line, so
    // the rest of that wording, such as the number of pairs without a route, is not fixed here.
    for (const char* expected : {
             "note: NODES.BIN: ends with a partial record of 3 bytes, which kesp ignores\n",
             "note: ORD-CLE: 2 notes\n"
             "    its entry and that of CLE-ORD point at different routes\n"
             "    points at the route filed for ABQ-ATL\n",
             "note: CLE-ORD: points at the route filed for ABQ-ATL\n",
             "note: ROUTES.BIN: 4 bytes of route data are reached by no entry",
             "note: ABQ-BOS: 1 range warning when filed again\n",
             "pairs have no route\n",
         })
        EXPECT_NE(check.out.find(expected), std::string::npos) << expected << "\n" << check.out;
    // Searching back from the second last character skips the final newline and finds the one
    // before it, so the text after that is the last line, the summary.
    EXPECT_EQ(check.out.substr(check.out.rfind('\n', check.out.size() - 2) + 1), "6 errors, 7 notes\n");

    RunResult errors_only = db({"check", "--errors-only"});
    EXPECT_EQ(errors_only.status, 1);
    // Leaving out the notes does not lose their number: the summary still counts seven and says
    // that they are not shown.
    EXPECT_EQ(errors_only.out, errors + "6 errors, 7 notes (not shown)\n");

    RunResult json = db({"check", "--json"});
    EXPECT_EQ(json.status, 1);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < json.out.size(); at = json.out.find('\n', at) + 1)
        lines.push_back(json.out.substr(at, json.out.find('\n', at) - at));
    // Six errors and seven notes make 13 lines. The check is an ASSERT because the lines are then
    // read by index, and a shorter list would be read past its end.
    ASSERT_EQ(lines.size(), 13u) << "one line a finding, no summary:\n" << json.out;
    EXPECT_EQ(lines[2], R"({"severity":"error","subject":"ABQ-BOS","details":["node ZUN has the radial 400, above 359",)"
                        R"("node QQQ is not in NODES.BIN"]})");
    // The errors take indexes 0 to 5, so index 6 is the first note.
    EXPECT_EQ(lines[6], R"({"severity":"note","subject":"NODES.BIN","details":["ends with a partial record of 3 )"
                        R"(bytes, which kesp ignores"]})");
}

// An empty NODES.BIN is said once, not for every node that every route names.
TEST_F(Companion, CheckSaysOnceThatNodesBinHoldsNoNodes)
{
    // The file is emptied, not removed: a missing file cannot be opened, while an empty one opens
    // and holds no nodes. ROUTES.BIN still names nodes, so without a special rule each of them
    // would give its own finding.
    write_file(folder.file("NODES.BIN"), "");
    RunResult check = db({"check", "--errors-only"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "error: NODES.BIN: holds no nodes, so kesp finds none of the nodes the routes name\n"
                         "1 error, 0 notes\n");
}

// Bytes outside 32..126 in what check and nodes show are \xNN: no control
// character reaches the terminal and no finding is split over two lines.
TEST_F(Companion, HumanOutputShowsOddBytesEscaped)
{
    // The third name is the four characters B, escape, [ and 2. An escape byte sorts before the O
    // of BOS, so the names are in order and the odd byte is the one thing unusual about the file.
    std::string nodes = nodes_bin({{"ABQ", 0, 0, 0}, {"ATL", 0, 0, 0}, {"B\x1b[2", 0, 0, 0}, {"BOS", 0, 0, 0}});
    write_file(folder.file("NODES.BIN"), nodes);
    // The newline inside the name would break the finding into two lines if printed raw, and the
    // byte 0xE9 lies above the printable range. They must appear as \x0A and \xE9, with Q and Z as
    // they are.
    std::string odd = route_record("ABQ", "BOS", {{"V1", {{"ABQ", 1}, {"Q\nZ\xE9", 2}}}});
    write_file(folder.file("ROUTES.BIN"), routes_bin({{"ABQ", "BOS", odd}}));
    RunResult check = db({"check"});
    EXPECT_NE(check.out.find("error: ABQ-BOS: 2 problems\n    node Q\\x0AZ\\xE9 is not in NODES.BIN\n"),
              std::string::npos)
        << check.out;
    // The prefix B selects the odd name and BOS. The row still shows index 3, the node's place in
    // the file and not its place among the rows printed.
    RunResult table = db({"nodes", "B"});
    EXPECT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("    3  B\\x1B[2  "), std::string::npos) << table.out;
    // The test holds whether char is signed or not: a byte above 127 is either negative or greater
    // than 126, and fails in both cases.
    for (const std::string& out : {check.out, table.out})
        for (char c : out)
            EXPECT_TRUE(c == '\n' || (c >= 32 && c <= 126)) << static_cast<int>(c);
}

// Lint must go on after an error and report the later ones as well, with line, column, the source
// line and a marker under the faulty word. The whole output is compared, so a change to one
// message or column shows up here.
TEST_F(Companion, LintReportsEveryErrorWithItsLine)
{
    write_file(folder.file("plan.txt"),
               "; two blocks with errors, one good one\n"
               "ROUTE ABQ XXX\n"
               "DIRECT\n"
               "ROUTE ABQ ATL\n"
               "DIRECT\n"
               "ABQ -91\n"
               "TCX 4\n"
               "ROUTE ABQ BOS\n"
               "AIRWAY V1\n"
               "ABQ 2\n"
               "ROUTE BOS ABQ\n"
               "AIRWAY V1\n"
               "ZUN 2\n");
    RunResult lint = db({"lint", "plan.txt"});
    EXPECT_EQ(lint.status, 1);
    EXPECT_EQ(lint.out,
              "plan.txt:2:11: error: destination airport XXX is not a primary [destination-not-primary]\n"
              "    2 | ROUTE ABQ XXX\n"
              "      |           ^~~\n"
              "      = help: closest primary airports: LAX, PHX\n"
              "plan.txt:3:1: error: leg 1 of flight ABQ-XXX has no nodes! (kesp: line 4) [leg-without-nodes]\n"
              "    3 | DIRECT\n"
              "      | ^~~~~~\n"
              "plan.txt:6:5: warning: a dash before a radial is a separator: -91 files as the radial 91 [dash-before-radial]\n"
              "    6 | ABQ -91\n"
              "      |     ^\n"
              "plan.txt:6:6: warning: odd radial 91 is stored as 90 [odd-radial]\n"
              "    6 | ABQ -91\n"
              "      |      ^~\n"
              "plan.txt:7:1: error: node TCX not found in database [unknown-node]\n"
              "    7 | TCX 4\n"
              "      | ^~~\n"
              "      = help: closest names in NODES.BIN: TCC\n"
              "plan.txt:11:7: warning: BOS-ABQ is filed more than once in this plan; only the last route stays [filed-twice]\n"
              "   11 | ROUTE BOS ABQ\n"
              "      |       ^~~~~~~\n"
              "3 errors, 3 warnings; 2 fixable with --fix, 2 more with --unsafe-fixes\n");
    // Lint reads the plan without filing it, so even the sound block must leave ROUTES.BIN
    // unchanged.
    EXPECT_EQ(routes(), full_routes_bin());
    write_file(folder.file("good.txt"), "ROUTE ABQ BOS\nAIRWAY V1\nABQ 2\n");
    EXPECT_EQ(db({"lint", "good.txt"}).status, 0);
}

TEST_F(Companion, NodesShowFrequenciesAndFlags)
{
    // BOS stands after FIX and so out of order. A search by halves that compares BOS with FIX
    // turns to the names before it and misses BOS, which explains the two flags in its row.
    std::string nodes = nodes_bin({{"ABQ", 1, 2, 357}, {"ATL", 0, 0, 0}, {"FIX", 0, 0, 0}, {"BOS", 5, 5, 0}});
    // A node record is 13 bytes long with the frequency at offsets 5 and 6, so the same field of
    // the second and third nodes is at 13 + 5 and 26 + 5. The bytes hold the digits after the
    // leading 1, the last two first: 0x45 and 0x13 read as 113.45.
    nodes[5] = '\x45';  // ABQ 113.45: bytes 0x45 and 0x13 with bit 7 set
    // 0x93 is 0x13 with the top bit set. The table must show 113.45 all the same, so that bit does
    // not count as part of the number.
    nodes[6] = '\x93';
    nodes[13 + 5] = 0;  // ATL: 0 and 0, no frequency
    nodes[13 + 6] = 0;
    nodes[26 + 5] = 0;  // FIX: 0 and 0x40, no frequency
    nodes[26 + 6] = '\x40';
    write_file(folder.file("NODES.BIN"), nodes);
    RunResult table = db({"nodes"});
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.out, "index  name   MHz      coord_a  coord_b  range\n"
                         "    1  ABQ    113.45         1        2     50\n"
                         "    2  ATL                   0        0      0\n"
                         "    3  FIX                   0        0      0\n"
                         "    4  BOS    115.15         5        5      0  (out of sort order)  (kesp cannot find it)\n");
    // The name is given in small letters and still finds BOS. Of the output, the header and the
    // first row are cut out; BOS is at distance 0.0 from itself and so heads the list. --near adds
    // the distance_nm column.
    RunResult near = db({"nodes", "--near", "bos", "--csv"});
    EXPECT_EQ(near.out.substr(0, near.out.find('\n', near.out.find('\n') + 1) + 1),
              "index,name,frequency_mhz,coord_a,coord_b,range_nm,distance_nm,flags\r\n"
              "4,BOS,115.15,5,5,0,0.0,out of order unfindable\r\n");
    // A is a name prefix, which keeps ABQ and ATL. A node without a frequency has null here, where
    // the table leaves the column blank, and since --near is absent there is no distance.
    RunResult json = db({"nodes", "--json", "A"});
    EXPECT_EQ(json.out,
              R"({"index":1,"name":"ABQ","frequency_mhz":"113.45","coord_a":1,"coord_b":2,"range_nm":50,)"
              R"("duplicate":false,"out_of_order":false,"findable":true})" "\n"
              R"({"index":2,"name":"ATL","frequency_mhz":null,"coord_a":0,"coord_b":0,"range_nm":0,)"
              R"("duplicate":false,"out_of_order":false,"findable":true})" "\n");
}

// nodes flags exactly the names that check says kesp cannot find: one rule.
TEST_F(Companion, NodesAndCheckAgreeOnWhatKespCannotFind)
{
    // BOS is in order and once in the file, but kesp's search by halves is led away from it by ATL.
    std::string nodes = nodes_bin({{"ABQ", 0, 0, 0}, {"BOS", 0, 0, 0}, {"ZZZ", 0, 0, 0}, {"ATL", 0, 0, 0},
                                   {"CLE", 0, 0, 0}, {"DEN", 0, 0, 0}, {"DEN", 0, 0, 0}, {"DFW", 0, 0, 0}});
    write_file(folder.file("NODES.BIN"), nodes);
    // Both commands read the same file, and the loop compares them node by node in both
    // directions: a flag in one without a report in the other fails, whichever side has it.
    std::string table = db({"nodes"}).out;
    std::string check = db({"check", "--errors-only"}).out;
    for (int index = 1; index <= 8; ++index) {
        // The index is right-aligned in five columns and followed by two spaces, so the search
        // text for node 2 is four spaces, the digit and two spaces. This is also why the name
        // starts at column 7 of the row.
        std::string row = table.substr(table.find(std::string(5 - std::to_string(index).size(), ' ') +
                                                  std::to_string(index) + "  "));
        row = row.substr(0, row.find('\n'));
        bool flagged = row.find("(kesp cannot find it)") != std::string::npos;
        std::string name = row.substr(7, 3);
        // Check words the finding in two ways, depending on whether the node is also out of sort
        // order, and either one counts as reported. An out-of-order message without the second
        // half does not.
        bool reported = check.find("kesp cannot find node " + std::to_string(index) + " " + name) != std::string::npos ||
                        check.find("node " + std::to_string(index) + " " + name + " is out of sort order, and kesp "
                                   "cannot find it") != std::string::npos;
        EXPECT_EQ(flagged, reported) << row << "\n" << check;
    }
    // The loop would also pass if both commands missed every case, so BOS is checked by its
    // literal row here and by its literal error below.
    EXPECT_NE(table.find("\n    2  BOS    115.15         0        0      0  (kesp cannot find it)\n"), std::string::npos)
        << table;
    EXPECT_NE(check.find("error: NODES.BIN: kesp cannot find node 2 BOS\n"), std::string::npos) << check;
}

// A name may hold what a CSV reader splits on: quoted as RFC 4180 says.
TEST_F(Companion, NodesCsvQuotesWhatNeedsIt)
{
    // The names are in sort order, since a quote sorts before a comma and a comma before B, so the
    // flags field stays empty and each row ends in a comma. A quote inside a field is doubled and
    // the field is put in quotes: A\" becomes \"A\"\"\", while AB needs none.
    write_file(folder.file("NODES.BIN"), nodes_bin({{"A\"", 0, 0, 0}, {"A,\"", 0, 0, 0}, {"AB", 0, 0, 0}}));
    RunResult csv = db({"nodes", "--csv"});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, "index,name,frequency_mhz,coord_a,coord_b,range_nm,flags\r\n"
                       "1,\"A\"\"\",115.15,0,0,0,\r\n"
                       "2,\"A,\"\"\",115.15,0,0,0,\r\n"
                       "3,AB,115.15,0,0,0,\r\n");
}

// dump --json: one object a pair, with what a script needs and no comment lines.
TEST_F(Companion, DumpJsonIsOneObjectAPair)
{
    write_file(folder.file("ROUTES.BIN"), routes_bin({{"ABQ", "ATL", abq_atl}}));
    RunResult json = db({"dump", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    std::size_t lines = 0;
    for (char c : json.out)
        lines += c == '\n';
    // A pair counts once whatever its direction, so 26 airports give 26 * 25 / 2 = 325 objects,
    // one to a line.
    EXPECT_EQ(lines, 26u * 25 / 2);
    // The plan text has several lines, but its newlines are written as a backslash and an n inside
    // the JSON string, which keeps the object on one line. The radials are the stored 45 and 51
    // doubled, 90 and 102.
    EXPECT_EQ(json.out.substr(0, json.out.find('\n') + 1),
              R"({"pair":"ABQ-ATL","state":"route","filed_as":"ABQ-ATL","legs":[{"airway":"V12","nodes":)"
              R"([{"name":"ABQ","radial":90},{"name":"TCC","radial":102}]}],"plan":"\n; Clearance data for )"
              R"(ABQ-ATL\n;\nROUTE ABQ-ATL\n  AIRWAY V12\n    ABQ 90\n    TCC 102\n\n"})" "\n");
    EXPECT_NE(json.out.find(R"({"pair":"ABQ-BOS","state":"no route"})" "\n"), std::string::npos);
}

// A damaged pair is a problem found: dump says so on the error stream, status 1.
TEST_F(Companion, DumpOfADamagedPairSaysSo)
{
    // The damage is in one direction of ABQ-ATL alone; the entry for ATL-ABQ stays empty. Dump
    // must still count the pair as damaged, once, and not as a pair without a route.
    std::string file = routes_bin({{"ABQ", "BOS", abq_bos}});
    file[2] = '\x60';  // (ABQ, ATL) points past the data
    file[3] = '\xEA';
    write_file(folder.file("ROUTES.BIN"), file);
    RunResult dump = db({"dump"});
    EXPECT_EQ(dump.status, 1);
    EXPECT_NE(dump.out.find("\n; ABQ-ATL: the route in ROUTES.BIN is damaged\n"), std::string::npos);
    EXPECT_EQ(dump.err, "kesp-db: 1 pair has a damaged route, dumped as a comment line (kesp-db check tells more)\n");
}

} // namespace

namespace {

// Gives its tests the files that kesp-db sample writes in place of the small hand-made ones. It
// overrides SetUp without calling an inherited one, so set-up that has to run for these tests too
// must be added here.
class CompanionOnSample : public Companion {
protected:
    void SetUp() override
    {
        // The sample command refuses to replace existing data files, so they go first; a file that
        // is already absent makes remove fail, which does no harm. Without the old files no
        // --force is needed.
        std::remove(folder.file("NODES.BIN").c_str());
        std::remove(folder.file("ROUTES.BIN").c_str());
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // without the sample.
        ASSERT_EQ(db({"sample"}).status, 0);
    }
};

// Runs suggest for each unordered pair and sorts the answers in two groups. The accepted ones are
// joined into one plan that kesp must file and lint must pass without a word. The refused ones are
// checked against kesp's own range warnings and at the limit given by --max-gap.
TEST_F(CompanionOnSample, KespFilesEverySuggestionWithoutARangeWarning)
{
    std::string all;
    int suggested = 0;
    std::vector<std::string> refused;
    for (int a = 0; a < 26; ++a)
        for (int b = a + 1; b < 26; ++b) {
            std::string pair = std::string(PrimaryAirportTable[a]) + "-" + PrimaryAirportTable[b];
            RunResult suggestion = db({"suggest", pair});
            // Status 1 is an expected answer, meaning that no chain stays in radio range; other
            // values are real errors. The assertion stops the test because the sorting below knows
            // these two answers alone.
            ASSERT_TRUE(suggestion.status == 0 || suggestion.status == 1) << pair << suggestion.err;
            if (suggestion.status == 1) {
                EXPECT_EQ(suggestion.err.rfind("kesp-db: no chain in radio range from ", 0), 0u) << pair;
                // The continue leaves the chain printed with a refusal out of the joined plan,
                // since it would bring range warnings.
                refused.push_back(pair);
                continue;
            }
            ++suggested;
            all += suggestion.out;
        }
    // There are 325 pairs in total. The lower bound keeps the test from passing with a suggest
    // that refuses nearly everything.
    EXPECT_GT(suggested, 250) << "most pairs of the sample can be joined";
    EXPECT_FALSE(refused.empty()) << "Seattle's stations are out of reach of the rest";
    RunResult filed = plan(all);
    EXPECT_EQ(filed.status, 0);
    EXPECT_EQ(filed.err, after_banner("")) << "no range warning";

    // Nor a warning from lint: the radials are even, as kesp stores them.
    write_file(folder.file("suggestions.txt"), all);
    RunResult lint = db({"lint", "suggestions.txt"});
    EXPECT_EQ(lint.status, 0);
    EXPECT_EQ(lint.out, "");
    EXPECT_EQ(lint.err, "");

    // Each refusal prints the chain whose largest gap is smallest, each stretch
    // out of range named as kesp warns about it, and names the --max-gap that
    // accepts it: with it that chain is the one given, with one nm less there is none.
    auto block_of = [](const std::string& out) { return out.substr(out.find("\nROUTE ") + 1); };
    for (const std::string& pair : refused) {
        RunResult refusal = db({"suggest", pair});
        std::string message = refusal.err;
        std::size_t at = message.find("; printed is the chain whose largest gap is smallest, appx ");
        ASSERT_NE(at, std::string::npos) << message;
        // 59 is the length of the text searched for above, so the number starts right there; stoul
        // stops at the space before nm. If that wording changes, this number must change with it.
        unsigned gap = static_cast<unsigned>(std::stoul(message.substr(at + 59)));
        // A gap of zero would make gap - 1 below wrap round to a huge unsigned value, so the test
        // stops first.
        ASSERT_GT(gap, 0u) << pair;
        std::string warned;
        write_file(folder.file("gap.txt"), refusal.out);
        std::string kesp_said = kesp({"gap.txt"}).err;
        int stretches = 0;
        // Each matching comment line is turned into the warning that kesp should give. The six
        // characters skipped are the four spaces, the semicolon and the space, so what remains
        // starts at \"out of VOR range\". Order counts too, because the joined text is compared as
        // a whole.
        for (std::size_t line = 0; (line = refusal.out.find("    ; out of VOR range", line)) != std::string::npos; ++line) {
            std::string named = refusal.out.substr(line + 6, refusal.out.find('\n', line) - line - 6);
            warned += "kesp warning: " + named + "\n";
            ++stretches;
        }
        EXPECT_EQ(kesp_said, after_banner(warned)) << "the comments name the stretches kesp warns about";
        // Airport names in a pair have three letters, so the second one starts after the dash at
        // position 4.
        std::string names = pair.substr(0, 3) + " to " + pair.substr(4);
        std::string through = "printed is the chain whose largest gap is smallest, appx " + std::to_string(gap) +
                              " nm, with " + std::to_string(stretches) + (stretches == 1 ? " stretch" : " stretches") +
                              " out of range: --max-gap " + std::to_string(gap) + " accepts it\n";
        EXPECT_EQ(message, "kesp-db: no chain in radio range from " + names + "; " + through);
        EXPECT_NE(refusal.out.find("; this one, "), std::string::npos) << refusal.out;
        EXPECT_NE(refusal.out.find(", has the smallest largest gap, appx " + std::to_string(gap) + " nm, with "),
                  std::string::npos)
            << refusal.out;
        RunResult with_gap = db({"suggest", pair, "--max-gap", std::to_string(gap)});
        EXPECT_EQ(with_gap.status, 0) << pair << with_gap.err;
        EXPECT_NE(with_gap.out.find("its largest gap is appx " + std::to_string(gap) + " nm"), std::string::npos)
            << with_gap.out;
        EXPECT_EQ(block_of(with_gap.out), block_of(refusal.out));
        // With one nm less than the largest gap the request must fail again. Together with the
        // success just above, this shows that the printed number is the smallest limit that works
        // and not merely a sufficient one.
        RunResult one_less = db({"suggest", pair, "--max-gap", std::to_string(gap - 1)});
        EXPECT_EQ(one_less.status, 1) << pair;
        // The first half of the message now speaks of the limit that was asked for, while the
        // advice after it stays the same as without --max-gap.
        EXPECT_EQ(one_less.err, "kesp-db: no chain with gaps of at most appx " + std::to_string(gap - 1) +
                                    " nm from " + names + "; " + through);
        EXPECT_EQ(block_of(one_less.out), block_of(refusal.out));
    }
}

TEST_F(CompanionOnSample, SuggestFilesOnlyWhenAskedAndRefusesAnUncrossableGap)
{
    std::string before = routes();
    // The pair is given in small letters and printed in capitals. Without --file the block goes to
    // standard output and ROUTES.BIN must not change.
    RunResult shown = db({"suggest", "abq-atl"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("\nROUTE ABQ-ATL\n  DIRECT\n    ABQ "), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\n    ATL "), std::string::npos);
    EXPECT_EQ(routes(), before);

    // The sample has a route for every pair.
    RunResult kept = db({"suggest", "ABQ-ATL", "--file"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err, "kesp-db: not filed: ROUTES.BIN holds a route for ABQ-ATL; --force replaces it\n");
    EXPECT_EQ(routes(), before);
    RunResult filed = db({"suggest", "ABQ-ATL", "--file", "--force"});
    ASSERT_EQ(filed.status, 0) << filed.err;
    EXPECT_EQ(filed.err, "kesp-db: filed ABQ-ATL into ROUTES.BIN\n");
    // Reads the route back through kesp, so the filing is checked by the program that uses it. The
    // suggestion says DIRECT, where the report says AIRWAY DIRECT.
    RunResult report = kesp({"REPORT", "ABQ-ATL"});
    EXPECT_NE(report.out.find("ROUTE ABQ-ATL\n  AIRWAY DIRECT\n    ABQ "), std::string::npos) << report.out;

    // Seattle's stations are out of reach of the rest of the sample: the
    // chain with the smallest largest gap is printed, and neither filed nor written.
    const std::string seattle =
        "; kesp-db suggest: no chain of radio stations from ABQ to SEA stays in radio range;\n"
        "; this one, 1358 nm, has the smallest largest gap, appx 41 nm, with 3 stretches out of range.\n"
        "; The radials are computed from the map and should be checked.\n"
        "ROUTE ABQ-SEA\n  DIRECT\n    ABQ 306\n"
        "    ; out of VOR range between ABQ and HTT for appx 3 nm\n    HTT 316\n    ABF 302\n"
        "    ; out of VOR range between ABF and VGA for appx 18 nm\n    VGA 258\n    XEP 332\n"
        "    ; out of VOR range between XEP and UOQ for appx 41 nm\n    UOQ 58\n    SEA 58\n";
    // The figure 41 is the largest of the three gaps listed in the plan, 3, 18 and 41 nm. It is
    // the worst single stretch and not their sum, 62, and so is the limit that accepts the chain.
    const std::string gap_message = "kesp-db: no chain in radio range from ABQ to SEA; printed is the chain whose "
                                    "largest gap is smallest, appx 41 nm, with 3 stretches out of range: --max-gap "
                                    "41 accepts it";
    RunResult refused = db({"suggest", "ABQ-SEA"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, seattle);
    EXPECT_EQ(refused.err, gap_message + "\n");
    // A new snapshot is needed because filing ABQ-ATL with --force has already changed the file
    // since the first one.
    std::string filed_so_far = routes();
    RunResult not_filed = db({"suggest", "ABQ-SEA", "--file"});
    EXPECT_EQ(not_filed.status, 1);
    EXPECT_EQ(not_filed.out, seattle);
    EXPECT_EQ(not_filed.err, gap_message + "; nothing is filed\n");
    EXPECT_EQ(routes(), filed_so_far);
    // The existing plan holds a single comment, so any write by the refused --into would show.
    write_file(folder.file("plan.txt"), "; mine\n");
    RunResult not_written = db({"suggest", "ABQ-SEA", "--into", "plan.txt"});
    EXPECT_EQ(not_written.status, 1);
    EXPECT_EQ(not_written.out, seattle);
    EXPECT_EQ(not_written.err, gap_message + "; plan.txt is left as it is\n");
    EXPECT_EQ(read_file(folder.file("plan.txt")), "; mine\n");
    RunResult gap = db({"suggest", "ABQ-SEA", "--max-gap", "200"});
    EXPECT_EQ(gap.status, 0) << gap.err;
    EXPECT_NE(gap.out.find("but no chain stays in radio range: its largest gap is appx "), std::string::npos);

    EXPECT_EQ(db({"suggest", "ABQ-XYZ"}).status, 2);
    EXPECT_EQ(db({"suggest", "ABQ-ATL", "--from", "NOPE"}).err, "kesp-db: node NOPE not found in NODES.BIN\n");
}

// suggest --into: the pair's block replaced or appended, the plan made when
// it is not there; what is not a plan, or is read by kesp otherwise than
// line by line, is refused and left as it is.
TEST_F(CompanionOnSample, SuggestIntoPutsThePairsBlockIntoAPlan)
{
    // The expected block for ABQ-PHX, shared by the cases that write it, so that a made, a
    // replaced and an appended block are held to the same text.
    const std::string block = "ROUTE ABQ-PHX\n  DIRECT\n    ABQ 252\n    SDYT 246\n    PHX 246\n";
    const std::string checked = "; its radials are computed from the map and should be checked\n";
    const std::string usage = "kesp-db: try 'kesp-db suggest --help' for more information\n";
    const std::string kept = "; mine\nROUTE PHX ABQ\n  DIRECT\n    XYZ 1\n; the report's\nREPORT ABQ-PHX\n";
    std::filesystem::create_directory(folder.file("folder"));
    // The cases cover the ways into a plan and the refusals. Three details to keep: a file with CR
    // LF line ends gets a block with the same ends, a last line without a newline is ended before
    // the block is appended, and the text with a NUL needs its length, 16, because a plain literal
    // would be cut off there.
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool exists;       // whether what --into names is a file before
        std::string plan;  // what it holds before
        std::string holds; // and after
        int status;
        std::string err;
    } cases[] = {
        {"made", {"--into", "new.txt"}, false, "", block, 0,
         "kesp-db: new.txt: created with the ROUTE block of ABQ-PHX" + checked},
        {"replaced, the other direction, the comments around kept", {"--into=p.txt"}, true, kept,
         "; mine\n" + block + "; the report's\nREPORT ABQ-PHX\n", 0,
         "kesp-db: p.txt: replaced the ROUTE block of ABQ-PHX at lines 2-4" + checked},
        {"the last of two", {"--into", "p.txt"}, true, "ROUTE ABQ-PHX\r\nDIRECT\r\nXYZ 1\r\nROUTE PHX-ABQ\r\nDIRECT\r\n",
         "ROUTE ABQ-PHX\r\nDIRECT\r\nXYZ 1\r\nROUTE ABQ-PHX\r\n  DIRECT\r\n    ABQ 252\r\n    SDYT 246\r\n"
         "    PHX 246\r\n",
         0,
         "kesp-db: p.txt: replaced the ROUTE block of ABQ-PHX at lines 4-5, the last of its 2 blocks (the one kesp "
         "keeps)" + checked},
        {"appended", {"--into", "p.txt"}, true, "REPORT ABQ-PHX", "REPORT ABQ-PHX\n\n" + block, 0,
         "kesp-db: p.txt: added the ROUTE block of ABQ-PHX at line 3" + checked},
        {"a data file", {"--into", "routes.bin"}, false, "", "", 2,
         "kesp-db: routes.bin: kesp takes a file of that name in DIR for its ROUTES.BIN, so it is not written; give "
         "--into another plan\n"},
        {"not a plan", {"--into", "p.txt"}, true, std::string("ROUTE ABQ-PHX\n\x01\0", 16),
         std::string("ROUTE ABQ-PHX\n\x01\0", 16), 2,
         "kesp-db: p.txt: it holds a NUL byte (at byte 16), so it is not a plan and is left as it is; give --into "
         "another plan\n"},
        {"a Ctrl-Z", {"--into", "p.txt"}, true, "ROUTE ABQ-PHX\n\x1a\n", "ROUTE ABQ-PHX\n\x1a\n", 2,
         "kesp-db: p.txt: line 2 holds a Ctrl-Z byte, where kesp stops reading, so it is left as it is; remove the "
         "byte, or give --into another plan\n"},
        {"a folder", {"--into", "folder"}, false, "", "", 2,
         "kesp-db: folder is not a regular file; --into rewrites only regular files\n"},
        {"standard output", {"--into", "-"}, false, "", "", 2,
         "kesp-db: --into needs a plan file; without it the plan goes to standard output\n" + usage},
        {"with --file", {"--into", "p.txt", "--file"}, true, "", "", 2,
         "kesp-db: --into and --file do not go together; file the plan with kesp PLAN\n" + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // \"--into=\" is seven characters long, so a longer first word is the glued form with the
        // file name after it. Otherwise the name is the second word.
        std::string target = c.arguments[0].size() > 7 ? c.arguments[0].substr(7) : c.arguments[1];
        // The first case has to create this file, so a copy left over from earlier must not exist.
        std::remove(folder.file("new.txt").c_str());
        if (c.exists)
            write_file(folder.file(target), c.plan);
        std::string before = routes();
        std::vector<std::string> arguments{"suggest", "ABQ-PHX"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        RunResult result = db(arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(with_dir(result.err, folder.path()), c.err);
        EXPECT_EQ(routes(), before);
        // The target is read back if it was there before or the run succeeded. In the refused
        // cases that start without a plan, such as the folder, there is no file content to
        // compare.
        if (c.exists || c.status == 0) {
            EXPECT_EQ(read_file(folder.file(target)), c.holds);
        }
    }
    // kesp files what was put in.
    write_file(folder.file("p.txt"), kept);
    ASSERT_EQ(db({"suggest", "ABQ-PHX", "--into", "p.txt"}).status, 0);
    RunResult filed = kesp({"p.txt"});
    EXPECT_EQ(filed.status, 0) << filed.err;
    EXPECT_NE(filed.out.find("ROUTE ABQ-PHX\n  AIRWAY DIRECT\n    ABQ 252\n"), std::string::npos) << filed.out;
}

TEST_F(CompanionOnSample, SuggestFileReplacesAStoredOrDamagedRouteOnlyWithForce)
{
    // The sample's nodes with a ROUTES.BIN of one hand-made route and one damaged entry.
    ASSERT_EQ(db({"new", "--force"}).status, 0);
    ASSERT_EQ(plan("ROUTE ABQ ATL\nDIRECT\nABQ 90\nATL 90\n").status, 0);
    std::string file = routes();
    // The entry of (DEN, DFW) is damaged while the cases ask for DFW-DEN. The refusal must
    // therefore look at both directions, and it names the one that holds the damage.
    std::size_t damaged = static_cast<std::size_t>(2 * (26 * airport_index("DEN") + airport_index("DFW")));
    file[damaged] = '\x60';  // 60000, past the data; DFW-DEN itself has no route
    file[damaged + 1] = '\xEA';
    write_file(folder.file("ROUTES.BIN"), file);
    // The cases run in order on one file. The refusals for ABQ-ATL and DFW-DEN have to come before
    // the forced filings, which replace the hand-made route and the damaged entry they rely on.
    struct Case {
        const char* pair;
        bool force;
        int status;
        const char* err;  // the whole error stream when refused, else how it ends
    } cases[] = {
        {"ABQ-ATL", false, 1, "kesp-db: not filed: ROUTES.BIN holds a route for ABQ-ATL; --force replaces it\n"},
        {"ATL-ABQ", false, 1, "kesp-db: not filed: ROUTES.BIN holds a route for ATL-ABQ; --force replaces it\n"},
        {"DFW-DEN", false, 1,
         "kesp-db: not filed: ROUTES.BIN holds a damaged route for DEN-DFW; --force replaces it\n"},
        {"ABQ-BOS", false, 0, "kesp-db: filed ABQ-BOS into ROUTES.BIN\n"},  // no route: nothing to lose
        {"ABQ-ATL", true, 0, "kesp-db: filed ABQ-ATL into ROUTES.BIN\n"},
        {"DFW-DEN", true, 0, "kesp-db: filed DFW-DEN into ROUTES.BIN\n"},
    };
    for (const Case& c : cases) {
        std::string before = routes();
        std::vector<std::string> arguments{"suggest", c.pair, "--file"};
        if (c.force)
            arguments.push_back("--force");
        RunResult result = db(arguments);
        EXPECT_EQ(result.status, c.status) << c.pair << result.err;
        if (c.status != 0) {
            EXPECT_EQ(result.err, c.err);
            // A refusal must leave the file as it was, byte for byte, and there is no new route to
            // read back.
            EXPECT_EQ(routes(), before) << c.pair;
            continue;
        }
        std::string end = c.err;
        // Only the end of the stream is compared, so its length is checked first: with a shorter
        // text the subtraction below would wrap round.
        ASSERT_GE(result.err.size(), end.size()) << result.err;
        EXPECT_EQ(result.err.substr(result.err.size() - end.size()), end);
        RunResult report = kesp({"REPORT", c.pair});
        // The report must open its leg at the first airport of the pair as it was asked for. For
        // DFW-DEN that is DFW, although the damaged entry belonged to DEN-DFW.
        EXPECT_NE(report.out.find("  AIRWAY DIRECT\n    " + std::string(c.pair, 3) + " "), std::string::npos)
            << report.out;
    }
}

// Covers the three things map can draw and where the picture goes: map.svg or map.html in the
// folder by default, standard output with -o -.
TEST_F(CompanionOnSample, MapDrawsTheDatabaseAPairOrAPlan)
{
    RunResult whole = db({"map"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::string svg = read_file(folder.file("map.svg"));
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    // The closing tag and its newline are seven characters; finding them at the very end shows
    // that the picture was written completely.
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_NE(svg.find("every stored route"), std::string::npos);

    RunResult pair = db({"map", "PHX-LAS", "-o", "-"});
    ASSERT_EQ(pair.status, 0) << pair.err;
    // A pair may be asked for in either direction. The drawn route keeps the direction in which it
    // is filed, LAS-PHX, while the title repeats the words of the command.
    EXPECT_NE(pair.out.find("data-pair=\"LAS-PHX\""), std::string::npos) << "named as filed";
    EXPECT_NE(pair.out.find(": PHX-LAS</text>"), std::string::npos) << "the title names the pair";

    RunResult page = db({"map", "--html", "ABQ-ATL"});
    ASSERT_EQ(page.status, 0) << page.err;
    std::string html = read_file(folder.file("map.html"));
    EXPECT_NE(html.find("<pre class=\"plan\" data-pair=\"ABQ-ATL\" hidden>\n; Clearance data for ABQ-ATL\n"),
              std::string::npos);
    EXPECT_EQ(html.find("<script src"), std::string::npos) << "self-contained";

    write_file(folder.file("plan.txt"), "ROUTE ABQ ATL\nDIRECT\nABQ 90\nREPORT ABQ ATL\nROUTE ABQ BOS\nDIRECT\nNOPE 1\n");
    RunResult bad = db({"map", "--plan", "plan.txt", "-o", "-"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "") << "neither the report nor a picture";
    EXPECT_EQ(bad.err, "kesp-db: plan.txt:7:1: error: node NOPE not found in database [unknown-node]\n");
}

} // namespace
