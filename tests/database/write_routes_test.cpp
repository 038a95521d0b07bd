// Rewriting ROUTES.BIN must never lose the old file: each failure point of
// the rewrite is broken in turn and the old bytes must survive.
#include "database/route_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>
#endif

#include "database/flight_plan.h"
#include "database/route_record.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Both records join the same two airports in opposite directions. Filing new_route drops
// old_route, which is why the mode-and-links test expects a file holding new_route alone.
const std::string old_route = route_record("ABQ", "ATL", {{"V12", {{"ABQ", 45}, {"TCC", 51}}}});
const std::string new_route = route_record("ATL", "ABQ", {{"DIRECT", {{"TCC", 1}}}});
// Counts calls of the replaced write hook. It sits at namespace scope because a lambda without
// captures can reach it there.
int write_calls;

// Loads ROUTES.BIN from the working folder, files new_route, and writes under `table`.
int load_file_and_write(const Platform& table)
{
    // Loading runs on an unbroken platform, so a broken hook can only strike during the write. A
    // failed load gives -2, which matches neither the 1 of a failed write nor the -1 of a function
    // that returned normally.
    if (status_of(catching_platform(), [] { load_routes(""); }) != -1)
        return -2;
    store_as_filed(new_route);
    return status_of(table, write_routes);
}

struct FailurePoint {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*break_it)(Platform& table);
};

const FailurePoint failure_points[] = {
    {"create", [](Platform& t) { t.create_temporary = [](const char*, std::string*) -> PlatformFile* { return nullptr; }; }},
    {"short write of the index",
     [](Platform& t) {
         // The index goes out in the first write: 26 * 26 two-byte entries, 1352 bytes, of which
         // this passes on 676.
         t.write = [](PlatformFile* f, const void* b, std::size_t n) { return real_platform().write(f, b, n / 2); };
     }},
    {"short write of the data",
     [](Platform& t) {
         // The first call takes the count to 1 and passes all n bytes. The second, which carries
         // the data, takes it to 2 and loses one byte, the smallest shortfall a writer could
         // overlook.
         t.write = [](PlatformFile* f, const void* b, std::size_t n) {
             return real_platform().write(f, b, ++write_calls == 2 ? n - 1 : n);
         };
     }},
    {"write error", [](Platform& t) { t.write = [](PlatformFile*, const void*, std::size_t) -> long { return -1; }; }},
    {"permissions", [](Platform& t) { t.copy_permissions = [](PlatformFile*, const char*) { return false; }; }},
    {"sync", [](Platform& t) { t.sync = [](PlatformFile*) { return false; }; }},
    {"close",
     [](Platform& t) {
         // The real close still runs, so the handle is released; only the reported result is a
         // failure.
         t.close_written = [](PlatformFile* f) {
             real_platform().close_written(f);
             return false;
         };
     }},
    {"rename", [](Platform& t) { t.replace = [](const char*, const char*) { return false; }; }},
};

TEST(WriteRoutes, EveryFailureKeepsTheOldFileAndLeavesNoTemporary)
{
    for (const FailurePoint& point : failure_points) {
        TempDir folder;
        std::string original = routes_bin({{"ABQ", "ATL", old_route}});
        write_file(folder.file("ROUTES.BIN"), original);
        WorkingFolder inside(folder.path());

        // A fresh table for each point keeps the failures apart: one hook is broken at a time.
        Platform table = catching_platform();
        point.break_it(table);
        // Without the reset, a repeated run in the same process would start at 2 and never meet
        // the second call that the data case waits for.
        write_calls = 0;
        testing::internal::CaptureStderr();
        int status = load_file_and_write(table);
        std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(status, 1) << point.name;
        EXPECT_EQ(err, "error writing new ROUTES.BIN\n") << point.name;
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), original) << point.name;
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ROUTES.BIN"}) << point.name;
    }
}

// route_store.h promises data offsets in the index while in memory: writing
// must leave them so, and a second write gives the same file. The index holds
// a diagonal, no-route entries, a route, and a damaged entry that the new
// record makes readable, which only the file's copy moves away.
TEST(WriteRoutes, LeavesTheStoresIndexAsItWas)
{
    const std::string abq_bos = route_record("ABQ", "BOS", {{"DIRECT", {{"ZUN", 1}}}});
    std::string original = routes_bin({{"ABQ", "BOS", abq_bos}}, 0xBEEF);
    // The offset just past the last record. Nothing can be read there until the next record filed
    // lands on it.
    const auto data_end = static_cast<std::uint16_t>(original.size());
    for (const char* pair : {"ABQATL", "ATLABQ"}) {
        // The entry for row r and column c starts at byte 2 * (26 * r + c), so row 1, column 0 is
        // at byte 52. Both directions of the pair are damaged.
        std::size_t at = 2 * (26 * static_cast<std::size_t>(airport_index(std::string(pair, 3))) +
                              static_cast<std::size_t>(airport_index(std::string(pair + 3, 3))));
        // Entries are stored low byte first, whatever the byte order of the machine running the
        // test.
        original[at] = static_cast<char>(data_end & 0xFF);
        original[at + 1] = static_cast<char>(data_end >> 8);
    }
    TempDir folder;
    write_file(folder.file("ROUTES.BIN"), original);
    WorkingFolder inside(folder.path());
    ASSERT_EQ(status_of(catching_platform(), [] { load_routes(""); }), -1);
    // This record lands at data_end, so the damaged ABQ-ATL entries now point at a readable record
    // that belongs to another pair.
    store_as_filed(route_record("MSP", "STL", {{"V9", {{"TCC", 2}, {"ABQ", 4}}}}));

    // The snapshot is taken after the filing has settled. The comparison below reads route_store
    // directly, so no further call can alter what the write left behind.
    const RouteStore& settled = settled_routes();
    std::vector<std::uint16_t> before(&settled.index[0][0], &settled.index[0][0] + 26 * 26);
    std::uint16_t length = settled.data_length;
    ASSERT_EQ(status_of(catching_platform(), write_routes), -1);
    std::vector<std::uint16_t> after(&route_store.index[0][0], &route_store.index[0][0] + 26 * 26);
    EXPECT_EQ(after, before);
    EXPECT_EQ(route_store.data_length, length);
    std::string written = read_file(folder.file("ROUTES.BIN"));
    // Left at data_end, this entry would offer the MSP-STL record as the ABQ-ATL route. 65535 lies
    // far past the end of this small file, so the entry stays unreadable.
    EXPECT_EQ(index_entry(written, "ABQ", "ATL"), 65535) << "the damaged entry, moved in the file only";
    // The first record follows directly on the 1352 bytes of the index.
    EXPECT_EQ(index_entry(written, "ABQ", "BOS"), 1352);
    EXPECT_EQ(index_entry(written, "ABQ", "ABQ"), 0xBEEF);
    EXPECT_EQ(index_entry(written, "ABQ", "IAD"), 0);

    // A second write would show up a change to the store that the two comparisons above miss.
    ASSERT_EQ(status_of(catching_platform(), write_routes), -1);
    EXPECT_EQ(hex(read_file(folder.file("ROUTES.BIN"))), hex(written));
}

std::vector<std::string> calls;

TEST(WriteRoutes, SyncsBeforeRenamingAndTheFolderAfter)
{
    TempDir folder;
    write_file(folder.file("ROUTES.BIN"), routes_bin({{"ABQ", "ATL", old_route}}));
    WorkingFolder inside(folder.path());
    Platform table = catching_platform();
    calls.clear();
    // Each hook notes its name and then calls the real function, so the write runs to its end and
    // the list shows the full order.
    table.create_temporary = [](const char* target, std::string* path) {
        calls.push_back("create");
        return real_platform().create_temporary(target, path);
    };
    table.write = [](PlatformFile* f, const void* b, std::size_t n) {
        calls.push_back("write");
        return real_platform().write(f, b, n);
    };
    table.copy_owner = [](PlatformFile* f, const char* model) {
        calls.push_back("owner");
        real_platform().copy_owner(f, model);
    };
    table.copy_permissions = [](PlatformFile* f, const char* model) {
        calls.push_back("permissions");
        return real_platform().copy_permissions(f, model);
    };
    table.sync = [](PlatformFile* f) {
        calls.push_back("sync");
        return real_platform().sync(f);
    };
    table.close_written = [](PlatformFile* f) {
        calls.push_back("close");
        return real_platform().close_written(f);
    };
    table.replace = [](const char* from, const char* to) {
        calls.push_back("rename");
        return real_platform().replace(from, to);
    };
    table.sync_folder = [](const char* path) {
        calls.push_back("folder sync");
        return real_platform().sync_folder(path);
    };
    EXPECT_EQ(load_file_and_write(table), -1);
    // Owner comes before permissions because on POSIX a change of owner can clear the set-ID bits.
    // Syncing before the rename keeps the name from pointing at data not yet on disk after a
    // crash, and the folder sync makes the rename itself last.
    const std::vector<std::string> expected = {"create", "write", "write",  "owner",      "permissions",
                                               "sync",   "close", "rename", "folder sync"};
    EXPECT_EQ(calls, expected);
}

// An interrupt while the new file is written: the process ends as the
// interrupt would, and the old file is all that is left. The folder has a
// fixed name, so that a death test that starts the test afresh (Windows)
// finds the same one.
TEST(WriteRoutesDeathTest, AnInterruptRemovesTheTemporaryFile)
{
    // This style runs the test again from its start in the child process, so the setup below
    // happens twice and must give the same files each time.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    std::string folder = death_test_folder("interrupt-test");
    fs::remove_all(folder);
    fs::create_directory(folder);
    std::string original = routes_bin({{"ABQ", "ATL", old_route}});
    write_file(folder + "/ROUTES.BIN", original);
    auto interrupted_write = [&] {
        // Entered inside the lambda, so only the child changes its working folder and the parent's
        // stays as it was.
        WorkingFolder inside(folder);
        Platform table = catching_platform();
        // At the sync both writes are done but the rename is not, so a complete temporary file
        // lies beside the old one. The return is reached only if the interrupt fails to end the
        // process, and then the exit check fails.
        table.sync = [](PlatformFile*) {
            simulate_interrupt();
            return true;
        };
        load_file_and_write(table);
    };
#ifdef _WIN32
    EXPECT_EXIT(interrupted_write(), testing::ExitedWithCode(static_cast<int>(0xC000013A)), "");
#else
    EXPECT_EXIT(interrupted_write(), testing::KilledBySignal(SIGINT), "");
#endif
    EXPECT_EQ(read_file(folder + "/ROUTES.BIN"), original);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"ROUTES.BIN"});
    fs::remove_all(folder);
}

TEST(WriteRoutes, AReadOnlyFileIsLeftAlone)
{
#ifndef _WIN32
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
#endif
    TempDir folder;
    std::string original = routes_bin({{"ABQ", "ATL", old_route}});
    write_file(folder.file("ROUTES.BIN"), original);
    // On POSIX a rename needs write permission on the folder, not on the file it replaces. The
    // refusal must therefore come from the writer heeding the file's own mode.
    fs::permissions(folder.file("ROUTES.BIN"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    int status;
    std::string err;
    {
        WorkingFolder inside(folder.path());
        testing::internal::CaptureStderr();
        status = load_file_and_write(catching_platform());
        err = testing::internal::GetCapturedStderr();
    }
    // Windows refuses to delete a read-only file, so the write permission comes back before the
    // folder is cleaned up, and ahead of the checks.
    fs::permissions(folder.file("ROUTES.BIN"), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "error writing new ROUTES.BIN\n");
    EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), original);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ROUTES.BIN"});
}

#ifndef _WIN32
// Permission bits and symbolic links are POSIX matters.
TEST(WriteRoutes, ReplacesTheFileKeepingModeAndLinks)
{
    TempDir folder;
    fs::create_directory(folder.file("real"));
    write_file(folder.file("real/data.bin"), routes_bin({{"ABQ", "ATL", old_route}}, 0xBEEF));
    chmod(folder.file("real/data.bin").c_str(), 0640);
    // The link's target is relative to the folder holding the link. Its lower-case name also makes
    // the program find the file under another case than ROUTES.BIN.
    fs::create_symlink("real/data.bin", folder.file("routes.bin"));
    WorkingFolder inside(folder.path());

    EXPECT_EQ(load_file_and_write(catching_platform()), -1);

    // A rename onto the link's own path would put an ordinary file in its place, so the writer has
    // to replace the file the link leads to.
    EXPECT_TRUE(fs::is_symlink(folder.file("routes.bin")));
    // The 0xBEEF on the diagonal must come through the rewrite unchanged.
    EXPECT_EQ(read_file(folder.file("real/data.bin")), routes_bin({{"ATL", "ABQ", new_route}}, 0xBEEF));
    struct stat status;
    ASSERT_EQ(stat(folder.file("real/data.bin").c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permission and set-ID bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(names_in(folder.file("real")), std::vector<std::string>{"data.bin"});
}
#endif

} // namespace
