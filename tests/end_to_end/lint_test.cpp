// kesp-db lint: every finding of a plan at its place, as text and as JSON,
// the safe fixes, and agreement with kesp itself on random plans.
#include "end_to_end/kesp_run.h"

#include <random>

#include "companion/store/sample_database.h"
#include "database/node_database.h"
#include "support/random_plan.h"

namespace {

// Runs kesp-db lint on a plan in the folder KespRun has filled with NODES.BIN and ROUTES.BIN, and
// compares its findings with fixed text or with what kesp does on the same plan. The plan goes
// through p.txt: lint() writes it, and the tests then read it back after --fix or hand it to
// kesp({"p.txt"}). Databases in the folder carry over from one run to the next, so a test that
// files routes has to put ROUTES.BIN back itself.
class Lint : public KespRun {
protected:
    // Overwrites p.txt with `text` on each call, so a plan that --fix has rewritten is lost if
    // this is called again. The program runs inside the folder and gets the bare name, which is
    // why findings begin with "p.txt:" and no directory. Options go between the command and the
    // file name.
    RunResult lint(const std::string& text, const std::vector<std::string>& options = {})
    {
        write_file(folder.file("p.txt"), text);
        std::vector<std::string> arguments = {"lint"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("p.txt");
        return run_program(built_program("kesp-db"), arguments, folder.path());
    }
};

// Each case compares the complete output, so order, caret widths and the closing count matter as
// well as the messages. Findings need not come in column order: in the last case the missing
// airway name at 5:7 stands before the empty leg at 5:1.
TEST_F(Lint, GivesEveryFindingAtItsPlace)
{
    const std::string long_comment = ";" + std::string(140, 'x') + "\n";
    struct Case {
        const char* what;
        std::string plan;
        // 1 where the plan has at least one error, 0 where it has warnings alone, as in the case
        // of the ignored words.
        int status;
        std::string out;
    } cases[] = {
        {"several errors in one block", "ROUTE ABQ ATL\nDIRECT\nNOPE 2\nTCC 360\nTCC 4\nTCC 1000\n", 1,
         "p.txt:3:1: error: node NOPE not found in database [unknown-node]\n"
         "    3 | NOPE 2\n"
         "      | ^~~~\n"
         "p.txt:4:5: error: invalid radial '360' [radial-out-of-range]\n"
         "    4 | TCC 360\n"
         "      |     ^~~\n"
         "      = help: a radial is a whole number from 0 to 359\n"
         "p.txt:6:5: error: expected 1- to 3-character radial [token-too-long]\n"
         "    6 | TCC 1000\n"
         "      |     ^~~~\n"
         "3 errors, 0 warnings\n"},
        {"ignored words on each kind of line",
         "ROUTE ABQ ATL VIA\nDIRECT ZUN 2\nTCC 2 ZUN\nAIRWAY V1 X\nABQ 4\nREPORT ABQ ATL NOW\n", 0,
         "p.txt:1:15: warning: kesp ignores \"VIA\" after the pair of airports: it files the line without it [ignored-words]\n"
         "    1 | ROUTE ABQ ATL VIA\n"
         "      |               ^~~\n"
         "p.txt:2:8: warning: kesp ignores \"ZUN 2\" after DIRECT: it files the line without it [ignored-words]\n"
         "    2 | DIRECT ZUN 2\n"
         "      |        ^~~~~\n"
         "p.txt:3:7: warning: kesp ignores \"ZUN\" after the radial: it files the line without it [ignored-words]\n"
         "    3 | TCC 2 ZUN\n"
         "      |       ^~~\n"
         "p.txt:4:11: warning: kesp ignores \"X\" after the airway name: it files the line without it [ignored-words]\n"
         "    4 | AIRWAY V1 X\n"
         "      |           ^\n"
         "p.txt:6:16: warning: kesp ignores \"NOW\" after the pair of airports [ignored-words]\n"
         "    6 | REPORT ABQ ATL NOW\n"
         "      |                ^~~\n"
         "0 errors, 5 warnings; 5 fixable with --fix\n"},
        {"a long line before an error: kesp counts it twice, and its rest is no comment",
         long_comment + "ROUTE ABQ XXX\n", 1,
         "p.txt:1:128: warning: line longer than 126 characters: kesp reads the rest as a line of its own [long-line]\n"
         "    1 | ;xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
         "      |                                                                                                                                ^\n"
         "p.txt:1:128: error: expected ROUTE or REPORT (kesp: line 2) [expected-route-or-report]\n"
         "    1 | ;xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
         "      |                                                                                                                                ^~~~~~~~~~~~~~\n"
         "p.txt:2:11: error: destination airport XXX is not a primary (kesp: line 3) [destination-not-primary]\n"
         "    2 | ROUTE ABQ XXX\n"
         "      |           ^~~\n"
         "      = help: closest primary airports: LAX, PHX\n"
         "p.txt:2:7: error: flight plan ABQ-XXX has no AIRWAYs! (kesp: line 3) [no-legs]\n"
         "    2 | ROUTE ABQ XXX\n"
         "      |       ^~~~~~~\n"
         "3 errors, 1 warning; 1 fixable with --unsafe-fixes\n"},
        {"CR LF, and a byte-order mark that makes a comment a word",
         "\xEF\xBB\xBF; plan\r\nROUTE ABQ ATL\r\nDIRECT\r\nTCC 3\r\n", 1,
         "p.txt:1:1: warning: UTF-8 byte-order mark at the start: kesp reads it as part of the first word [byte-order-mark]\n"
         "    1 | \xEF\xBB\xBF; plan\n"
         "      | ^~~\n"
         "p.txt:1:1: error: expected ROUTE or REPORT [expected-route-or-report]\n"
         "    1 | \xEF\xBB\xBF; plan\n"
         "      | ^~~~~~~~~\n"
         "p.txt:4:5: warning: odd radial 3 is stored as 2 [odd-radial]\n"
         "    4 | TCC 3\n"
         "      |     ^\n"
         "1 error, 2 warnings; 2 fixable with --fix\n"},
        {"an error in a ROUTE or leg line costs only that line: the block is read on", "ROUTE ABQ\nDIRECT\nNOPE 2\nROUTE ABQ ATL\nAIRWAY\n", 1,
         "p.txt:1:10: error: expected 1- to 3-character airport ID [missing-token]\n"
         "    1 | ROUTE ABQ\n"
         "      |          ^\n"
         "p.txt:3:1: error: node NOPE not found in database [unknown-node]\n"
         "    3 | NOPE 2\n"
         "      | ^~~~\n"
         "p.txt:5:7: error: expected 1- to 6-character airway name [missing-token]\n"
         "    5 | AIRWAY\n"
         "      |       ^\n"
         "p.txt:5:1: error: leg 1 of flight ABQ-ATL has no nodes! [leg-without-nodes]\n"
         "    5 | AIRWAY\n"
         "      | ^~~~~~\n"
         "4 errors, 0 warnings\n"},
    };
    for (const Case& c : cases) {
        RunResult result = lint(c.plan);
        // The exit status is checked apart from the text, because a script sees no more than that;
        // stderr is shown in case the program failed before it could lint.
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.what;
    }
}

// Every problem in one pass: lint reads on after an error in a ROUTE, leg or
// REPORT line, shows the warnings of a line with an error, and names the
// likely cause where kesp's message points elsewhere.
TEST_F(Lint, NamesTheLikelyCauseBesideKespsError)
{
    struct Case {
        const char* what;
        std::string plan;
        std::string out;
    } cases[] = {
        {"a DIRECT after node lines: kesp reads it as a node", "ROUTE ABQ ATL\nDIRECT\nTCC 2\n  DIRECT\nZUN 4\n",
         "p.txt:4:3: error: a ROUTE line is missing above this leg (kesp: node DIRECT not found in database) [unknown-node]\n"
         "    4 |   DIRECT\n"
         "      |   ^~~~~~\n"
         "      = help: insert a ROUTE line above this leg: ROUTE ?\?\?-?\?\? with the route's airports\n"
         "1 error, 0 warnings\n"},
        {"a misspelt leg keyword: kesp says the ROUTE line has no legs; its node lines are read on",
         "ROUTE ABQ ATL\n  DIRCT\n    NOPE 2\nREPORT ABQ ATL\n", "p.txt:1:7: error: DIRCT may be a misspelt DIRECT (kesp: line 2: flight plan ABQ-ATL has no AIRWAYs!) [no-legs]\n"
             "    1 | ROUTE ABQ ATL\n"
             "      |       ^~~~~~~\n"
             "p.txt:2:3: note: replace DIRCT with DIRECT\n"
             "    2 |   DIRCT\n"
             "      |   ^~~~~\n"
             "p.txt:3:5: error: node NOPE not found in database [unknown-node]\n"
             "    3 |     NOPE 2\n"
             "      |     ^~~~\n"
             "2 errors, 0 warnings; 1 fixable with --unsafe-fixes\n"},
        {"legs before any ROUTE line, at the column of their first word", "  DIRECT\n    TCC 2\n", "p.txt:1:3: error: a ROUTE line is missing above this leg (kesp: expected ROUTE or REPORT) [expected-route-or-report]\n"
            "    1 |   DIRECT\n"
            "      |   ^~~~~~\n"
            "      = help: insert a ROUTE line above this leg: ROUTE ?\?\?-?\?\? with the route's airports\n"
            "1 error, 0 warnings\n"},
        {"a misspelt ROUTE", "ROUT ABQ ATL\nDIRECT\nTCC 2\n", "p.txt:1:1: error: ROUT may be a misspelt ROUTE (kesp: expected ROUTE or REPORT) [expected-route-or-report]\n"
            "    1 | ROUT ABQ ATL\n"
            "      | ^~~~~~~~~~~~\n"
            "p.txt:1:1: note: replace ROUT with ROUTE\n"
            "    1 | ROUT ABQ ATL\n"
            "      | ^~~~\n"
            "1 error, 0 warnings; 1 fixable with --unsafe-fixes\n"},
        {"an airport that is no primary, and words after it; the block is read on",
         "ROUTE ABQ ATX VIA\nAIRWAY\nTCC 3\nAIRWAY V1\nNOPE 9X\n", "p.txt:1:11: error: destination airport ATX is not a primary [destination-not-primary]\n"
             "    1 | ROUTE ABQ ATX VIA\n"
             "      |           ^~~\n"
             "      = help: closest primary airports: ATL, ABQ, DTW\n"
             "p.txt:1:15: warning: kesp ignores \"VIA\" after the pair of airports: it files the line without it [ignored-words]\n"
             "    1 | ROUTE ABQ ATX VIA\n"
             "      |               ^~~\n"
             "p.txt:2:7: error: expected 1- to 6-character airway name [missing-token]\n"
             "    2 | AIRWAY\n"
             "      |       ^\n"
             "p.txt:3:5: warning: odd radial 3 is stored as 2 [odd-radial]\n"
             "    3 | TCC 3\n"
             "      |     ^\n"
             "p.txt:5:1: error: node NOPE not found in database [unknown-node]\n"
             "    5 | NOPE 9X\n"
             "      | ^~~~\n"
             "p.txt:5:6: error: invalid radial '9X' [invalid-radial]\n"
             "    5 | NOPE 9X\n"
             "      |      ^~\n"
             "      = help: a radial is a whole number from 0 to 359\n"
             "4 errors, 2 warnings; 2 fixable with --fix, 1 more with --unsafe-fixes\n"},
        {"the warnings of a node line with an error", "ROUTE ABQ ATL\nDIRECT\nTCX 3 NOW\n", "p.txt:3:1: error: node TCX not found in database [unknown-node]\n"
            "    3 | TCX 3 NOW\n"
            "      | ^~~\n"
            "      = help: closest names in NODES.BIN: TCC\n"
            "p.txt:3:5: warning: odd radial 3 is stored as 2 [odd-radial]\n"
            "    3 | TCX 3 NOW\n"
            "      |     ^\n"
            "p.txt:3:7: warning: kesp ignores \"NOW\" after the radial: it files the line without it [ignored-words]\n"
            "    3 | TCX 3 NOW\n"
            "      |       ^~~\n"
            "1 error, 2 warnings; 2 fixable with --fix, 1 more with --unsafe-fixes\n"},
        {"a stretch out of range in a block with errors, and how to bridge it",
         "ROUTE ABQ ATL\nDIRECT\nNOPE 2\nTCC 360\nFAR 6\n",
         "p.txt:3:1: error: node NOPE not found in database [unknown-node]\n"
         "    3 | NOPE 2\n"
         "      | ^~~~\n"
         "p.txt:4:5: error: invalid radial '360' [radial-out-of-range]\n"
         "    4 | TCC 360\n"
         "      |     ^~~\n"
         "      = help: a radial is a whole number from 0 to 359\n"
         "p.txt:5:1: warning: out of VOR range between TCC and FAR for appx 2687 nm [out-of-vor-range]\n"
         "    5 | FAR 6\n"
         "      | ^~~\n"
         "      = help: kesp warns of this once the block's errors are mended\n"
         "      = help: kesp-db suggest ABQ-ATL --into PLAN, or --unsafe-fixes, puts an in-range chain here where one exists\n"
         "2 errors, 1 warning\n"},
        {"an error in a REPORT line costs only that line", "REPORT ABQ ATX NOW\nREPORT ABQ ABQ\nREPORT ABQ ATL\n",
         "p.txt:1:12: error: airport ATX is unknown [unknown-airport]\n"
         "    1 | REPORT ABQ ATX NOW\n"
         "      |            ^~~\n"
         "p.txt:2:8: error: can't report route for ABQ-ABQ [same-airport]\n"
         "    2 | REPORT ABQ ABQ\n"
         "      |        ^~~~~~~\n"
         "2 errors, 0 warnings\n"},
    };
    for (const Case& c : cases) {
        // Plain text is asked for outright, so the expected strings hold no escape sequences
        // whatever the default for colour is.
        RunResult result = lint(c.plan, {"--color=never"});
        EXPECT_EQ(result.out, c.out) << c.what;
        // Findings belong on stdout: even a plan full of errors must leave stderr empty.
        EXPECT_EQ(result.err, "") << c.what;
    }
    // The notes in JSON, each at its place.
    RunResult json = lint("ROUTE ABQ ATL\n  DIRCT\n    TCC 2\n", {"--format=json"});
    EXPECT_EQ(json.out, "{\"code\":\"no-legs\",\"column\":7,\"end_column\":14,\"end_line\":1,\"file\":\"p.txt\",\"fixes\":[{\"edits\":[{\"column\":3,\"end_column\":8,\"end_line\":2,\"line\":2,\"text\":\"DIRECT\"}],\"safe\":false,\"title\":\"replace DIRCT with DIRECT\"}],\"kesp_line\":2,\"line\":1,\"message\":\"DIRCT may be a misspelt DIRECT (kesp: flight plan ABQ-ATL has no AIRWAYs!)\",\"notes\":[{\"column\":3,\"end_column\":8,\"end_line\":2,\"line\":2,\"message\":\"replace DIRCT with DIRECT\"}],\"severity\":\"error\"}\n");
    // Colour when asked, not when NO_COLOR says so on a terminal (here: not one).
    EXPECT_EQ(lint("ROUTE ABQ ATL\nDIRECT\nTCC 3\n", {"--color=always"}).out, "\x1B[1mp.txt:3:5:\x1B[m \x1B[1;35mwarning:\x1B[m odd radial 3 is stored as 2 [odd-radial]\n"
              "    3\x1B[1;36m | \x1B[mTCC 3\n"
              "     \x1B[1;36m | \x1B[m    \x1B[1;32m^\x1B[m\n"
              "0 errors, 1 warning; 1 fixable with --fix\n");
    // The output is captured and not a terminal, so auto must come out without a single escape
    // character.
    EXPECT_EQ(lint("ROUTE ABQ ATL\nDIRECT\nTCC 3\n", {"--color=auto"}).out.find('\x1b'), std::string::npos);
    // The plan has just a warning and would give 0, so the 2 comes from the unknown colour. It
    // differs from the 1 that stands for errors found in a plan.
    EXPECT_EQ(lint("ROUTE ABQ ATL\nDIRECT\nTCC 3\n", {"--color=blue"}).status, 2);
}

TEST_F(Lint, WritesJsonWithFixesAndAppliesTheSafeOnes)
{
    // One node line with two findings of different kinds: the guess TCC for TCX is marked unsafe,
    // while writing 2 for 3 is safe because kesp stores that value anyway.
    RunResult json = lint("ROUTE ABQ ATL\nDIRECT\nTCX 3\n", {"--format=json"});
    EXPECT_EQ(json.status, 1);
    // One object per line and no closing count, so that each line can be parsed alone. kesp_line
    // is 3 for the error and 0 for the warning.
    EXPECT_EQ(json.out,
              "{\"code\":\"unknown-node\",\"column\":1,\"end_column\":4,\"end_line\":3,\"file\":\"p.txt\",\"fixes\":[{\"edits\":[{\"column\":1,\"end_column\":4,\"end_line\":3,\"line\":3,\"text\":\"TCC\"}],\"safe\":false,\"title\":\"replace with TCC\"}],\"kesp_line\":3,\"line\":3,\"message\":\"node TCX not found in database\",\"notes\":[{\"column\":1,\"end_column\":4,\"end_line\":3,\"line\":3,\"message\":\"closest names in NODES.BIN: TCC\"}],\"severity\":\"error\"}\n"
              "{\"code\":\"odd-radial\",\"column\":5,\"end_column\":6,\"end_line\":3,\"file\":\"p.txt\",\"fixes\":[{\"edits\":[{\"column\":5,\"end_column\":6,\"end_line\":3,\"line\":3,\"text\":\"2\"}],\"safe\":true,\"title\":\"write 2\"}],\"kesp_line\":0,\"line\":3,\"message\":\"odd radial 3 is stored as 2\",\"notes\":[],\"severity\":\"warning\"}\n");

    // Six fixes are expected: the byte-order mark, EXTRA, the radial 3 and ZUN are one each, which
    // leaves two for the last line. There ABQ-91 becomes ABQ 90: the hyphen gives way to a space,
    // and the odd 91 goes down to the even number below it, as 3 goes to 2.
    const std::string plan = "\xEF\xBB\xBFROUTE ABQ ATL EXTRA\nDIRECT\nTCC 3 ZUN\nABQ-91\n";
    RunResult fixed = lint(plan, {"--fix"});
    EXPECT_EQ(fixed.err, "kesp-db: p.txt: applied 6 safe fixes\n");
    EXPECT_EQ(read_file(folder.file("p.txt")), "ROUTE ABQ ATL\nDIRECT\nTCC 2\nABQ 90\n");
    // With everything mended there is no finding left to print, not even a count; the note about
    // the fixes goes to stderr.
    EXPECT_EQ(fixed.out, "");
    EXPECT_EQ(fixed.status, 0);
}

// A plan of random lines that are nearly right: kesp fails exactly when lint
// finds an error, and kesp's message is lint's first error.
TEST_F(Lint, AgreesWithKespOnRandomPlans)
{
    const char* lines[] = {"ROUTE ABQ ATL", "ROUTE ABQ ABQ", "ROUTE ABQ XXX", "ROUTE BOS", "REPORT ABQ ATL",
                           "REPORT ABQ ORD", "DIRECT", "DIRECT ZUN", "AIRWAY V12", "AIRWAY", "AIRWAY TOOLONG",
                           "TCC 2", "TCC 3", "ABQ -91", "NOPE 2", "TCC 360", "TCC 9X", "TCC", "ZUN 4 X",
                           "; comment", "", "FAR 10"};
    // A fixed seed, and plain remainders in place of a standard distribution: the numbers mt19937
    // gives are laid down by the C++ standard, those of a distribution are not. The same plans
    // therefore come up on every platform, and a failure can be repeated.
    std::mt19937 random(16);
    for (int trial = 0; trial < 150; ++trial) {
        std::string plan;
        int count = 1 + static_cast<int>(random() % 9);
        for (int i = 0; i < count; ++i)
            plan += std::string(lines[random() % (sizeof lines / sizeof lines[0])]) + "\n";
        // An earlier trial may have filed routes, so each one starts from the same database.
        write_file(folder.file("ROUTES.BIN"), full_routes_bin());
        // lint has to come first: it writes the p.txt that kesp reads on the next line.
        RunResult linted = lint(plan);
        RunResult filed = kesp({"p.txt"});
        std::size_t error = linted.out.find(": error: ");
        // Both directions are checked: an error kesp does not raise fails the test just as one
        // that lint misses. Warnings do not count, as the search is for ": error: " alone.
        ASSERT_EQ(filed.status == 1, error != std::string::npos) << plan << linted.out << filed.err;
        if (error == std::string::npos)
            continue;
        // The message runs from after ": error: ", which is 9 characters long, up to the bracket
        // of the code. From "p.txt:3:1: error: node NOPE not found in database [unknown-node]"
        // this takes "node NOPE not found in database", and the lines below take 3 as the line.
        std::string first = linted.out.substr(error + 9, linted.out.find(" [", error) - error - 9);
        std::size_t line_start = linted.out.rfind('\n', error);
        line_start = (line_start == std::string::npos ? 0 : line_start + 1) + 6;  // after "p.txt:"
        std::string line = linted.out.substr(line_start, linted.out.find(':', line_start) - line_start);
        // Where lint names the likely cause first, kesp's words follow it in brackets.
        std::size_t cause = first.find(" (kesp: ");
        bool cause_first = cause != std::string::npos && first.find(": ", cause + 8) != std::string::npos;
        if (cause != std::string::npos && first.compare(cause, 13, " (kesp: line ") != 0)
            cause_first = true;
        if (cause_first) {
            first = first.substr(cause + 8, first.size() - cause - 9);
            if (first.compare(0, 5, "line ") == 0) {
                line = first.substr(5, first.find(':') - 5);
                first = first.substr(first.find(':') + 2);
            }
        }
        std::size_t kesp_line = cause_first ? std::string::npos : first.find(" (kesp: line ");
        if (kesp_line != std::string::npos) {
            line = first.substr(kesp_line + 13, first.size() - kesp_line - 14);
            first = first.substr(0, kesp_line);
        }
        // Cuts the first line of kesp's stderr, the banner, so the error has to follow right after
        // it.
        std::string said = filed.err.substr(filed.err.find('\n') + 1);
        std::string expected = "kesp: line " + line + ": " + first + "\n";
        // Compares just the beginning, so whatever kesp prints after its first error plays no
        // part.
        ASSERT_EQ(said.substr(0, expected.size()), expected) << plan << linted.out;
    }
}

// lint --fix applies only what keeps kesp's filing: over random plans on the
// sample database, kesp files the fixed plan to the same bytes, with the same
// messages and status, and a second --fix finds nothing left to apply.
TEST_F(Lint, FixKeepsWhatKespFilesOnRandomPlans)
{
    SampleDatabase sample = make_sample_database();
    std::vector<std::string> names;
    for (int k = 1; k <= node_database.count; ++k)
        if (find_node(node_at(k).name) == k)
            names.push_back(node_at(k).name);
    // Replaces the small database from SetUp(), so that the programs know the nodes whose names
    // the random plans use.
    write_file(folder.file("NODES.BIN"), sample.nodes);
    std::mt19937 random(2412);
    int rewritten = 0;
    for (int trial = 0; trial < 120; ++trial) {
        std::string plan = random_plan(random, names);
        // Adds the plan to the message of any check that fails in this trial.
        SCOPED_TRACE("plan:\n" + plan);
        write_file(folder.file("ROUTES.BIN"), sample.routes);
        write_file(folder.file("p.txt"), plan);
        RunResult before = kesp({"p.txt"});
        std::string routes_before = routes();
        // The first run may have filed the plan. Without this reset the second run would start
        // from other bytes, and comparing the two would prove nothing.
        write_file(folder.file("ROUTES.BIN"), sample.routes);
        RunResult fixed = lint(plan, {"--fix"});
        // 1 is accepted, since a random plan may hold errors that no safe fix mends; 2 would mean
        // that lint could not do its work.
        ASSERT_NE(fixed.status, 2) << fixed.err;
        std::string fixed_plan = read_file(folder.file("p.txt"));
        rewritten += fixed_plan != plan;
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), sample.routes) << "lint files nothing";
        RunResult after = kesp({"p.txt"});
        EXPECT_EQ(after.status, before.status);
        EXPECT_EQ(after.out, before.out);
        // kesp's errors name the line they are on, so a fix that shifted the lines above an error
        // would show here.
        EXPECT_EQ(after.err, before.err);
        EXPECT_EQ(routes(), routes_before);
        // Runs the program directly, because lint() would first write the unfixed plan back over
        // p.txt.
        RunResult again = run_program(built_program("kesp-db"), {"lint", "--fix", "p.txt"}, folder.path());
        EXPECT_EQ(read_file(folder.file("p.txt")), fixed_plan) << "nothing left to fix: " << again.err;
        // The checks above let the test go on, so it stops here after the first plan that fails,
        // before the files of the next trial replace those of this one.
        if (HasFailure())
            return;
    }
    // Guards against a test that passes because --fix changed nothing: more than 30 of the 120
    // plans must have come out different.
    EXPECT_GT(rewritten, 30);
}

#ifndef _WIN32
// Needs /dev/full. A report that could not be written is status 2, a file
// that cannot be written, never the 1 of a finding a script acts on; also
// where the command ends early, and when a later block of the plan has
// nothing to print.
TEST_F(Lint, UnwritableStandardOutputIsStatusTwo)
{
    const std::string unwritable = "kesp-db: error writing standard output\n";
    // A database with no routes of its own, in which a single pair is then damaged; hence the "1
    // pair" in the message expected from dump.
    std::string damaged = routes_bin({});
    damaged[2] = '\x60';  // (ABQ, ATL) points past the data
    damaged[3] = '\xEA';
    // The first block gives lint an odd radial to warn of and the second gives it nothing. A
    // warning alone means status 0, so the 2 expected below can come only from the failed write.
    write_file(folder.file("p.txt"), "ROUTE ABQ ATL\nDIRECT\nTCC 3\nROUTE ABQ PHX\nDIRECT\nTCC 4\n");
    std::filesystem::create_directory(folder.file("damaged"));
    write_file(folder.file("damaged/NODES.BIN"), standard_nodes_bin());
    write_file(folder.file("damaged/ROUTES.BIN"), damaged);
    struct Case {
        std::vector<std::string> words;
        // The complete stderr. A command with something else to say must still say it: dump of the
        // damaged folder reports the pair first and the failed write after it.
        std::string err;
    } cases[] = {
        {{"lint", "p.txt"}, unwritable},
        {{"fmt", "--check", "p.txt"}, unwritable},
        {{"fmt", "--diff", "p.txt"}, unwritable},
        {{"diff", ".", "damaged"}, unwritable},
        {{"-C", "damaged", "check"}, unwritable},
        {{"dump"}, unwritable},
        {{"-C", "damaged", "dump"},
         "kesp-db: 1 pair has a damaged route, dumped as a comment line (kesp-db check tells more)\n" + unwritable},
    };
    for (const Case& c : cases) {
        // On /dev/full a write fails for lack of space. Short output may stay in a buffer until
        // the program flushes it, so the error can turn up as late as the end of the run, and the
        // status has to reflect it even then.
        RunResult result = run_program(built_program("kesp-db"), c.words, folder.path(), "/dev/full");
        std::string shown;
        for (const std::string& word : c.words)
            shown += word + " ";
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.err, c.err) << shown;
    }
}
#endif

} // namespace
