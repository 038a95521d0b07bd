// kesp-db new and sample without --force: no failed listing and no race may
// make them replace a database; a link to something that is not a regular
// file is refused, and the thing it names is left alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "companion/companion.h"
#include "companion/store/store_commands.h"
#include "companion/store/sample_database.h"
#include "database/data_file_names.h"
#include "diagnostics/run_scope.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

struct Creator {
    const char* name;
    int (*run)(const Words& words);
};

const Creator creators[] = {{"new", new_command}, {"sample", sample_command}};

int run_creator(const Creator& creator, const Words& words, const std::string& folder, Platform table)
{
    WorkingFolder inside(folder);
    forget_folder_listing();
    int status = status_of(table, [&] { end_run(creator.run(words)); });
    forget_folder_listing();
    return status;
}

TEST(Creating, ANameTheListingMissesIsNeverReplaced)
{
    struct Case {
        const char* what;
        bool (*list)(const char*, std::vector<std::string>*);
        int status;
    } cases[] = {
        // An I/O error while the folder is read is not "no such file".
        {"listing fails", [](const char*, std::vector<std::string>* names) {
             names->clear();
             errno = EIO;
             return false;
         }, 2},
        // A listing made before another program created the file: creating fails on the name.
        {"listing is stale", [](const char*, std::vector<std::string>* names) {
             names->clear();
             return true;
         }, 1},
    };
    for (const Creator& creator : creators)
        for (const Case& c : cases) {
            TempDir folder;
            write_file(folder.file("NODES.BIN"), standard_nodes_bin());
            write_file(folder.file("ROUTES.BIN"), full_routes_bin());
            Platform table = catching_platform();
            table.list_directory = c.list;
            EXPECT_EQ(run_creator(creator, {}, folder.path(), table), c.status) << creator.name << ": " << c.what;
            EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), full_routes_bin()) << creator.name << ": " << c.what;
            EXPECT_EQ(read_file(folder.file("NODES.BIN")), standard_nodes_bin()) << creator.name << ": " << c.what;
            EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"NODES.BIN", "ROUTES.BIN"}))
                << creator.name << ": " << c.what;
        }
}

TEST(Creating, AnEmptyFolderGetsTheNewFiles)
{
    for (const Creator& creator : creators) {
        TempDir folder;
        if (creator.run == new_command)
            write_file(folder.file("NODES.BIN"), standard_nodes_bin());
        EXPECT_EQ(run_creator(creator, {}, folder.path(), catching_platform()), 0) << creator.name;
        EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"NODES.BIN", "ROUTES.BIN"})) << creator.name;
    }
}

int calls;
int failing_call;

bool fails_now()
{
    return ++calls == failing_call;
}

// A failure before either file is in place keeps both old files (or none);
// when creating, a failure to put the second in place takes the first away
// again, so that no new NODES.BIN stays beside someone else's ROUTES.BIN.
TEST(Creating, SampleIsAllOrNothing)
{
    struct Case {
        const char* what;
        bool force;
        bool fail_placing;  // else the second sync fails
    } cases[] = {
        {"replacing, second sync fails", true, false},
        {"creating, second sync fails", false, false},
        {"creating, second file cannot be placed", false, true},
    };
    for (const Case& c : cases) {
        TempDir folder;
        std::vector<std::string> names;
        if (c.force) {
            write_file(folder.file("NODES.BIN"), standard_nodes_bin());
            write_file(folder.file("ROUTES.BIN"), full_routes_bin());
            names = {"NODES.BIN", "ROUTES.BIN"};
        }
        Platform table = catching_platform();
        calls = 0;
        failing_call = 2;
        if (c.fail_placing)
            table.place_new = [](const char* from, const char* to) {
                return fails_now() ? place_failed : real_platform().place_new(from, to);
            };
        else
            table.sync = [](PlatformFile* file) { return !fails_now() && real_platform().sync(file); };
        Words words = c.force ? Words{"--force"} : Words{};
        // A file that cannot be written is status 2, as one that cannot be read.
        EXPECT_EQ(run_creator({"sample", sample_command}, words, folder.path(), table), 2) << c.what;
        EXPECT_EQ(names_in(folder.path()), names) << c.what;
        if (c.force) {
            EXPECT_EQ(read_file(folder.file("NODES.BIN")), standard_nodes_bin()) << c.what;
            EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), full_routes_bin()) << c.what;
        }
    }
}

// What a creator run says on the error stream, with its folder written DIR
// and the six random letters of a temporary name written XXXXXX.
struct Said {
    int status;
    std::string err;
};

Said run_saying(const Creator& creator, const Words& words, const std::string& folder, const Platform& table)
{
    testing::internal::CaptureStderr();
    int status = run_creator(creator, words, folder, table);
    std::string err = testing::internal::GetCapturedStderr();
    const std::string shown = std::filesystem::canonical(folder).string();
    for (std::size_t at = err.find(shown); at != std::string::npos; at = err.find(shown, at))
        err.replace(at, shown.size(), "DIR");
    for (const char* mark : {".new-", ".old-"})
        for (std::size_t at = err.find(mark); at != std::string::npos && at + 11 <= err.size(); at = err.find(mark, at + 1))
            err.replace(at + 5, 6, "XXXXXX");
    return {status, err};
}

int renames;
int failing_rename;       // the renaming call that fails with EIO, counted from 1; 0: none
int also_failing_rename;  // a second one, such as the taking back of the first file
bool can_swap;            // the file system exchanges two names in one step

bool rename_fails()
{
    ++renames;
    if (renames != failing_rename && renames != also_failing_rename)
        return false;
    errno = EIO;
    return true;
}

// Every call that renames or names a file counts; one that the file system
// lacks (a swap where it has none) changes nothing and does not.
Platform failing_renames()
{
    Platform table = catching_platform();
    table.replace = [](const char* from, const char* to) { return !rename_fails() && real_platform().replace(from, to); };
    table.place_new = [](const char* from, const char* to) {
        return rename_fails() ? place_failed : real_platform().place_new(from, to);
    };
    table.exchange = [](const char* a, const char* b) {
        if (!can_swap)
            return exchange_unsupported;
        return rename_fails() ? exchange_failed : real_platform().exchange(a, b);
    };
    table.add_name = [](const char* existing, const char* name) {
        return !rename_fails() && real_platform().add_name(existing, name);
    };
    return table;
}

// Whether the temporary folder's file system exchanges two names in one step.
bool file_system_swaps()
{
    TempDir folder;
    write_file(folder.file("a"), "a");
    write_file(folder.file("b"), "b");
    return real_platform().exchange(folder.file("a").c_str(), folder.file("b").c_str()) == exchange_done;
}

struct Replacing {
    Said said;
    std::string nodes;
    std::string routes;
    std::vector<std::string> names;
    std::string other;  // what a name beside the data files holds
};

Replacing sample_force(int failing, int also_failing, bool backups)
{
    TempDir folder;
    write_file(folder.file("NODES.BIN"), standard_nodes_bin());
    write_file(folder.file("ROUTES.BIN"), full_routes_bin());
    renames = 0;
    failing_rename = failing;
    also_failing_rename = also_failing;
    Replacing done;
    done.said = run_saying({"sample", sample_command}, backups ? Words{"--force"} : Words{"--force", "--no-backup"},
                           folder.path(), failing_renames());
    done.nodes = read_file(folder.file("NODES.BIN"));
    done.routes = read_file(folder.file("ROUTES.BIN"));
    done.names = names_in(folder.path());
    for (const std::string& name : done.names)
        if (name != "NODES.BIN" && name != "ROUTES.BIN")
            done.other = read_file(folder.file(name));
    return done;
}

// sample --force with each of its renames failing in turn, where the file
// system swaps names and where it cannot: both old files or both new ones,
// never a new NODES.BIN beside the old ROUTES.BIN, and a message that says so.
// With backups, the two backups and the stamp go in place first, and go
// again with the new files.
TEST(Creating, SampleForceIsAllOrNothingWhicheverRenameFails)
{
    const SampleDatabase sample = make_sample_database();
    const std::vector<std::string> data_files = {"NODES.BIN", "ROUTES.BIN"};
    for (bool backups : {false, true})
        for (bool swap : {true, false}) {
            if (swap && !file_system_swaps())
                continue;
            can_swap = swap;
            const std::string how =
                std::string(backups ? "with backups, " : "") + (swap ? "swapping: " : "without swapping: ");
            Replacing clean = sample_force(0, 0, backups);
            ASSERT_EQ(clean.said.status, 0) << how << clean.said.err;
            EXPECT_EQ(clean.nodes, sample.nodes) << how;
            EXPECT_EQ(clean.routes, sample.routes) << how;
            const std::vector<std::string> with_backups = {"BACKUP.STAMP", "NODES.BIN", "NODES.BIN.bak", "ROUTES.BIN",
                                                           "ROUTES.BIN.bak"};
            EXPECT_EQ(clean.names, backups ? with_backups : data_files) << how;
            // The journal first. Swapping: NODES.BIN swapped in, ROUTES.BIN renamed over. Without: the
            // old NODES.BIN given a second name first. Each backup and the stamp: one more.
            const int total = renames;
            const int kept = backups ? 4 : 1;
            EXPECT_EQ(total, (swap ? 2 : 3) + kept) << how;
            const char* const backup_labels[] = {"REPLACE.JOURNAL", "NODES.BIN.bak", "ROUTES.BIN.bak", "BACKUP.STAMP"};
            for (int failing = 1; failing <= total; ++failing) {
                Replacing failed = sample_force(failing, 0, backups);
                const std::string why = how + "rename " + std::to_string(failing) + ": " + failed.said.err;
                EXPECT_EQ(failed.said.status, 2) << why;
                EXPECT_EQ(failed.said.err, std::string("kesp-db: error writing new ") +
                                               (failing <= kept        ? backup_labels[failing - 1]
                                                : failing == total     ? "ROUTES.BIN"
                                                                       : "NODES.BIN") +
                                               " in DIR: Input/output error; nothing was replaced\n")
                    << why;
                EXPECT_EQ(failed.nodes, standard_nodes_bin()) << why;
                EXPECT_EQ(failed.routes, full_routes_bin()) << why;
                EXPECT_EQ(failed.names, data_files) << why;
            }
            // The last rename fails, and so does putting the old NODES.BIN back:
            // the message says which file is new and where the old one is, under
            // a name that no later write takes for a dead writer's file.
            Replacing stuck = sample_force(total, total + 1, backups);
            EXPECT_EQ(stuck.said.status, 2) << how;
            EXPECT_EQ(stuck.said.err, std::string("kesp-db: error writing new ROUTES.BIN in DIR: Input/output error; the ") +
                                          "new NODES.BIN is in place all the same, the old one is NODES.BIN.old-XXXXXX in DIR\n")
                << how;
            EXPECT_EQ(stuck.nodes, sample.nodes) << how;
            EXPECT_EQ(stuck.routes, full_routes_bin()) << how;
            EXPECT_EQ(stuck.names.size(), 3u) << how;
            EXPECT_EQ(stuck.other, standard_nodes_bin()) << how;
        }
    can_swap = true;
}

// A name the writing could not remove is reported, and the run still
// succeeds: the temporary name of a new file where the file system can only
// link it in place, the old file's once all are in place.
TEST(Creating, ANameThatCouldNotBeRemovedIsReported)
{
    struct Case {
        const char* what;
        Creator creator;
        bool force;
        bool link_only;  // else no removal works
        std::string err;
        std::size_t names;
    } cases[] = {
        {"new, linked", {"new", new_command}, false, true,
         "kesp-db: warning: can't remove ROUTES.BIN.new-XXXXXX in DIR, a second name of the new ROUTES.BIN: remove it\n"
         "kesp-db: wrote ROUTES.BIN in DIR: an index with no routes\n", 3},
        {"sample, linked", {"sample", sample_command}, false, true,
         "kesp-db: warning: can't remove NODES.BIN.new-XXXXXX in DIR, a second name of the new NODES.BIN: remove it\n"
         "kesp-db: warning: can't remove ROUTES.BIN.new-XXXXXX in DIR, a second name of the new ROUTES.BIN: remove it\n"
         "kesp-db: wrote the sample NODES.BIN and ROUTES.BIN in DIR\n", 4},
        {"sample --force, the old file's name stays", {"sample", sample_command}, true, false,
         "kesp-db: warning: can't remove NODES.BIN.XXXXXXXXXXX in DIR, the old NODES.BIN: remove it\n"
         "kesp-db: warning: can't remove REPLACE.JOURNAL in DIR, the journal of this replacement: remove it\n"
         "kesp-db: kept the old NODES.BIN as NODES.BIN.bak in DIR; kesp-db restore puts it back\n"
         "kesp-db: kept the old ROUTES.BIN as ROUTES.BIN.bak in DIR; kesp-db restore puts it back\n"
         "kesp-db: wrote the sample NODES.BIN and ROUTES.BIN in DIR\n", 7},
    };
    for (const Case& c : cases) {
        TempDir folder;
        write_file(folder.file("NODES.BIN"), standard_nodes_bin());
        if (c.force)
            write_file(folder.file("ROUTES.BIN"), full_routes_bin());
        Platform table = catching_platform();
        if (c.link_only)
            table.place_new = [](const char* from, const char* to) {
                return real_platform().add_name(from, to) ? place_left_behind : place_failed;
            };
        else
            table.remove = [](const char*) {
                errno = EACCES;
                return false;
            };
        if (c.creator.run == sample_command && !c.force)
            std::filesystem::remove(folder.file("NODES.BIN"));
        Said said = run_saying(c.creator, c.force ? Words{"--force"} : Words{}, folder.path(), table);
        // The old file's name is a swapped temporary one or a second name, by the file system.
        std::string err = said.err;
        for (const char* mark : {".new-XXXXXX", ".old-XXXXXX"})
            if (!c.link_only && err.find(mark) != std::string::npos)
                err.replace(err.find(mark), 11, ".XXXXXXXXXXX");
        EXPECT_EQ(said.status, 0) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
        EXPECT_EQ(names_in(folder.path()).size(), c.names) << c.what;
        if (c.creator.run == sample_command) {
            EXPECT_EQ(read_file(folder.file("NODES.BIN")), make_sample_database().nodes) << c.what;
        }
    }
}

} // namespace
