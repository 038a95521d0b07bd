// An interrupt the moment a temporary file exists, before the cleanup knows
// its name: every writer ends as the interrupt would and leaves nothing but
// the files that were there. The folder has a fixed name, so that a death
// test that starts the test afresh (Windows) finds the same one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "companion/companion.h"
#include "companion/check/check_commands.h"
#include "companion/map/map_command.h"
#include "companion/store/store_commands.h"
#include "database/data_file_names.h"
#include "database/flight_plan.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Creates the file as usual, then the interrupt arrives.
Platform interrupted_on_create()
{
    Platform table = catching_platform();
    table.create_temporary = [](const char* target, std::string* temporary_path) {
        PlatformFile* file = real_platform().create_temporary(target, temporary_path);
        simulate_interrupt();
        return file;
    };
    return table;
}

void file_one_route()
{
    load_routes("");
    store_as_filed(route_record("ATL", "ABQ", {{"DIRECT", {{"TCC", 1}}}}));
    write_routes();
}

struct Writer {
    const char* name;  // also names the test's folder
    void (*write)();
};

const Writer writers[] = {
    {"kesp", file_one_route},
    {"new", [] { new_command({"--force"}); }},
    {"sample", [] { sample_command({"--force"}); }},
    {"compact", [] { compact_command({}); }},
    {"map", [] { map_command({}); }},
    {"fmt", [] { fmt_command({"plan.txt"}); }},
    {"lint_fix", [] { lint_command({"--fix", "plan.txt"}); }},
};

// A plan that fmt lays out again and whose odd radial lint --fix mends.
const char* const plan_text = "route abq atl\ndirect\ntcc 3\n";

class InterruptDeathTest : public testing::TestWithParam<Writer> {};

TEST_P(InterruptDeathTest, NoTemporaryFileSurvivesAnInterruptRightAfterItIsCreated)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const Writer& writer = GetParam();
    // A folder of its own per writer: the death test runs the test afresh in a new process.
    std::string folder = death_test_folder(std::string("interrupt-on-create-") + writer.name);
    // Unused bytes at the end, so that compact has something to do.
    const std::string routes = full_routes_bin() + "unused";
    fs::remove_all(folder);
    fs::create_directory(folder);
    write_file(folder + "/NODES.BIN", standard_nodes_bin());
    write_file(folder + "/ROUTES.BIN", routes);
    write_file(folder + "/plan.txt", plan_text);
    auto interrupted = [&] {
        WorkingFolder inside(folder);
        forget_folder_listing();
        Platform table = interrupted_on_create();
        status_of(table, writer.write);
    };
#ifdef _WIN32
    EXPECT_EXIT(interrupted(), testing::ExitedWithCode(static_cast<int>(0xC000013A)), "");
#else
    EXPECT_EXIT(interrupted(), testing::KilledBySignal(SIGINT), "");
#endif
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"NODES.BIN", "ROUTES.BIN", "plan.txt"}));
    EXPECT_EQ(read_file(folder + "/plan.txt"), plan_text);
    EXPECT_EQ(read_file(folder + "/ROUTES.BIN"), routes);
    EXPECT_EQ(read_file(folder + "/NODES.BIN"), standard_nodes_bin());
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, InterruptDeathTest, testing::ValuesIn(writers),
                         [](const testing::TestParamInfo<Writer>& writer) { return std::string(writer.param.name); });

} // namespace
