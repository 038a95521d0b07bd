// Fails the N-th file operation of a whole plan run, for N = 1, 2, ... until
// the run gets through, and checks after each that ROUTES.BIN is intact.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

int operations;
int failing_operation;

bool fails_now()
{
    return ++operations == failing_operation;
}

Platform failing_nth_operation()
{
    Platform table = catching_platform();
    table.open_for_reading = [](const char* path) {
        return fails_now() ? nullptr : real_platform().open_for_reading(path);
    };
    table.read = [](PlatformFile* file, void* buffer, std::size_t size) {
        return fails_now() ? -1L : real_platform().read(file, buffer, size);
    };
    table.create_temporary = [](const char* target, std::string* temporary_path) {
        return fails_now() ? nullptr : real_platform().create_temporary(target, temporary_path);
    };
    table.write = [](PlatformFile* file, const void* buffer, std::size_t size) {
        return real_platform().write(file, buffer, fails_now() ? size / 2 : size);
    };
    table.copy_permissions = [](PlatformFile* file, const char* model) {
        return !fails_now() && real_platform().copy_permissions(file, model);
    };
    table.sync = [](PlatformFile* file) { return !fails_now() && real_platform().sync(file); };
    table.close_written = [](PlatformFile* file) {
        bool closed = real_platform().close_written(file);
        return !fails_now() && closed;
    };
    table.replace = [](const char* from, const char* to) {
        return !fails_now() && real_platform().replace(from, to);
    };
    table.list_directory = [](const char* folder) {
        return fails_now() ? std::vector<std::string>{} : real_platform().list_directory(folder);
    };
    return table;
}

struct Outcome {
    RunResult result;
    std::string routes;
    std::vector<std::string> names;
};

// Runs the plan with operation `failing` failing (0: none fails).
Outcome run_failing(int failing, const std::string& original)
{
    TempDir folder;
    write_file(folder.file("NODES.BIN"), standard_nodes_bin());
    write_file(folder.file("ROUTES.BIN"), original);
    write_file(folder.file("plan.txt"),
               "ROUTE ATL ABQ\nDIRECT\nTCC 2\nREPORT ABQ ATL\nROUTE TPA IAD\nAIRWAY V1\nABQ 3\nZUN 4\n");
    operations = 0;
    failing_operation = failing;
    Outcome outcome;
    outcome.result = run_in_process({"plan.txt"}, folder.path(), failing_nth_operation());
    outcome.routes = read_file(folder.file("ROUTES.BIN"));
    outcome.names = names_in(folder.path());
    return outcome;
}

TEST(FaultInjection, NoFailedOperationHarmsTheDatabase)
{
    const std::string original = full_routes_bin();
    const std::vector<std::string> files = {"NODES.BIN", "ROUTES.BIN", "plan.txt"};
    Outcome clean = run_failing(0, original);
    ASSERT_EQ(clean.result.status, 0) << clean.result.err;
    ASSERT_NE(clean.routes, original);
    int total = operations;
    EXPECT_GT(total, 10);

    for (int failing = 1; failing <= total; ++failing) {
        Outcome outcome = run_failing(failing, original);
        const RunResult& result = outcome.result;
        if (result.status == 0) {
            // A harmless failure, such as a folder listing on a system that ignores case.
            EXPECT_EQ(outcome.routes, clean.routes) << failing;
        } else {
            EXPECT_TRUE(result.status == 1 || result.status == 2) << failing << ": " << result.err;
            EXPECT_EQ(outcome.routes, original) << failing << ": " << result.err;
        }
        EXPECT_EQ(outcome.names, files) << failing;
    }
}

} // namespace
