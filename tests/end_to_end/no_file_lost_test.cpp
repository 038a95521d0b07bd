// What must never happen to a user's files, whatever runs at the same time
// and whatever the folder holds: a creator replacing a database, a rewrite
// replacing something that is not a regular file, a damaged database that
// check passes but that dump, file, dump does not bring back.
#include "end_to_end/kesp_run.h"

#include <filesystem>
#include <random>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

RunResult kesp_db(const std::vector<std::string>& arguments, const std::string& folder)
{
    return run_program(built_program("kesp-db"), arguments, folder);
}

// Two creators in one empty folder at once: exactly one of them makes the
// database, the other refuses, and what is there is all the winner's.
TEST(NoFileLost, TwoCreatorsAtOnceNeverBothWrite)
{
    for (int round = 0; round < 12; ++round) {
        TempDir folder;
        RunResult sample, fresh;
        std::thread first([&] { sample = kesp_db({"sample", "."}, folder.path()); });
        std::thread second([&] { fresh = kesp_db({"new"}, folder.path()); });
        first.join();
        second.join();
        ASSERT_EQ((sample.status == 0) + (fresh.status == 0), 1)
            << "round " << round << ": " << sample.err << " / " << fresh.err;
        std::string routes = read_file(folder.file("ROUTES.BIN"));
        if (sample.status == 0)
            EXPECT_GT(routes.size(), 1352u) << "round " << round << ": the sample's routes were replaced";
        else
            EXPECT_EQ(routes, std::string(1352, '\0')) << "round " << round;
    }
}

#ifndef _WIN32
// A data file that is a link to a FIFO: read by nobody, waited on by nobody,
// replaced by nobody. The test's own FIFO, never a system device.
TEST(NoFileLost, ALinkToAFifoIsRefusedAndLeftAlone)
{
    TempDir folder;
    write_file(folder.file("NODES.BIN"), standard_nodes_bin());
    write_file(folder.file("plan.txt"), "ROUTE ABQ ATL\nDIRECT\nTCC 2\n");
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", folder.file("ROUTES.BIN"));
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } cases[] = {
        {"kesp", {"plan.txt"}, 2, after_banner("route: can't open file ROUTES.BIN\n")},
        {"kesp", {"REPORT", "ABQ-ATL"}, 2, after_banner("route: can't open file ROUTES.BIN\n")},
        {"kesp-db", {"check"}, 2, "kesp-db: can't open file ROUTES.BIN in DIR: not a regular file\n"},
        {"kesp-db", {"new", "--force"}, 2, "kesp-db: ROUTES.BIN in DIR is not a regular file; nothing was replaced\n"},
        {"kesp-db", {"new"}, 1, "kesp-db: ROUTES.BIN exists already in DIR; --force replaces it\n"},
    };
    for (const Case& c : cases) {
        RunResult result = run_program(built_program(c.program), c.arguments, folder.path());
        EXPECT_EQ(result.status, c.status) << c.program << " " << c.arguments[0];
        EXPECT_EQ(with_dir(result.err, folder.path()), c.err) << c.program << " " << c.arguments[0];
        struct stat status;
        ASSERT_EQ(lstat(folder.file("fifo").c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << c.program << " " << c.arguments[0] << " replaced the FIFO";
        EXPECT_TRUE(fs::is_symlink(folder.file("ROUTES.BIN")));
    }
}

// Outputs and plans rewritten in place: a link to a FIFO is refused at once,
// never waited on, never replaced by a regular file.
TEST(NoFileLost, NoRewriteReplacesAFifo)
{
    TempDir folder;
    write_file(folder.file("NODES.BIN"), standard_nodes_bin());
    write_file(folder.file("ROUTES.BIN"), full_routes_bin());
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", folder.file("link"));
    const std::vector<std::string> rewrites[] = {
        {"map", "-o", "link"},
        {"map", "--html", "-o", "fifo"},
        {"fmt", "link"},
        {"lint", "--fix", "link"},
    };
    for (const std::vector<std::string>& arguments : rewrites) {
        RunResult result = kesp_db(arguments, folder.path());
        EXPECT_EQ(result.status, 2) << arguments[0] << " " << arguments.back() << ": " << result.err;
        EXPECT_NE(result.err.find("is not a regular file"), std::string::npos) << result.err;
        struct stat status;
        ASSERT_EQ(lstat(folder.file("fifo").c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << arguments[0] << " replaced the FIFO";
        EXPECT_TRUE(fs::is_symlink(folder.file("link")));
        EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"NODES.BIN", "ROUTES.BIN", "fifo", "link"}));
    }
}

// A link to a regular file works as before: the file it names is replaced, the link stays.
TEST(NoFileLost, ALinkToARegularFileIsFollowed)
{
    TempDir folder;
    write_file(folder.file("NODES.BIN"), standard_nodes_bin());
    write_file(folder.file("real.bin"), full_routes_bin());
    fs::create_symlink("real.bin", folder.file("ROUTES.BIN"));
    RunResult made = kesp_db({"new", "--force"}, folder.path());
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::is_symlink(folder.file("ROUTES.BIN")));
    EXPECT_EQ(read_file(folder.file("real.bin")), std::string(1352, '\0'));
}

// A link to a file still to be made, in a folder of its own: the write makes
// that file and the link stays, as for a link to a file that exists.
TEST(NoFileLost, ALinkToAFileStillToBeMadeIsFollowed)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string link;
    } cases[] = {
        {{"new", "--force"}, "ROUTES.BIN"},
        {{"sample", "--force"}, "NODES.BIN"},
        {{"map", "-o", "out.svg"}, "out.svg"},
    };
    for (const Case& c : cases) {
        TempDir folder;
        for (const char* name : {"NODES.BIN", "ROUTES.BIN"})
            if (c.link != name)
                write_file(folder.file(name), name == std::string("NODES.BIN") ? standard_nodes_bin() : full_routes_bin());
        fs::create_directory(folder.file("data"));
        fs::create_symlink("data/real", folder.file(c.link));
        RunResult result = kesp_db(c.arguments, folder.path());
        EXPECT_EQ(result.status, 0) << c.arguments[0] << ": " << result.err;
        EXPECT_TRUE(fs::is_symlink(folder.file(c.link))) << c.arguments[0] << " replaced the link";
        EXPECT_TRUE(file_exists(folder.file("data/real"))) << c.arguments[0];
        EXPECT_EQ(names_in(folder.file("data")), std::vector<std::string>{"real"}) << c.arguments[0];
    }
}

// Under a file size limit (ulimit -f) a write fails as any other does: no
// signal ends the run, the failure is said as for a full disk, the temporary
// file goes and the old file stays.
TEST(NoFileLost, AFileSizeLimitIsAFailedWrite)
{
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } cases[] = {
        {"kesp", {"plan.txt"}, 1, after_banner("error writing new ROUTES.BIN\n")},
        {"kesp-db", {"new", "--force", "--no-backup"}, 2,
         "kesp-db: error writing new ROUTES.BIN in DIR: File too large; nothing was replaced\n"},
        {"kesp-db", {"sample", "--force", "--no-backup"}, 2,
         "kesp-db: error writing new NODES.BIN in DIR: File too large; nothing was replaced\n"},
        // The backup is written first: it is as large as the old file.
        {"kesp-db", {"new", "--force"}, 2,
         "kesp-db: error writing new ROUTES.BIN.bak in DIR: File too large; nothing was replaced\n"},
        {"kesp-db", {"sample", "--force"}, 2,
         "kesp-db: error writing new ROUTES.BIN.bak in DIR: File too large; nothing was replaced\n"},
        {"kesp-db", {"map", "-o", "map.svg"}, 2, "kesp-db: can't write map.svg: File too large\n"},
    };
    for (const Case& c : cases) {
        TempDir folder;
        write_file(folder.file("NODES.BIN"), standard_nodes_bin());
        write_file(folder.file("ROUTES.BIN"), full_routes_bin());
        write_file(folder.file("plan.txt"), "ROUTE ABQ ATL\nDIRECT\nTCC 2\n");
        // 512-byte blocks: every message fits, no database does.
        std::vector<std::string> words = {"-c", "ulimit -f 1 && exec \"$0\" \"$@\"", built_program(c.program)};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        RunResult result = run_program("/bin/sh", words, folder.path());
        EXPECT_EQ(result.status, c.status) << c.arguments[0] << ": " << result.err;
        EXPECT_EQ(with_dir(result.err, folder.path()), c.err) << c.arguments[0];
        EXPECT_EQ(read_file(folder.file("NODES.BIN")), standard_nodes_bin()) << c.arguments[0];
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), full_routes_bin()) << c.arguments[0];
        EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"NODES.BIN", "ROUTES.BIN", "plan.txt"}))
            << c.arguments[0];
    }
}
#endif

// Random damage, the test's own: wherever check finds no error, the dump is
// a plan that kesp files back into the same dump. (The comment on pairs whose
// two directions differ goes by design: filing gives both directions one route.)
TEST(NoFileLost, WhatCheckPassesSurvivesDumpFileDump)
{
    TempDir sample;
    ASSERT_EQ(kesp_db({"sample", "."}, sample.path()).status, 0);
    const std::string nodes = read_file(sample.file("NODES.BIN"));
    const std::string original = read_file(sample.file("ROUTES.BIN"));
    // The comment and the empty line dump puts before it.
    auto without_direction_notes = [](const std::string& dump) {
        std::string kept;
        std::size_t at = 0;
        while (at < dump.size()) {
            std::size_t end = dump.find('\n', at);
            end = end == std::string::npos ? dump.size() : end + 1;
            std::string line = dump.substr(at, end - at);
            if (line.find(" holds another route than ") == std::string::npos)
                kept += line;
            else if (kept.size() >= 2 && kept.compare(kept.size() - 2, 2, "\n\n") == 0)
                kept.pop_back();
            at = end;
        }
        return kept;
    };
    std::mt19937 random(15);
    int clean = 0;
    for (int trial = 0; trial < 300; ++trial) {
        std::string routes = original;
        int flips = 1 + static_cast<int>(random() % 2);
        for (int f = 0; f < flips; ++f) {
            // Mostly in the records, where names and counts are.
            std::size_t at = random() % 4 == 0 ? random() % 1352 : 1352 + random() % (routes.size() - 1352);
            routes[at] = static_cast<char>(random() % 3 == 0 ? random() % 256 : routes[at] ^ (1 << (random() % 8)));
        }
        TempDir folder;
        write_file(folder.file("NODES.BIN"), nodes);
        write_file(folder.file("ROUTES.BIN"), routes);
        RunResult check = kesp_db({"check"}, folder.path());
        if (check.status != 0)
            continue;
        ++clean;
        RunResult first = kesp_db({"dump"}, folder.path());
        write_file(folder.file("dump.txt"), first.out);
        RunResult filed = run_program(built_program("kesp"), {"dump.txt"}, folder.path());
        ASSERT_EQ(filed.status, 0) << "trial " << trial << ": " << filed.err;
        RunResult second = kesp_db({"dump"}, folder.path());
        ASSERT_EQ(without_direction_notes(second.out), without_direction_notes(first.out)) << "trial " << trial;
    }
    EXPECT_GT(clean, 30);
}

} // namespace
