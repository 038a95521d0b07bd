/*
 * Runs the kesp program on command lines and checks its exit status, its error stream after the
 * banner and what it prints. Status 255 goes with the usage lines, 2 with a missing data file and
 * 1 with the other failures tried here. The fixture KespRun supplies the folder with the data
 * files, and a test that takes one away has to set the folder up again before its next case. The
 * last test, left out on Windows, sends standard output where it cannot be written.
 */
#include <cstdio>

#include "end_to_end/kesp_run.h"

namespace {

const char* const usage_lines = "usage: kesp filename\n       kesp REPORT ID-ID {ID-ID}\n";

TEST_F(KespRun, CommandLineForms)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* err;  // after the banner
    } cases[] = {
        {{}, 255, usage_lines},
        {{"report"}, 0, ""},
        {{"Report"}, 0, ""},
        {{"REPORT", "ABQATL"}, 255, usage_lines},
        {{"REPORT", "ABQ-ATL", "ABQ"}, 255, usage_lines},
        {{"PLAN.TXT"}, 1, "kesp: can't open flight plan file PLAN.TXT\n"},
        {{"REPORT", "XYZ-ABQ"}, 1, "kesp: airport XYZ is unknown\n"},
        {{"REPORT", "abq-xyz"}, 1, "kesp: airport XYZ is unknown\n"},
        {{"REPORT", "ABQ-"}, 1, "kesp: expected 1- to 3-character airport ID\n"},
        {{"REPORT", "ABQA-ATL"}, 1, "kesp: expected 1- to 3-character airport ID\n"},
        {{"REPORT", "ABQ-ABQ"}, 1, "kesp: can't report route for ABQ-ABQ\n"},
        {{"REPORTS"}, 1, "kesp: can't open flight plan file REPORTS\n"},
    };
    for (const Case& c : cases) {
        RunResult result = kesp(c.arguments);
        // An empty argument list has no first element to show.
        std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(result.status, c.status) << shown;
        EXPECT_EQ(result.err, after_banner(c.err)) << shown;
    }
}

TEST_F(KespRun, PairsPrintedBeforeABadArgumentStayPrinted)
{
    // The run without the bad argument gives the text expected before the error, so no report is
    // spelled out here.
    RunResult good = kesp({"REPORT", "ABQ-ATL"});
    RunResult bad = kesp({"REPORT", "ABQ-ATL", "ABQATL"});
    EXPECT_EQ(bad.status, 255);
    EXPECT_NE(good.out, "");
    EXPECT_EQ(bad.out, good.out);
}

TEST_F(KespRun, MissingDataFilesEndWithStatus2BeforeThePlanIsLookedFor)
{
    // no-such-plan.txt does not exist either, so the message shows which file is opened first.
    struct Case {
        const char* remove;
        std::vector<std::string> arguments;
        const char* err;
    } cases[] = {
        {"NODES.BIN", {"no-such-plan.txt"}, "route: can't open file NODES.BIN\n"},
        {"NODES.BIN", {"report"}, "route: can't open file NODES.BIN\n"},
        {"ROUTES.BIN", {"no-such-plan.txt"}, "route: can't open file ROUTES.BIN\n"},
        {"ROUTES.BIN", {"REPORT", "ABQ-ATL"}, "route: can't open file ROUTES.BIN\n"},
    };
    for (const Case& c : cases) {
        // Puts back the file that the case before removed; otherwise the ROUTES.BIN cases would
        // fail on NODES.BIN.
        SetUp();
        std::remove(folder.file(c.remove).c_str());
        RunResult result = kesp(c.arguments);
        EXPECT_EQ(result.status, 2) << c.remove;
        EXPECT_EQ(result.err, after_banner(c.err)) << c.remove;
        EXPECT_EQ(result.out, "");
    }
}

#ifndef _WIN32
// Needs /dev/full and pipes.
TEST_F(KespRun, UnwritableStandardOutputIsNotASuccess)
{
    RunResult report = kesp({"REPORT", "ABQ-ATL"}, "/dev/full");
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.err, after_banner("kesp: error writing standard output\n"));

    RunResult closed_pipe = kesp({"REPORT", "ABQ-ATL"}, stdout_to_closed_pipe);
    EXPECT_EQ(closed_pipe.status, 1) << "not killed by the signal";
    EXPECT_EQ(closed_pipe.err, after_banner("kesp: error writing standard output\n"));

    // REPORT without a pair writes nothing, so there is no output to lose and the full device does
    // not matter.
    RunResult nothing_printed = kesp({"REPORT"}, "/dev/full");
    EXPECT_EQ(nothing_printed.status, 0);

    // The route is still filed; the lost report makes the run fail afterwards.
    write_file(folder.file("plan.txt"), "ROUTE ABQ ATL\nDIRECT\nABQ 90\nREPORT ABQ ATL\n");
    std::string before = routes();
    RunResult filed = kesp({"plan.txt"}, "/dev/full");
    EXPECT_EQ(filed.status, 1);
    EXPECT_EQ(filed.err, after_banner("kesp: error writing standard output (ROUTES.BIN was rewritten)\n"));
    EXPECT_NE(routes(), before);
}
#endif

} // namespace
