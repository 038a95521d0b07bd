/*
 * Runs the built kesp program on unusual or broken data files and checks its status, its messages
 * and the files left behind. The fixture puts a good NODES.BIN and ROUTES.BIN in a folder, a test
 * swaps one of them for its own, and kesp then runs with a plan or with REPORT alone, which is
 * enough to make it open the databases. An unusable data file ends in status 2, an unreadable plan
 * in status 1.
 */
#include <filesystem>

#include "end_to_end/kesp_run.h"

namespace {

namespace fs = std::filesystem;

const char* const one_route_plan = "ROUTE ABQ ATL\nDIRECT\nABQ 90\n";

#ifndef _WIN32
// Names that differ only in case are one file on Windows.
TEST_F(KespRun, DataFileNamesAreMatchedWithoutCase)
{
    struct Case {
        const char* why;
        std::vector<const char*> routes_names;  // each gets a ROUTES.BIN; the first should be used
    } cases[] = {
        {"lower case wins", {"routes.bin", "ROUTES.BIN", "Routes.bin"}},
        {"then upper case", {"ROUTES.BIN", "Routes.bin"}},
        {"then the first in byte order", {"RoUtEs.BiN", "rOuTeS.bIn"}},
    };
    for (const Case& c : cases) {
        // A folder of its own for each case: the fixture's folder already holds a ROUTES.BIN,
        // which would compete with the names under test.
        TempDir here;
        write_file(here.file("Nodes.Bin"), standard_nodes_bin());
        for (const char* name : c.routes_names)
            write_file(here.file(name), full_routes_bin());
        write_file(here.file("plan.txt"), one_route_plan);
        RunResult result = run_program(built_program("kesp"), {"plan.txt"}, here.path());
        EXPECT_EQ(result.status, 0) << c.why;
        // Filing changes the file that kesp picked, so the one that differs from its starting
        // bytes is the one used.
        EXPECT_NE(read_file(here.file(c.routes_names[0])), full_routes_bin()) << c.why;
        for (std::size_t i = 1; i < c.routes_names.size(); ++i)
            EXPECT_EQ(read_file(here.file(c.routes_names[i])), full_routes_bin()) << c.why;
        // The 2 are Nodes.Bin and plan.txt: kesp must rewrite the file under its own spelling, not
        // add a ROUTES.BIN beside it.
        EXPECT_EQ(names_in(here.path()).size(), c.routes_names.size() + 2) << c.why;
    }
}
#endif

TEST_F(KespRun, NodeDatabaseOf599NodesAtMost)
{
    std::vector<NodeRow> rows;
    for (int k = 0; k < 600; ++k)
        rows.push_back({"N" + std::to_string(1000 + k), 0, 0, 0});
    std::string nodes = nodes_bin(rows);

    // 599 records of 13 bytes, then 7 bytes that are too few for a 600th and must be ignored.
    write_file(folder.file("NODES.BIN"), nodes.substr(0, 599 * 13) + "partial");
    // N1598 is the 599th name (1000 + 598), so finding it shows that the last allowed record was
    // loaded.
    RunResult full = plan("ROUTE ABQ ATL\nDIRECT\nN1000 0\nN1598 0\n");
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.err, after_banner(""));

    write_file(folder.file("NODES.BIN"), nodes);
    RunResult over = kesp({"REPORT"});
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(over.err, after_banner("route: too many nodes in NODES.BIN (max=599)\n"));
}

TEST_F(KespRun, EmptyNodeDatabaseFindsNothing)
{
    write_file(folder.file("NODES.BIN"), "");
    RunResult result = plan(one_route_plan);
    EXPECT_EQ(result.err, after_banner("kesp: line 3: node ABQ not found in database\n"));
}

TEST_F(KespRun, RoutesShorterThanTheIndexAreRejected)
{
    for (std::size_t size : {0u, 1u, 1351u}) {
        write_file(folder.file("ROUTES.BIN"), std::string(size, '\0'));
        RunResult result = kesp({"REPORT"});
        EXPECT_EQ(result.status, 2) << size;
        EXPECT_EQ(result.err, after_banner("route: ROUTES.BIN is shorter than its 1352-byte index\n")) << size;
    }
    // Exactly the index and no route data is the smallest file accepted.
    write_file(folder.file("ROUTES.BIN"), std::string(1352, '\0'));
    EXPECT_EQ(kesp({"REPORT"}).status, 0);
}

#ifndef _WIN32
// Windows refuses to open a folder as a file: there it cannot be opened.
TEST_F(KespRun, ADirectoryAsAPlanIsAReadErrorAndAsADataFileIsRefused)
{
    fs::create_directory(folder.file("plans"));
    RunResult plan_dir = kesp({"plans"});
    EXPECT_EQ(plan_dir.status, 1);
    EXPECT_EQ(plan_dir.err, after_banner("kesp: error reading flight plan file plans\n"));

    // A data file must be a regular file: anything else cannot be opened as one.
    fs::remove(folder.file("NODES.BIN"));
    fs::create_directory(folder.file("NODES.BIN"));
    RunResult nodes_dir = kesp({"REPORT"});
    EXPECT_EQ(nodes_dir.status, 2);
    EXPECT_EQ(nodes_dir.err, after_banner("route: can't open file NODES.BIN\n"));
}
#endif

} // namespace
