/*
 * Runs the whole kesp program against a ROUTES.BIN built by the test or filed by an earlier run,
 * and checks report text, messages, exit status and the bytes left in the file. ROUTES.BIN holds
 * an index of two-byte offsets, one for each ordered pair of 26 airports, followed by the route
 * records those offsets point to. Radials are stored halved, so a node written as 45 is reported
 * as 90. Runs within a test share its folder, so a later run sees what an earlier one filed.
 */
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
    // The record holds six bytes of airport IDs, the leg count 01, the airway name with its NUL
    // and the node count 02. Each node then takes six bytes: the name padded to five with NULs,
    // and the halved radial, here 2D hex = 45 and 33 hex = 51.
    ASSERT_EQ(hex(example_record), "41 42 51 41 54 4C 01 56 31 32 00 02 41 42 51 00 00 2D 54 43 43 00 00 33");
    write_file(folder.file("ROUTES.BIN"), routes_bin({{"ABQ", "ATL", example_record}}));
    // Letter case, the separators used and text after the second ID must not matter. The heading
    // follows the order in the record, even when the reverse pair is asked for.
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
    // A stored name is cut at its last blank: "AB CD" becomes AB, while "ABC  " keeps one of its
    // two blanks, hence the double space before the 2. ABCDE fills all five bytes and leaves no
    // room for a NUL; half radial 179 reports as 358.
    std::string record = route_record("ATL", "ABQ", {{"DIRECT", {{"AB CD", 0}, {"ABC  ", 1}, {"AB", 2}, {"ABCDE", 179}}}});
    write_file(folder.file("ROUTES.BIN"), routes_bin({{"ATL", "ABQ", record}}));
    RunResult result = kesp({"REPORT", "ABQ-ATL"});
    EXPECT_EQ(result.out,
              "\n; Clearance data for ATL-ABQ\n;\nROUTE ATL-ABQ\n  AIRWAY DIRECT\n"
              "    AB 0\n    ABC  2\n    AB 4\n    ABCDE 358\n\n");
}

TEST_F(KespRun, AReportFiledAgainGivesTheSameRecord)
{
    // Halving drops the odd degree: 91 is stored as 45 and reported as 90, 359 as 179 and then
    // 358. The even radials of a report halve without loss, which is what lets the second filing
    // match byte for byte.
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
    // Taken before the plan runs, because the plan replaces this pair's route. The plan's first
    // REPORT must still show the old route and its last one the new.
    RunResult before = kesp({"REPORT", "ABQ-ATL"});
    RunResult result = plan("REPORT ABQ ATL\nROUTE ATL ABQ\nDIRECT\nTCC 2\nREPORT ABQ ATL\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, before.out + "\n; Clearance data for ATL-ABQ\n;\nROUTE ATL-ABQ\n  AIRWAY DIRECT\n    TCC 2\n\n");
}

TEST_F(KespRun, DamagedStoredRoutesAreNeverReadPastTheData)
{
    // ABQ-ATL cut short, ABQ-BOS pointing past the end of the file.
    std::string file = routes_bin({{"ABQ", "ATL", example_record.substr(0, 20)}});
    // An entry lies at 2 * (26 * row + column), so row 0, column 2 is bytes 4 and 5. Low byte
    // first, FF 0F reads as 0x0FFF = 4095, beyond the 1352 bytes of index and the 20 of record.
    file[2 * 2] = '\xFF';
    file[2 * 2 + 1] = '\x0F';
    write_file(folder.file("ROUTES.BIN"), file);
    struct Case {
        std::vector<std::string> arguments;
        const char* err;
    } cases[] = {
        {{"REPORT", "ABQ-ATL"}, "kesp: route for ABQ-ATL in ROUTES.BIN is damaged\n"},
        {{"REPORT", "ABQ-BOS"}, "kesp: route for ABQ-BOS in ROUTES.BIN is damaged\n"},
        {{"REPORT", "CLE-ORD"}, "kesp: no route stored for CLE-ORD\n"},
    };
    for (const Case& c : cases) {
        RunResult result = kesp(c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments[1];
        EXPECT_EQ(result.err, after_banner(c.err)) << c.arguments[1];
        // Standard output must stay empty, so a damaged record may not leave half a report behind.
        EXPECT_EQ(result.out, "");
    }
    // From a plan the message gains the line number, with comments and blank lines counted, and it
    // names the pair in the order asked.
    RunResult from_plan = plan("; c\nREPORT ATL ABQ\n");
    EXPECT_EQ(from_plan.err, after_banner("kesp: line 2: route for ATL-ABQ in ROUTES.BIN is damaged\n"));
    RunResult no_route = plan("; c\n\nREPORT ORD CLE\n");
    EXPECT_EQ(no_route.err, after_banner("kesp: line 3: no route stored for ORD-CLE\n"));
    EXPECT_EQ(routes(), file);

    // Filing repairs a damaged pair: nothing is cut, the new record is appended.
    RunResult filing = plan("ROUTE atl abq\nDIRECT\nTCC 2\nAIRWAY V1\nFAR 2\n\nREPORT ABQ ATL\n");
    EXPECT_EQ(filing.status, 0);
    EXPECT_EQ(filing.err, after_banner("kesp warning: out of VOR range between TCC and FAR for appx 2687 nm\n"
                                       "kesp warning: replaced damaged route for ATL-ABQ\n"));
    std::string record = route_record("ATL", "ABQ", {{"DIRECT", {{"TCC", 1}}}, {"V1", {{"FAR", 1}}}});
    EXPECT_EQ(routes().substr(file.size()), record);
    EXPECT_EQ(index_entry(routes(), "ABQ", "ATL"), file.size());
    EXPECT_EQ(index_entry(routes(), "ABQ", "BOS"), 0x0FFF) << "a damaged entry stays as read";
}

TEST_F(KespRun, ANewDatabaseOfOnlyAnIndexTakesRoutes)
{
    // The index alone is 26 * 26 * 2 = 1352 bytes; a zero entry means that no route is stored.
    write_file(folder.file("ROUTES.BIN"), std::string(1352, '\0'));
    RunResult empty = kesp({"REPORT", "SFO-SEA"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, after_banner("kesp: no route stored for SFO-SEA\n"));
    RunResult filing = plan("ROUTE SEA SFO\nDIRECT\nABQ 90\nROUTE ABQ ATL\nAIRWAY V12\nTCC 4\nREPORT SFO SEA\n");
    EXPECT_EQ(filing.status, 0);
    EXPECT_EQ(filing.err, banner);
    std::string expected = std::string(1352, '\0') + route_record("SEA", "SFO", {{"DIRECT", {{"ABQ", 45}}}}) +
                           route_record("ABQ", "ATL", {{"V12", {{"TCC", 2}}}});
    auto put = [&](const char* a, const char* b, std::uint16_t value) {
        // Offsets are written low byte first: 1352 is 0548 hex, so it becomes 48 05.
        std::size_t at = static_cast<std::size_t>(2 * (26 * airport_index(a) + airport_index(b)));
        expected[at] = static_cast<char>(value & 0xFF);
        expected[at + 1] = static_cast<char>(value >> 8);
    };
    put("SEA", "SFO", 1352);
    put("SFO", "SEA", 1352);
    // The second record follows the first, which is 21 bytes long: 6 for the IDs, 1 for the leg
    // count, 7 for DIRECT and its NUL, 1 for the node count and 6 for the node.
    put("ABQ", "ATL", 1352 + 21);
    put("ATL", "ABQ", 1352 + 21);
    EXPECT_EQ(routes(), expected);
}

} // namespace
