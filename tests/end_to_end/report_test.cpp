#include "end_to_end/kesp_run.h"

namespace {

const std::string example_record = route_record("ABQ", "ATL", {{"V12", {{"ABQ", 45}, {"TCC", 51}}}});

const char* const example_report =
    "\n"
    "; Clearance data for ABQ-ATL\n"
    ";\n"
    "ROUTE ABQ-ATL\n"
    "  AIRWAY V12\n"
    "    ABQ 90\n"
    "    TCC 102\n"
    "\n";

TEST_F(KespRun, ReportsInFilingOrderWhicheverOrderIsAsked)
{
    ASSERT_EQ(hex(example_record), "41 42 51 41 54 4C 01 56 31 32 00 02 41 42 51 00 00 2D 54 43 43 00 00 33");
    write_file(folder.file("ROUTES.BIN"), routes_bin({{"ABQ", "ATL", example_record}}));
    for (const char* pair : {"ABQ-ATL", "atl-abq", "Abq, -Atl", "ABQ-ATL-ignored"}) {
        RunResult result = kesp({"REPORT", pair});
        EXPECT_EQ(result.status, 0) << pair;
        EXPECT_EQ(result.err, after_banner("")) << pair;
        EXPECT_EQ(result.out, example_report) << pair;
    }
    RunResult two = kesp({"report", "ATL-ABQ", "abq-atl"});
    EXPECT_EQ(two.out, std::string(example_report) + example_report);
}

TEST_F(KespRun, ReportCutsStoredNodeNames)
{
    std::string record = route_record("ATL", "ABQ", {{"DIRECT", {{"AB CD", 0}, {"ABC  ", 1}, {"AB", 2}, {"ABCDE", 179}}}});
    write_file(folder.file("ROUTES.BIN"), routes_bin({{"ATL", "ABQ", record}}));
    RunResult result = kesp({"REPORT", "ABQ-ATL"});
    EXPECT_EQ(result.out,
              "\n; Clearance data for ATL-ABQ\n;\nROUTE ATL-ABQ\n  AIRWAY DIRECT\n"
              "    AB 0\n    ABC  2\n    AB 4\n    ABCDE 358\n\n");
}

TEST_F(KespRun, AReportFiledAgainGivesTheSameRecord)
{
    write_file(folder.file("plan.txt"),
               "ROUTE ATL BOS\nDIRECT\nABQ 91\nAIRWAY V12\nTCC 103\nABCDE 0\nAIRWAY DIRECT\nAB 359\n");
    ASSERT_EQ(kesp({"plan.txt"}).status, 0);
    std::string filed = routes();
    RunResult report = kesp({"REPORT", "BOS-ATL"});
    EXPECT_EQ(report.out, "\n; Clearance data for ATL-BOS\n;\nROUTE ATL-BOS\n"
                          "  AIRWAY DIRECT\n    ABQ 90\n"
                          "  AIRWAY V12\n    TCC 102\n    ABCDE 0\n"
                          "  AIRWAY DIRECT\n    AB 358\n\n");
    // Refiling the last record puts the same bytes at the same place.
    write_file(folder.file("report.txt"), report.out);
    ASSERT_EQ(kesp({"report.txt"}).status, 0);
    EXPECT_EQ(hex(routes()), hex(filed));
}

TEST_F(KespRun, ReportLinesInAPlanShowRoutesFiledSoFar)
{
    write_file(folder.file("ROUTES.BIN"), routes_bin(all_pair_routes()));
    RunResult before = kesp({"REPORT", "ABQ-ATL"});
    RunResult result = plan("REPORT ABQ ATL\nROUTE ATL ABQ\nDIRECT\nTCC 2\nREPORT ABQ ATL\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, before.out + "\n; Clearance data for ATL-ABQ\n;\nROUTE ATL-ABQ\n  AIRWAY DIRECT\n    TCC 2\n\n");
}

TEST_F(KespRun, DamagedStoredRoutesAreNeverReadPastTheData)
{
    // ABQ-ATL cut short, ABQ-BOS pointing past the end of the file.
    std::string file = routes_bin({{"ABQ", "ATL", example_record.substr(0, 20)}});
    file[2 * 2] = '\xFF';
    file[2 * 2 + 1] = '\x0F';
    write_file(folder.file("ROUTES.BIN"), file);
    struct Case {
        std::vector<std::string> arguments;
        const char* err;
    } cases[] = {
        {{"REPORT", "ABQ-ATL"}, "kesp: route for ABQ-ATL in ROUTES.BIN is damaged\n"},
        {{"REPORT", "ABQ-BOS"}, "kesp: route for ABQ-BOS in ROUTES.BIN is damaged\n"},
        {{"REPORT", "ORD-CLE"}, "kesp: route for ORD-CLE in ROUTES.BIN is damaged\n"},
    };
    for (const Case& c : cases) {
        RunResult result = kesp(c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments[1];
        EXPECT_EQ(result.err, after_banner(c.err)) << c.arguments[1];
        EXPECT_EQ(result.out, "");
    }
    RunResult from_plan = plan("; c\nREPORT ATL ABQ\n");
    EXPECT_EQ(from_plan.err, after_banner("kesp: line 2: route for ATL-ABQ in ROUTES.BIN is damaged\n"));
    RunResult filing = plan("ROUTE ATL ABQ\nDIRECT\nTCC 2\n\n");
    EXPECT_EQ(filing.err, after_banner("kesp: line 4: route for ATL-ABQ in ROUTES.BIN is damaged\n"));
    EXPECT_EQ(routes(), file);
}

} // namespace
