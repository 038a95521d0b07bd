// Fails the N-th file operation of a whole plan run, for N = 1, 2, ... until
// the run gets through, and checks after each that ROUTES.BIN is intact.
#include <gtest/gtest.h>

#include <set>

#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

// File-scope state because the lambdas of the table capture nothing. run_failing sets the count
// back to 0 before a run, and afterwards it holds how many counted operations that run made.
int operations;
// Counted from 1. As fails_now adds before it compares, 0 matches no operation and gives a run
// without a failure.
int failing_operation;
std::string failed_operation;  // the name of the operation that failed, if one did
bool remove_fails;

// Gives true at most once a run, at the chosen operation; later ones go through again, so the
// program's cleanup after the failure works on the real files.
bool fails_now(const char* name)
{
    if (++operations != failing_operation)
        return false;
    failed_operation = name;
    return true;
}

Platform failing_nth_operation()
{
    // Entries not replaced below stay those of catching_platform(). When chosen to fail, the
    // replacements skip the real call and report the failure, except write and close_written,
    // which still make it.
    Platform table = catching_platform();
    table.open_for_reading = [](const char* path, bool regular_only) {
        return fails_now("open") ? nullptr : real_platform().open_for_reading(path, regular_only);
    };
    table.read = [](PlatformFile* file, void* buffer, std::size_t size) {
        return fails_now("read") ? -1L : real_platform().read(file, buffer, size);
    };
    table.create_temporary = [](const char* target, std::string* temporary_path) {
        return fails_now("create") ? nullptr : real_platform().create_temporary(target, temporary_path);
    };
    // The failure is a short write: of 1000 bytes asked for, 500 go to the real write, whose
    // result is returned as it is.
    table.write = [](PlatformFile* file, const void* buffer, std::size_t size) {
        return real_platform().write(file, buffer, fails_now("write") ? size / 2 : size);
    };
    table.copy_permissions = [](PlatformFile* file, const char* model) {
        return !fails_now("permissions") && real_platform().copy_permissions(file, model);
    };
    table.sync = [](PlatformFile* file) { return !fails_now("sync") && real_platform().sync(file); };
    // The real close comes first and runs even when a failure is to be reported; otherwise the
    // handle would stay open for the rest of the test program.
    table.close_written = [](PlatformFile* file) {
        bool closed = real_platform().close_written(file);
        return !fails_now("close") && closed;
    };
    table.replace = [](const char* from, const char* to) {
        return !fails_now("rename") && real_platform().replace(from, to);
    };
    table.sync_folder = [](const char* path) {
        return !fails_now("folder sync") && real_platform().sync_folder(path);
    };
    // Not passed through fails_now, so removals do not shift the numbering; remove_fails switches
    // them off all at once.
    table.remove = [](const char* path) { return !remove_fails && real_platform().remove(path); };
    table.list_directory = [](const char* folder, std::vector<std::string>* names) {
        names->clear();
        return !fails_now("list") && real_platform().list_directory(folder, names);
    };
    table.lock_for_writing = [](const char* target, bool wait) {
        return fails_now("lock") ? lock_failed : real_platform().lock_for_writing(target, wait);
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
    failed_operation.clear();
    Outcome outcome;
    outcome.result = run_in_process({"plan.txt"}, folder.path(), failing_nth_operation());
    outcome.routes = read_file(folder.file("ROUTES.BIN"));
    outcome.names = names_in(folder.path());
    return outcome;
}

bool ends_with(const std::string& text, const std::string& end)
{
    // The size test has to come first: the subtraction is unsigned and would wrap for a text
    // shorter than its end.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(FaultInjection, NoFailedOperationHarmsTheDatabase)
{
    // The steps up to and including the replacing of ROUTES.BIN, spelled as the table passes them
    // to fails_now.
    const std::set<std::string> write_path = {"create", "write", "permissions", "sync", "close", "rename"};
    const std::string original = full_routes_bin();
    const std::vector<std::string> files = {"NODES.BIN", "ROUTES.BIN", "plan.txt"};
    remove_fails = false;
    Outcome clean = run_failing(0, original);
    ASSERT_EQ(clean.result.status, 0) << clean.result.err;
    // If the plan changed nothing, a run that wrote and one that did not would look alike below.
    ASSERT_NE(clean.routes, original);
    int total = operations;
    EXPECT_GT(total, 10);

    std::set<std::string> failed;
    for (int failing = 1; failing <= total; ++failing) {
        Outcome outcome = run_failing(failing, original);
        const RunResult& result = outcome.result;
        const std::string why = std::to_string(failing) + " (" + failed_operation + "): " + result.err;
        failed.insert(failed_operation);
        if (write_path.count(failed_operation) != 0) {
            EXPECT_EQ(result.status, 1) << why;
            EXPECT_TRUE(ends_with(result.err, "\nerror writing new ROUTES.BIN\n")) << why;
            EXPECT_EQ(outcome.routes, original) << why;
        } else if (failed_operation == "folder sync") {
            // After the rename the new file is in place; the sync only hardens it.
            EXPECT_EQ(result.status, 0) << why;
            EXPECT_EQ(outcome.routes, clean.routes) << why;
        } else if (failed_operation == "lock") {
            EXPECT_EQ(result.status, 2) << why;
            EXPECT_EQ(result.err, std::string(banner) + "route: can't lock ROUTES.BIN\n") << why;
            EXPECT_EQ(outcome.routes, original) << why;
        } else if (result.status == 0) {
            // A harmless failure, such as a folder listing on a system that ignores case.
            EXPECT_EQ(outcome.routes, clean.routes) << why;
        } else {
            EXPECT_TRUE(result.status == 1 || result.status == 2) << why;
            EXPECT_EQ(outcome.routes, original) << why;
        }
        EXPECT_EQ(outcome.names, files) << why;
    }
    // Without this, a step that no longer goes through the table would pass unnoticed, as its
    // branch would just not run.
    for (const std::string& operation : write_path)
        EXPECT_EQ(failed.count(operation), 1u) << operation << " was never failed";
}

TEST(FaultInjection, AFailedRemoveLeavesOnlyTheTemporaryFile)
{
    const std::string original = full_routes_bin();
    remove_fails = false;
    run_failing(0, original);
    int total = operations;
    remove_fails = true;
    int seen = 0;
    for (int failing = 1; failing <= total; ++failing) {
        Outcome outcome = run_failing(failing, original);
        // At the sync the temporary file exists and the rename is still to come, so this failure
        // makes the program try to remove it, which remove_fails prevents.
        if (failed_operation != "sync")
            continue;
        ++seen;
        EXPECT_EQ(outcome.result.status, 1);
        EXPECT_EQ(outcome.routes, original);
        ASSERT_EQ(outcome.names.size(), 4u);
        // Capitals sort before small letters, so the list is NODES.BIN, ROUTES.BIN, the temporary
        // file, plan.txt, and index 2 is the one left over.
        EXPECT_TRUE(outcome.names[2].rfind("ROUTES.BIN.new-", 0) == 0) << outcome.names[2];
    }
    remove_fails = false;
    EXPECT_EQ(seen, 1);
}

} // namespace
