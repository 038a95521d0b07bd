// The sample database and the example plan that the README's demo runs.
#include <set>

#include "end_to_end/kesp_run.h"

namespace {

const char* const all_airports[26] = {
    "ABQ", "ATL", "BOS", "ORD", "CLE", "DFW", "DEN", "DTW", "IAH", "MCI", "LAS", "LAX", "MIA",
    "MSP", "MSY", "JFK", "PHL", "PHX", "PIT", "STL", "SLC", "SAN", "SFO", "SEA", "TPA", "IAD",
};

// Has kesp-db write the sample database into the test's own folder before each test, so what one
// test files cannot reach the next.
class SampleDatabase : public KespRun {
protected:
    void SetUp() override
    {
        RunResult made = run_program(built_program("kesp-db"), {"sample"}, folder.path());
        // A fatal failure in SetUp makes GoogleTest skip the test body, which would otherwise work
        // on files that may not be there.
        ASSERT_EQ(made.status, 0) << made.err;
    }
};

TEST_F(SampleDatabase, IsTheSameEveryRun)
{
    // The second database goes into a folder of its own, so that both copies exist when their
    // bytes are compared.
    TempDir again;
    ASSERT_EQ(run_program(built_program("kesp-db"), {"sample"}, again.path()).status, 0);
    EXPECT_EQ(read_file(again.file("NODES.BIN")), read_file(folder.file("NODES.BIN")));
    EXPECT_EQ(read_file(again.file("ROUTES.BIN")), read_file(folder.file("ROUTES.BIN")));
}

TEST_F(SampleDatabase, HoldsSortedNodesWithTypicalRanges)
{
    std::string nodes = read_file(folder.file("NODES.BIN"));
    // A node takes 13 bytes; the name is in the first five and the range in the last two.
    ASSERT_EQ(nodes.size() % 13, 0u);
    std::size_t count = nodes.size() / 13;
    EXPECT_GE(count, 200u);
    EXPECT_LE(count, 599u);
    std::string previous;
    int without_range = 0;
    std::set<std::string> names;
    for (std::size_t k = 0; k < count; ++k) {
        std::string field = nodes.substr(13 * k, 5);
        // A shorter name ends at its first NUL. A five-letter name has none, so find() returns
        // npos and substr() keeps the whole field.
        std::string name = field.substr(0, field.find('\0'));
        names.insert(name);
        EXPECT_GE(name.size(), 2u);
        // Strictly greater, so an equal neighbour fails as well as one out of order.
        EXPECT_GT(name, previous) << "sorted, no duplicates";
        previous = name;
        unsigned raw = static_cast<unsigned char>(nodes[13 * k + 11]) | static_cast<unsigned char>(nodes[13 * k + 12]) << 8;
        // Converts the stored range to whole miles, rounding to nearest: 357 * 0.13998 is 49.97,
        // which gives 50. A raw value of 0 means no range and is counted apart below.
        auto miles = static_cast<int>(raw * 0.1399822222222222 + 0.5);
        if (raw == 0)
            ++without_range;
        else
            EXPECT_TRUE(miles >= 25 && miles <= 130) << name << " " << miles;
    }
    EXPECT_GT(without_range, 0);
    // A station named like each airport, where a route to or from it starts and ends.
    for (const char* airport : all_airports)
        EXPECT_EQ(names.count(airport), 1u) << airport;
}

TEST_F(SampleDatabase, HoldsOneRecordForEveryPairInBothDirections)
{
    std::string file = routes();
    std::set<std::uint16_t> offsets;
    std::vector<std::string> arguments = {"REPORT"};
    for (const char* a : all_airports)
        for (const char* b : all_airports) {
            EXPECT_EQ(index_entry(file, a, b), index_entry(file, b, a)) << a << b;
            if (std::string(a) == b)
                EXPECT_EQ(index_entry(file, a, b), 0) << a;
            else if (std::string(a) < b) {
                // Takes each unordered pair once, in alphabetical order, for both the offset set
                // and the report.
                offsets.insert(index_entry(file, a, b));
                arguments.push_back(std::string(a) + "-" + b);
            }
        }
    // 26 * 25 / 2 = 325 pairs, so a smaller set means that two pairs share an offset. A single
    // missing route would still count as one distinct 0, but the report below would then fail.
    EXPECT_EQ(offsets.size(), 325u);

    // Every route reports, and its report files back to the same database.
    RunResult report = kesp(arguments);
    ASSERT_EQ(report.status, 0) << report.err;
    write_file(folder.file("all.txt"), report.out);
    RunResult refiled = kesp({"all.txt"});
    EXPECT_EQ(refiled.status, 0);
    // Compares report text rather than file bytes, so it holds wherever the refiled records are
    // placed.
    EXPECT_EQ(kesp(arguments).out, report.out);
}

TEST_F(SampleDatabase, ExamplePlanFilesWithARangeWarning)
{
    write_file(folder.file("plan.txt"), read_file(built_file("example-plan.txt")));
    RunResult result = kesp({"plan.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.err.find("kesp warning: out of VOR range between ZDV and LZZ"), std::string::npos) << result.err;
    // Fatal messages start with "kesp: " and warnings with "kesp warning: ", so this search passes
    // over the expected warning.
    EXPECT_EQ(result.err.find("kesp: "), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("ROUTE ABQ-PHX"), std::string::npos);
    EXPECT_NE(kesp({"REPORT", "LAS-PHX"}).out.find("ROUTE PHX-LAS"), std::string::npos);
}

} // namespace
