// Each writer of the data files killed (SIGKILL: no handler, no clean-up, as
// a crash or a power cut) at every step that writes, renames, links or
// removes a file, then run again: the pair of data files is wholly old or
// wholly new, no byte of the user's old data is lost, and the next run
// succeeds or says what to do. The next command is both the same command
// again (the natural retry) and check.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "companion/cli/kesp_db.h"
#include "companion/store/sample_database.h"
#include "driver/run.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

int steps;
int killing_step;  // 0: none
bool can_swap;

void step()
{
    if (++steps == killing_step)
        ::raise(SIGKILL);
}

std::string err;

bool keep_err(int stream, const void* bytes, std::size_t size)
{
    if (stream == 2)
        err.append(static_cast<const char*>(bytes), size);
    return true;
}

// The real system, killed before the chosen step.
Platform killing_platform()
{
    Platform table = catching_platform();
    table.write_stream = keep_err;
    table.write = [](PlatformFile* file, const void* buffer, std::size_t size) {
        step();
        return real_platform().write(file, buffer, size);
    };
    table.replace = [](const char* from, const char* to) {
        step();
        return real_platform().replace(from, to);
    };
    table.place_new = [](const char* from, const char* to) {
        step();
        return real_platform().place_new(from, to);
    };
    table.exchange = [](const char* a, const char* b) {
        if (!can_swap)
            return exchange_unsupported;
        step();
        return real_platform().exchange(a, b);
    };
    table.add_name = [](const char* existing, const char* name) {
        step();
        return real_platform().add_name(existing, name);
    };
    table.remove = [](const char* path) {
        step();
        return real_platform().remove(path);
    };
    table.remove_if_stale = [](const char* path) {
        step();
        return real_platform().remove_if_stale(path);
    };
    return table;
}

struct Writer {
    const char* what;
    std::vector<std::string> words;  // kesp-db's, or kesp's after "kesp"
    bool keeps_backups;              // the old files must survive as backups
    bool swaps;                      // the file system exchanges two names
    Files before;
};

Files files_of(const std::string& folder)
{
    Files files;
    for (const std::string& name : names_in(folder))
        files[name] = read_file(folder + "/" + name);
    return files;
}

void fill(const std::string& folder, const Files& files)
{
    for (const auto& file : files)
        write_file(folder + "/" + file.first, file.second);
}

// Runs the writer in `folder` with `table`; its status.
int run(const Writer& writer, const std::string& folder, Platform table)
{
    err.clear();
    table.write_stream = keep_err;
    if (writer.words[0] == "kesp") {
        WorkingFolder here(folder);
        return run_kesp(std::vector<std::string>(writer.words.begin() + 1, writer.words.end()), table);
    }
    std::vector<std::string> words = {"-C", folder};
    words.insert(words.end(), writer.words.begin(), writer.words.end());
    return run_companion(words, table);
}

// Runs the writer killed before step `killing` in a child process; false when it ended before that step.
bool killed_at(const Writer& writer, const std::string& folder, int killing)
{
    pid_t child = ::fork();
    if (child == 0) {
        steps = 0;
        killing_step = killing;
        run(writer, folder, killing_platform());
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool holds_somewhere(const Files& files, const std::string& bytes)
{
    for (const auto& file : files)
        if (file.second == bytes)
            return true;
    return false;
}

struct Tally {
    int points = 0;
    int torn = 0;
    int lost = 0;
};

// After the next command: the pair old or new, the old data still there, no journal left.
void expect_whole(const Writer& writer, const Files& after, const Files& clean, const std::string& why, Tally* tally)
{
    std::pair<std::string, std::string> pair = {after.count("NODES.BIN") ? after.at("NODES.BIN") : "",
                                                after.count("ROUTES.BIN") ? after.at("ROUTES.BIN") : ""};
    bool old_pair = pair.first == writer.before.at("NODES.BIN") && pair.second == writer.before.at("ROUTES.BIN");
    bool new_pair = pair.first == clean.at("NODES.BIN") && pair.second == clean.at("ROUTES.BIN");
    // A retry after a finished filing is a second filing of the same plan: the same bytes.
    if (!old_pair && !new_pair) {
        ++tally->torn;
        std::string names;
        for (const auto& file : after)
            names += " " + file.first;
        ADD_FAILURE() << why << ": a mixed pair (NODES.BIN " << (pair.first == clean.at("NODES.BIN") ? "new" : "old")
                      << "; the folder:" << names << ") " << err;
    }
    EXPECT_EQ(after.count("REPLACE.JOURNAL"), 0u) << why;
    if (writer.keeps_backups)
        for (const char* name : {"NODES.BIN", "ROUTES.BIN"})
            if (!holds_somewhere(after, writer.before.at(name))) {
                ++tally->lost;
                ADD_FAILURE() << why << ": the old " << name << " is gone";
            }
}

void expect_survives_every_kill(const Writer& writer, Tally* tally)
{
    can_swap = writer.swaps;
    TempDir clean_folder;
    fill(clean_folder.path(), writer.before);
    steps = 0;
    killing_step = 0;
    ASSERT_EQ(run(writer, clean_folder.path(), killing_platform()), 0) << writer.what << ": " << err;
    const int total = steps;
    const Files clean = files_of(clean_folder.path());
    ASSERT_GT(total, 2) << writer.what;
    const std::vector<std::string> check = {"check"};
    for (int killing = 1; killing <= total + 1; ++killing) {
        TempDir folder;
        fill(folder.path(), writer.before);
        bool killed = killed_at(writer, folder.path(), killing);
        ASSERT_TRUE(killed || killing > total) << writer.what << ": step " << killing << " of " << total;
        if (!killed)
            break;
        ++tally->points;
        const Files left = files_of(folder.path());
        const std::string why = std::string(writer.what) + ", killed at step " + std::to_string(killing);

        // check first: it finishes what it finds and passes the database.
        TempDir checked;
        fill(checked.path(), left);
        Writer checking = {"check", check, false, true, {}};
        EXPECT_EQ(run(checking, checked.path(), catching_platform()), 0) << why << ": " << err;
        expect_whole(writer, files_of(checked.path()), clean, why + ", then check", tally);

        // The same command again: it succeeds, or stops after finishing and says to run it again.
        TempDir retried;
        fill(retried.path(), left);
        int status = run(writer, retried.path(), catching_platform());
        EXPECT_TRUE(status == 0 || (status == 1 && err.find("run it again if it is still wanted") != std::string::npos))
            << why << ", then again: status " << status << ": " << err;
        expect_whole(writer, files_of(retried.path()), clean, why + ", then again", tally);
        EXPECT_EQ(run(checking, retried.path(), catching_platform()), 0) << why << ", then again and check: " << err;
    }
}

TEST(Kill, NoWriterKilledBetweenItsStepsLeavesAMixedPairOrLosesData)
{
    const SampleDatabase sample = make_sample_database();
    const Files plain = {{"NODES.BIN", standard_nodes_bin()}, {"ROUTES.BIN", full_routes_bin() + "unused"},
                         {"plan.txt", "ROUTE ATL ABQ\nDIRECT\nTCC 2\nROUTE TPA IAD\nAIRWAY V1\nABQ 3\nZUN 4\n"}};
    // After sample --force: the sample in place, the user's own files as the backups.
    Files sampled;
    {
        TempDir folder;
        fill(folder.path(), plain);
        Writer sampling = {"sample", {"sample", "--force"}, true, true, {}};
        ASSERT_EQ(run(sampling, folder.path(), catching_platform()), 0) << err;
        sampled = files_of(folder.path());
    }
    const Writer writers[] = {
        {"restore", {"restore"}, true, true, sampled},
        {"restore, no swapping", {"restore"}, true, false, sampled},
        {"sample --force", {"sample", "--force"}, true, true, plain},
        {"sample --force, no swapping", {"sample", "--force"}, true, false, plain},
        {"sample --force over older backups", {"sample", "--force"}, true, true, sampled},
        {"sample --force --no-backup", {"sample", "--force", "--no-backup"}, false, true, plain},
        {"new --force", {"new", "--force"}, true, true, plain},
        {"compact", {"compact"}, true, true, plain},
        {"kesp's filing", {"kesp", "plan.txt"}, false, true, plain},
    };
    Tally tally;
    for (const Writer& writer : writers)
        expect_survives_every_kill(writer, &tally);
    std::cout << "[   kill   ] " << tally.points << " kill points, " << tally.torn << " mixed pairs, " << tally.lost
              << " old files lost\n";
    EXPECT_GT(tally.points, 100);
}

} // namespace

#endif
