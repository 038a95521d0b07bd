// Plan runs that meet on one folder, and runs that could not clean up.
#include <thread>

#include "end_to_end/kesp_run.h"

namespace {

// A plan that files `pair` `times` times over, the last time through `node`.
std::string refiling_plan(const std::string& pair, int times, const std::string& node)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += "ROUTE " + pair + "\nAIRWAY V1\nABQ 2\n" + (i + 1 == times ? node : "ZUN") + " 4\n";
    return text;
}

TEST_F(KespRun, TwoRunsAtOnceBothKeepTheirRoutes)
{
    write_file(folder.file("a.txt"), refiling_plan("ABQ ATL", 3000, "TCC"));
    write_file(folder.file("b.txt"), refiling_plan("TPA IAD", 3000, "AB"));
    const std::string waiting = "kesp: waiting for another run to finish with ROUTES.BIN\n";
    for (int round = 0; round < 8; ++round) {
        write_file(folder.file("ROUTES.BIN"), full_routes_bin());
        RunResult a, b;
        std::thread first([&] { a = kesp({"a.txt"}); });
        std::thread second([&] { b = kesp({"b.txt"}); });
        first.join();
        second.join();
        for (const RunResult* result : {&a, &b}) {
            EXPECT_EQ(result->status, 0) << result->err;
            EXPECT_TRUE(result->err == banner || result->err == after_banner(waiting)) << result->err;
        }
        RunResult report = kesp({"REPORT", "ABQ-ATL", "TPA-IAD"});
        EXPECT_NE(report.out.find("    TCC 4\n"), std::string::npos) << "round " << round << ": ABQ-ATL lost";
        EXPECT_NE(report.out.find("    AB 4\n"), std::string::npos) << "round " << round << ": TPA-IAD lost";
    }
}

TEST_F(KespRun, APlanRunRemovesTemporaryFilesLeftBehind)
{
    const std::vector<std::string> others = {"ROUTES.BIN.new-abc12", "ROUTES.BIN.new-abc1234",
                                             "ROUTES.BIN.new-ab.123", "NODES.BIN.new-abc12", "other.new-abc123"};
    for (const std::string& name : others)
        write_file(folder.file(name), "keep");
    // Every temporary name the programs make: both data files, any case.
    for (const char* name : {"ROUTES.BIN.new-Ab12Z9", "ROUTES.BIN.new-000000", "NODES.BIN.new-abc123",
                             "routes.bin.new-q1w2e3"})
        write_file(folder.file(name), "stale");

    // Also when the run fails later: the files go as soon as the lock is held.
    RunResult failed = plan("ROUTE ABQ XXX\n");
    EXPECT_EQ(failed.status, 1);
    std::vector<std::string> expected = {"NODES.BIN", "ROUTES.BIN"};
    expected.insert(expected.end(), others.begin(), others.end());
    expected.push_back("plan.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder.path()), expected);

    // A report takes no lock and leaves the folder alone.
    write_file(folder.file("ROUTES.BIN.new-Ab12Z9"), "stale");
    EXPECT_EQ(kesp({"REPORT", "ABQ-ATL"}).status, 0);
    EXPECT_TRUE(file_exists(folder.file("ROUTES.BIN.new-Ab12Z9")));
}

} // namespace
