// kesp and kesp-db as functions: a run called twice in one process does what
// two processes would, whatever the run before it left.
#include <gtest/gtest.h>

#include "companion/cli/kesp_db.h"
#include "database/node_database.h"
#include "database/route_store.h"
#include "driver/run.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/memory_platform.h"
#include "support/temp_dir.h"

namespace {

std::string out;
std::string err;

bool keep_streams(int stream, const void* bytes, std::size_t size)
{
    (stream == 1 ? out : err).append(static_cast<const char*>(bytes), size);
    return true;
}

// Runs kesp-db in this process; what it wrote in `out` and `err`.
int companion(const std::vector<std::string>& args)
{
    Platform table = catching_platform();
    table.write_stream = keep_streams;
    out.clear();
    err.clear();
    return run_companion(args, table);
}

TEST(RunCompanion, ARunStartsAfreshInOneProcess)
{
    TempDir database;
    TempDir empty;
    WorkingFolder inside(empty.path());
    ASSERT_EQ(companion({"-C", database.path(), "sample"}), 0) << err;
    ASSERT_EQ(companion({"-C", database.path(), "dump"}), 0) << err;
    const std::string dumped = out;
    EXPECT_NE(dumped.find("ROUTE"), std::string::npos);
    // The folder of the run before is not this one's: the working folder holds no database.
    EXPECT_EQ(companion({"dump"}), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.rfind("kesp-db: can't open file NODES.BIN in ", 0), 0u) << err;
    // And the same run again gives the same.
    EXPECT_EQ(companion({"-C", database.path(), "dump"}), 0);
    EXPECT_EQ(out, dumped);
    EXPECT_EQ(companion({"--version"}), 0);
    EXPECT_EQ(out, "kesp-db 1.0.0\n");
}

TEST(RunKesp, TwoRunsInOneProcessAreTwoProcesses)
{
    const std::string plan = "ROUTE ABQ ATL\nDIRECT\nTCC 10\nREPORT ABQ-ATL\n";
    std::string results[2];
    for (std::string& result : results) {
        memory_files.clear();
        memory_files["NODES.BIN"] = standard_nodes_bin();
        memory_files["ROUTES.BIN"] = routes_bin({});
        memory_files["plan.txt"] = plan;
        int status = run_in_memory({"kesp", "plan.txt"});
        result = std::to_string(status) + "\n" + memory_out + memory_err + hex(memory_files["ROUTES.BIN"]);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0].rfind("0\n", 0), 0u) << results[0];
}

// A load of new files takes those files, not a listing of the folder kept
// from a step before that saw other files in it.
TEST(LoadInMemory, TakesTheFilesItIsGivenNotAListingKeptFromBefore)
{
    memory_files = {{"ROUTES.BIN", routes_bin({})}};
    ASSERT_EQ(status_of(memory_platform(), [] { load_routes(""); }), -1) << memory_err;
    EXPECT_TRUE(load_in_memory(standard_nodes_bin(), full_routes_bin())) << memory_err;
    EXPECT_GT(node_database.count, 0);
}

} // namespace
