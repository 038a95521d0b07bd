// kesp-db new and sample without --force: no failed listing and no race may
// make them replace a database; a link to something that is not a regular
// file is refused, and the thing it names is left alone.
#include <gtest/gtest.h>

#include <cerrno>

#include "companion/companion.h"
#include "database/data_file_names.h"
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

} // namespace
