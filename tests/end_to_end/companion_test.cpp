// kesp-db, run as a user would, on databases made from readable tables.
#include "end_to_end/kesp_run.h"

#include "database/primary_airports.h"

namespace {

class Companion : public KespRun {
protected:
    RunResult db(const std::vector<std::string>& arguments)
    {
        return run_program(built_program("kesp-db"), arguments, folder.path());
    }
};

const std::string abq_atl = route_record("ABQ", "ATL", {{"V12", {{"ABQ", 45}, {"TCC", 51}}}});
const std::string abq_bos = route_record("ABQ", "BOS", {{"DIRECT", {{"ZUN", 1}}}});

TEST_F(Companion, ANewDatabaseIsFilledByKespAndDumped)
{
    EXPECT_EQ(db({"new"}).status, 1) << "ROUTES.BIN exists";
    EXPECT_EQ(routes(), full_routes_bin());
    RunResult made = db({"new", "--force"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(routes(), std::string(1352, '\0'));
    ASSERT_EQ(plan("ROUTE ATL ABQ\nDIRECT\nTCC 2\n").status, 0);
    RunResult dump = db({"dump"});
    EXPECT_EQ(dump.status, 0);
    const std::string start = "; Every route of ROUTES.BIN, as kesp REPORT prints it\n"
                              "\n; Clearance data for ATL-ABQ\n;\nROUTE ATL-ABQ\n  AIRWAY DIRECT\n    TCC 2\n"
                              "\n\n; ABQ-BOS: no route stored\n\n; ABQ-ORD: no route stored\n";
    EXPECT_EQ(dump.out.substr(0, start.size()), start);
}

TEST_F(Companion, RefusesToOverwriteAndRejectsBadArguments)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* err;
    } cases[] = {
        {{"sample"}, 1, "kesp-db: NODES.BIN exists already; --force replaces the data files\n"},
        {{"new", "extra"}, 2, "kesp-db: unexpected argument extra\nTry 'kesp-db new --help' for more information.\n"},
        {{"frobnicate"}, 2, "kesp-db: unknown command frobnicate\nTry 'kesp-db --help' for more information.\n"},
        {{}, 2, "kesp-db: no command given\nTry 'kesp-db --help' for more information.\n"},
        {{"nodes", "--within", "5"}, 2, "kesp-db: --within goes with --near\nTry 'kesp-db nodes --help' for more information.\n"},
        {{"nodes", "--near", "QQQ"}, 1, "kesp-db: node QQQ not found in NODES.BIN\n"},
        {{"lint", "missing.txt"}, 2, "kesp-db: can't open flight plan file missing.txt: No such file or directory\n"},
        {{"-C", "no-such-folder", "dump"}, 2, "kesp-db: can't change to folder no-such-folder\n"},
    };
    for (const Case& c : cases) {
        RunResult result = db(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(routes(), full_routes_bin());
    std::remove(folder.file("NODES.BIN").c_str());
    RunResult no_nodes = db({"dump"});
    EXPECT_EQ(no_nodes.status, 2);
    EXPECT_EQ(no_nodes.err, "route: can't open file NODES.BIN\n");
    EXPECT_EQ(db({"--version"}).out, "kesp-db 1.0.0\n");
    EXPECT_EQ(db({"check", "--help"}).out.rfind("usage: kesp-db check", 0), 0u);
}

TEST_F(Companion, ADamagedPairIsRepairedByFilingThenCompacted)
{
    std::string file = routes_bin({{"ABQ", "BOS", abq_bos}}) + std::string(20, 'x');
    file[2] = '\x60';  // (ABQ, ATL) and (ATL, ABQ) point past the data
    file[3] = '\xEA';
    file[2 * 26] = file[2];
    file[2 * 26 + 1] = file[3];
    write_file(folder.file("ROUTES.BIN"), file);
    RunResult refused = db({"compact"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(routes(), file);
    RunResult filed = plan("ROUTE ABQ ATL\nAIRWAY V12\nABQ 90\nTCC 102\n");
    EXPECT_EQ(filed.err, after_banner("kesp warning: replaced damaged route for ABQ-ATL\n"));
    std::string before = db({"dump"}).out;
    RunResult compacted = db({"compact"});
    EXPECT_EQ(compacted.status, 0) << compacted.err;
    EXPECT_EQ(compacted.out, "removed 20 unused bytes from ROUTES.BIN\n");
    EXPECT_EQ(db({"dump"}).out, before);
    EXPECT_EQ(routes(), routes_bin({{"ABQ", "BOS", abq_bos}, {"ABQ", "ATL", abq_atl}}));
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"NODES.BIN", "ROUTES.BIN", "plan.txt"}));
}

TEST_F(Companion, DumpFileDumpGivesTheSameText)
{
    TempDir sample;
    ASSERT_EQ(run_program(built_program("kesp-db"), {"sample", sample.path()}, folder.path()).status, 0);
    RunResult first = run_program(built_program("kesp-db"), {"-C", sample.path(), "dump"}, folder.path());
    ASSERT_EQ(first.status, 0);
    write_file(sample.file("dump.txt"), first.out);
    ASSERT_EQ(run_program(built_program("kesp"), {"dump.txt"}, sample.path()).status, 0);
    RunResult second = run_program(built_program("kesp-db"), {"dump"}, sample.path());
    EXPECT_EQ(second.out, first.out);
}

TEST_F(Companion, CheckFindsEveryKindOfProblem)
{
    std::string nodes = nodes_bin({{"ABQ", 0, 0, 357}, {"TCC", 300, 400, 100}, {"ATL", 0, 0, 0},
                                   {"TCC", 0, 0, 0}, {"ZUN", 20000, 0, 7}}) + "xyz";
    write_file(folder.file("NODES.BIN"), nodes);
    std::string far = route_record("ABQ", "BOS", {{"V1", {{"ABQ", 1}, {"ZUN", 200}, {"QQQ", 2}}}});
    std::string file = routes_bin({{"ABQ", "ATL", abq_atl}, {"ABQ", "BOS", far}, {"ORD", "CLE", abq_atl}});
    file += "junk";
    auto put = [&](const char* a, const char* b, std::uint16_t value) {
        std::size_t at = static_cast<std::size_t>(2 * (26 * airport_index(a) + airport_index(b)));
        file[at] = static_cast<char>(value & 0xFF);
        file[at + 1] = static_cast<char>(value >> 8);
    };
    put("CLE", "ORD", 1352);  // the record of ABQ-ATL, not its own, and unlike (ORD, CLE)
    put("DFW", "DEN", 60000);  // past the data
    write_file(folder.file("ROUTES.BIN"), file);
    RunResult check = db({"check"});
    EXPECT_EQ(check.status, 1);
    for (const char* expected : {
             "error: NODES.BIN: node 3 ATL is out of sort order\n",
             "error: NODES.BIN: kesp cannot find node",
             "(its name appears more than once)\n",
             "error: ABQ-BOS: node ZUN has the radial 400, above 359\n",
             "error: ABQ-BOS: node QQQ is not in NODES.BIN\n",
             "error: DFW-DEN is damaged: its entry points at byte 60000, past the",
             "note: NODES.BIN ends with a partial record of 3 bytes, which kesp ignores\n",
             "note: ORD-CLE and CLE-ORD point at different routes\n",
             "note: CLE-ORD points at the route filed for ABQ-ATL\n",
             "note: 4 bytes of route data are reached by no entry",
             "note: ABQ-BOS: 1 range warning when filed again\n",
             "pairs have no route\n",
         })
        EXPECT_NE(check.out.find(expected), std::string::npos) << expected << "\n" << check.out;
    EXPECT_NE(check.out.find(" errors, "), std::string::npos);
}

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
              "plan.txt:6:5: warning: a dash before a radial is a separator: -91 files as the radial 91 [dash-before-radial]\n"
              "plan.txt:6:6: warning: odd radial 91 is stored as 90 [odd-radial]\n"
              "plan.txt:7:1: error: node TCX not found in database [unknown-node]\n"
              "plan.txt:7:1: warning: closest names in NODES.BIN: TCC [closest-names]\n"
              "plan.txt:11:7: warning: BOS-ABQ is filed more than once in this plan; only the last route stays [filed-twice]\n");
    EXPECT_EQ(routes(), full_routes_bin());
    write_file(folder.file("good.txt"), "ROUTE ABQ BOS\nAIRWAY V1\nABQ 2\n");
    EXPECT_EQ(db({"lint", "good.txt"}).status, 0);
}

TEST_F(Companion, NodesShowFrequenciesAndFlags)
{
    std::string nodes = nodes_bin({{"ABQ", 1, 2, 357}, {"ATL", 0, 0, 0}, {"FIX", 0, 0, 0}, {"BOS", 5, 5, 0}});
    nodes[5] = '\x45';  // ABQ 113.45: bytes 0x45 and 0x13 with bit 7 set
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
                         "    4  BOS    115.15         5        5      0  (out of sort order)\n");
    RunResult near = db({"nodes", "--near", "bos", "--csv"});
    EXPECT_EQ(near.out.substr(0, near.out.find('\n', near.out.find('\n') + 1) + 1),
              "index,name,frequency_mhz,coord_a,coord_b,range_nm,distance_nm,flags\n"
              "4,BOS,115.15,5,5,0,0.0,out of order\n");
}

} // namespace

namespace {

class CompanionOnSample : public Companion {
protected:
    void SetUp() override
    {
        std::remove(folder.file("NODES.BIN").c_str());
        std::remove(folder.file("ROUTES.BIN").c_str());
        ASSERT_EQ(db({"sample"}).status, 0);
    }
};

TEST_F(CompanionOnSample, KespFilesEverySuggestionWithoutARangeWarning)
{
    std::string all;
    int suggested = 0;
    std::vector<std::string> refused;
    for (int a = 0; a < 26; ++a)
        for (int b = a + 1; b < 26; ++b) {
            std::string pair = std::string(PrimaryAirportTable[a]) + "-" + PrimaryAirportTable[b];
            RunResult suggestion = db({"suggest", pair});
            ASSERT_TRUE(suggestion.status == 0 || suggestion.status == 1) << pair << suggestion.err;
            if (suggestion.status == 1) {
                EXPECT_EQ(suggestion.err.rfind("kesp-db: no chain in radio range from ", 0), 0u) << pair;
                refused.push_back(pair);
                continue;
            }
            ++suggested;
            all += suggestion.out;
        }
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

    // Each refusal names the smallest --max-gap that gives a chain: with it
    // there is one, with one nm less there is none.
    for (const std::string& pair : refused) {
        std::string message = db({"suggest", pair}).err;
        std::size_t at = message.find("; the smallest gap that gets through is appx ");
        ASSERT_NE(at, std::string::npos) << message;
        unsigned gap = static_cast<unsigned>(std::stoul(message.substr(at + 45)));
        std::string names = pair.substr(0, 3) + " to " + pair.substr(4);
        std::string through = "the smallest gap that gets through is appx " + std::to_string(gap) +
                              " nm: try --max-gap " + std::to_string(gap) + "\n";
        EXPECT_EQ(message, "kesp-db: no chain in radio range from " + names + "; " + through);
        ASSERT_GT(gap, 0u) << pair;
        RunResult with_gap = db({"suggest", pair, "--max-gap", std::to_string(gap)});
        EXPECT_EQ(with_gap.status, 0) << pair << with_gap.err;
        EXPECT_NE(with_gap.out.find("its largest gap is appx " + std::to_string(gap) + " nm"), std::string::npos)
            << with_gap.out;
        RunResult one_less = db({"suggest", pair, "--max-gap", std::to_string(gap - 1)});
        EXPECT_EQ(one_less.status, 1) << pair;
        EXPECT_EQ(one_less.err, "kesp-db: no chain with gaps of at most appx " + std::to_string(gap - 1) +
                                    " nm from " + names + "; " + through);
    }
}

TEST_F(CompanionOnSample, SuggestFilesOnlyWhenAskedAndRefusesAnUncrossableGap)
{
    std::string before = routes();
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
    RunResult report = kesp({"REPORT", "ABQ-ATL"});
    EXPECT_NE(report.out.find("ROUTE ABQ-ATL\n  AIRWAY DIRECT\n    ABQ "), std::string::npos) << report.out;

    // Seattle's stations are out of reach of the rest of the sample.
    RunResult refused = db({"suggest", "ABQ-SEA"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(": try --max-gap "), std::string::npos) << refused.err;
    RunResult gap = db({"suggest", "ABQ-SEA", "--max-gap", "200"});
    EXPECT_EQ(gap.status, 0) << gap.err;
    EXPECT_NE(gap.out.find("but no chain stays in radio range: its largest gap is appx "), std::string::npos);

    EXPECT_EQ(db({"suggest", "ABQ-XYZ"}).status, 2);
    EXPECT_EQ(db({"suggest", "ABQ-ATL", "--from", "NOPE"}).err, "kesp-db: node NOPE not found in NODES.BIN\n");
}

TEST_F(CompanionOnSample, SuggestFileReplacesAStoredOrDamagedRouteOnlyWithForce)
{
    // The sample's nodes with a ROUTES.BIN of one hand-made route and one damaged entry.
    ASSERT_EQ(db({"new", "--force"}).status, 0);
    ASSERT_EQ(plan("ROUTE ABQ ATL\nDIRECT\nABQ 90\nATL 90\n").status, 0);
    std::string file = routes();
    std::size_t damaged = static_cast<std::size_t>(2 * (26 * airport_index("DEN") + airport_index("DFW")));
    file[damaged] = '\x60';  // 60000, past the data; DFW-DEN itself has no route
    file[damaged + 1] = '\xEA';
    write_file(folder.file("ROUTES.BIN"), file);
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
            EXPECT_EQ(routes(), before) << c.pair;
            continue;
        }
        std::string end = c.err;
        ASSERT_GE(result.err.size(), end.size()) << result.err;
        EXPECT_EQ(result.err.substr(result.err.size() - end.size()), end);
        RunResult report = kesp({"REPORT", c.pair});
        EXPECT_NE(report.out.find("  AIRWAY DIRECT\n    " + std::string(c.pair, 3) + " "), std::string::npos)
            << report.out;
    }
}

TEST_F(CompanionOnSample, MapDrawsTheDatabaseAPairOrAPlan)
{
    RunResult whole = db({"map"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::string svg = read_file(folder.file("map.svg"));
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_NE(svg.find("every stored route"), std::string::npos);

    RunResult pair = db({"map", "PHX-LAS", "-o", "-"});
    ASSERT_EQ(pair.status, 0) << pair.err;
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
