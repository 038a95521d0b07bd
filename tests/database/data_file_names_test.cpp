// The data files of a folder found by kesp's name rules, from any working folder.
#include <gtest/gtest.h>

#include "database/data_file_names.h"
#include "database/node_database.h"
#include "database/route_store.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

TEST(DataFileNames, PathsAreTakenInTheirFolder)
{
    struct Case {
        const char* folder;
        const char* path;
        const char* taken;
    } cases[] = {
        {"", "plan.txt", "plan.txt"},            // the working folder: bare, as kesp names it
        {"db", "plan.txt", "db/plan.txt"},
        {"db/", "plan.txt", "db/plan.txt"},       // no second separator
        {"db", "/tmp/plan.txt", "/tmp/plan.txt"}, // an absolute path is its own
        {"db", "", ""},                           // an empty path names nothing, anywhere
        {"a/b", "../c", "a/b/../c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path_in(c.folder, c.path), c.taken) << c.folder << " " << c.path;
}

TEST(DataFileNames, AFolderIsReadWithoutEnteringIt)
{
    TempDir folder;
    write_file(folder.file("Nodes.Bin"), standard_nodes_bin());
    write_file(folder.file("routes.bin"), routes_bin({}));
    std::string before = real_platform().working_folder();
    forget_folder_listing();
    EXPECT_EQ(find_data_file(folder.path(), "nodes.bin"), folder.file("Nodes.Bin"));
    EXPECT_EQ(find_data_file(folder.path(), "routes.bin"), folder.file("routes.bin"));
    EXPECT_EQ(status_of(catching_platform(), [&] {
                  load_nodes(folder.path());
                  lock_routes("test", folder.path());
                  load_routes(folder.path());
              }),
              -1);
    real_platform().unlock();
    EXPECT_GT(node_database.count, 0);
    EXPECT_EQ(route_store.file_name, folder.file("routes.bin"));
    EXPECT_EQ(real_platform().working_folder(), before);
    forget_folder_listing();
}

} // namespace
