// Read errors on each input file: reported, never taken for its end.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

std::string failing_name;
int failing_read;  // the read call on that file that fails, counted from 1
PlatformFile* failing_file;
int reads_done;

PlatformFile* open_and_watch(const char* path, bool regular_only)
{
    PlatformFile* file = real_platform().open_for_reading(path, regular_only);
    if (failing_name == path) {
        failing_file = file;
        reads_done = 0;
    }
    return file;
}

long read_or_fail(PlatformFile* file, void* buffer, std::size_t size)
{
    if (file == failing_file && ++reads_done >= failing_read)
        return -1;
    return real_platform().read(file, buffer, size);
}

TEST(LoadFailures, ReadErrorsAreReportedAndLeaveRoutesUntouched)
{
    // A filed block, then more than one block of comments, then a REPORT. The
    // data files are read whole, so their read 2 is the one that finds the end.
    std::string plan = "ROUTE ATL ABQ\nDIRECT\nTCC 10\n" + std::string(70000, ';') + "\nREPORT ABQ ATL\n";
    struct Case {
        const char* file;
        int read;
        const char* err;
        int status;
    } cases[] = {
        {"NODES.BIN", 1, "route: error reading NODES.BIN\n", 2},
        {"NODES.BIN", 2, "route: error reading NODES.BIN\n", 2},  // after all its bytes
        {"ROUTES.BIN", 1, "route: error reading ROUTES.BIN\n", 2},
        {"ROUTES.BIN", 2, "route: error reading ROUTES.BIN\n", 2},
        {"plan.txt", 1, "kesp: error reading flight plan file plan.txt\n", 1},
        {"plan.txt", 2, "kesp: error reading flight plan file plan.txt\n", 1},
    };
    for (const Case& c : cases) {
        TempDir folder;
        std::string routes = full_routes_bin();
        write_file(folder.file("NODES.BIN"), standard_nodes_bin());
        write_file(folder.file("ROUTES.BIN"), routes);
        write_file(folder.file("plan.txt"), plan);

        Platform table = catching_platform();
        table.open_for_reading = open_and_watch;
        table.read = read_or_fail;
        failing_name = c.file;
        failing_read = c.read;
        failing_file = nullptr;
        RunResult result = run_in_process({"plan.txt"}, folder.path(), table);

        EXPECT_EQ(result.status, c.status) << c.file << " read " << c.read;
        EXPECT_EQ(result.err, std::string(banner) + c.err) << c.file << " read " << c.read;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), routes);
    }
}

} // namespace
