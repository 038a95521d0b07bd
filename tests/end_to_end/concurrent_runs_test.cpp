// Plan runs that meet on one folder, and runs that could not clean up.
#include <algorithm>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "end_to_end/kesp_run.h"

namespace {

#ifdef _WIN32
// The same folder under a second drive letter, for as long as this lives:
// a drive mapped to it as subst does, or under wine, which maps no such
// drive to files, the folder under the drive that reaches the whole Unix
// file system. Empty when neither reaches the folder.
class FolderAlias {
public:
    explicit FolderAlias(const std::string& folder) : folder_(windows_path(folder))
    {
        if (!map_free_drive())
            name_through_unix_root();
    }
    ~FolderAlias()
    {
        if (!drive_.empty())
            DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive_.c_str(), folder_.c_str());
    }
    FolderAlias(const FolderAlias&) = delete;
    FolderAlias& operator=(const FolderAlias&) = delete;

    const std::string& path() const { return path_; }

private:
    static std::string windows_path(std::string path)
    {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    // A file made under the folder's own name shows under the other.
    bool reaches(const std::string& other) const
    {
        const std::string marker = "\\alias-marker";
        write_file(folder_ + marker, "");
        bool seen = GetFileAttributesA((other + marker).c_str()) != INVALID_FILE_ATTRIBUTES;
        DeleteFileA((folder_ + marker).c_str());
        return seen;
    }

    bool map_free_drive()
    {
        DWORD used = GetLogicalDrives();
        for (char letter = 'K'; letter <= 'Y'; ++letter) {
            if ((used & (1u << (letter - 'A'))) != 0)
                continue;
            std::string drive = std::string(1, letter) + ":";
            if (!DefineDosDeviceA(0, drive.c_str(), folder_.c_str()))
                continue;
            if (reaches(drive + "\\")) {
                drive_ = drive;
                path_ = drive + "\\";
                return true;
            }
            DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive.c_str(), folder_.c_str());
            return false;
        }
        return false;
    }

    void name_through_unix_root()
    {
        using UnixName = char*(CDECL*)(const wchar_t*);
        FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
        if (found == nullptr)
            return;
        auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(found));
        std::wstring wide(folder_.size() + 1, L'\0');
        if (MultiByteToWideChar(CP_ACP, 0, folder_.c_str(), -1, &wide[0], static_cast<int>(wide.size())) == 0)
            return;
        char* unix_path = unix_name(wide.c_str());
        if (unix_path == nullptr)
            return;
        std::string other = "Z:" + windows_path(unix_path);
        HeapFree(GetProcessHeap(), 0, unix_path);
        if (reaches(other))
            path_ = other;
    }

    std::string folder_;
    std::string drive_;
    std::string path_;
};
#endif

// A plan that files `pair` `times` times over, the last time through `node`.
std::string refiling_plan(const std::string& pair, int times, const std::string& node)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += "ROUTE " + pair + "\nAIRWAY V1\nABQ 2\n" + (i + 1 == times ? node : "ZUN") + " 4\n";
    return text;
}

// Two plan runs at once in `folder`, round after round, each reaching it by
// its own name: both filings must survive every round.
void expect_both_kept(const TempDir& folder, const std::string& first_name, const std::string& second_name)
{
    write_file(folder.file("a.txt"), refiling_plan("ABQ ATL", 3000, "TCC"));
    write_file(folder.file("b.txt"), refiling_plan("TPA IAD", 3000, "AB"));
    const std::string kesp = built_program("kesp");
    const std::string waiting = "kesp: waiting for another run to finish with ROUTES.BIN\n";
    for (int round = 0; round < 8; ++round) {
        write_file(folder.file("ROUTES.BIN"), full_routes_bin());
        RunResult a, b;
        std::thread first([&] { a = run_program(kesp, {"a.txt"}, first_name); });
        std::thread second([&] { b = run_program(kesp, {"b.txt"}, second_name); });
        first.join();
        second.join();
        for (const RunResult* result : {&a, &b}) {
            EXPECT_EQ(result->status, 0) << result->err;
            EXPECT_TRUE(result->err == banner || result->err == after_banner(waiting)) << result->err;
        }
        RunResult report = run_program(kesp, {"REPORT", "ABQ-ATL", "TPA-IAD"}, folder.path());
        EXPECT_NE(report.out.find("    TCC 4\n"), std::string::npos) << "round " << round << ": ABQ-ATL lost";
        EXPECT_NE(report.out.find("    AB 4\n"), std::string::npos) << "round " << round << ": TPA-IAD lost";
    }
}

TEST_F(KespRun, TwoRunsAtOnceBothKeepTheirRoutes)
{
    expect_both_kept(folder, folder.path(), folder.path());
}

#ifdef _WIN32
TEST_F(KespRun, TwoRunsThroughTwoDriveLettersBothKeepTheirRoutes)
{
    FolderAlias alias(folder.path());
    if (alias.path().empty())
        GTEST_SKIP() << "no second drive letter reaches " << folder.path();
    expect_both_kept(folder, folder.path(), alias.path());
}
#endif

// A leftover of an interrupted write goes only where the data file or its
// backup holds its bytes: otherwise it may be the only copy of the old file,
// and it is kept under a name that says so.
TEST_F(KespRun, APlanRunSettlesTemporaryFilesLeftBehind)
{
    const std::vector<std::string> others = {"ROUTES.BIN.new-abc12", "ROUTES.BIN.new-abc1234",
                                             "ROUTES.BIN.new-ab.123", "NODES.BIN.new-abc12", "other.new-abc123"};
    for (const std::string& name : others)
        write_file(folder.file(name), "keep");
    write_file(folder.file("ROUTES.BIN.bak"), "backup");
    // Every temporary name the programs make: both data files, any case.
    write_file(folder.file("ROUTES.BIN.new-Ab12Z9"), read_file(folder.file("ROUTES.BIN")));
    write_file(folder.file("routes.bin.new-q1w2e3"), "backup");
    write_file(folder.file("NODES.BIN.new-abc123"), read_file(folder.file("NODES.BIN")));
    write_file(folder.file("ROUTES.BIN.new-000000"), "only here");

    // Also when the run fails later: the files are settled as soon as the lock is held.
    RunResult failed = plan("ROUTE ABQ XXX\n");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, after_banner("kesp: kept ROUTES.BIN.new-000000, which an interrupted run left, as "
                                       "ROUTES.BIN.interrupted-000000: it may hold data no other file has\n"
                                       "kesp: line 1: destination airport XXX is not a primary\n"));
    std::vector<std::string> expected = {"NODES.BIN", "ROUTES.BIN", "ROUTES.BIN.bak", "ROUTES.BIN.interrupted-000000"};
    expected.insert(expected.end(), others.begin(), others.end());
    expected.push_back("plan.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder.path()), expected);
    EXPECT_EQ(read_file(folder.file("ROUTES.BIN.interrupted-000000")), "only here");

    // A report takes no lock and leaves the folder alone.
    write_file(folder.file("ROUTES.BIN.new-Ab12Z9"), "stale");
    EXPECT_EQ(kesp({"REPORT", "ABQ-ATL"}).status, 0);
    EXPECT_TRUE(file_exists(folder.file("ROUTES.BIN.new-Ab12Z9")));
}

// Six maps of one output at once, round after round: no writer takes
// another's temporary file for a dead writer's, so every one succeeds.
TEST_F(KespRun, WritersOfOneOutputAtOnceAllSucceed)
{
    const std::string kesp_db = built_program("kesp-db");
    const std::string picture = run_program(kesp_db, {"map", "-o", "-"}, folder.path()).out;
    ASSERT_FALSE(picture.empty());
    int failures = 0;
    for (int round = 0; round < 10; ++round) {
        RunResult results[6];
        std::vector<std::thread> writers;
        for (RunResult& result : results)
            writers.emplace_back([&] { result = run_program(kesp_db, {"map", "-o", "same.svg"}, folder.path()); });
        for (std::thread& writer : writers)
            writer.join();
        for (const RunResult& result : results) {
            failures += result.status != 0;
            EXPECT_EQ(result.status, 0) << "round " << round << ": " << result.err;
        }
        EXPECT_EQ(read_file(folder.file("same.svg")), picture) << "round " << round;
        EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"NODES.BIN", "ROUTES.BIN", "same.svg"}))
            << "round " << round;
    }
    EXPECT_EQ(failures, 0) << "of 60 runs";
}

// What killed writers of a file left goes with the next write of that file,
// whichever command writes it; other names stay.
TEST_F(KespRun, ARewriteRemovesTemporaryFilesKilledWritersOfItLeft)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string file;
        std::string text;  // the plan before the rewrite, or "" for an output
    } cases[] = {
        {{"map", "-o", "out.svg"}, "out.svg", ""},
        {{"fmt", "plan.txt"}, "plan.txt", "route abq-atl\ndirect\ntcc 2\n"},
        {{"lint", "--fix", "plan.txt"}, "plan.txt", "ROUTE ABQ ATL\nDIRECT\nTCC 3\n"},
    };
    for (const Case& c : cases) {
        TempDir here;
        write_file(here.file("NODES.BIN"), standard_nodes_bin());
        write_file(here.file("ROUTES.BIN"), full_routes_bin());
        if (!c.text.empty())
            write_file(here.file(c.file), c.text);
        std::vector<std::string> kept = {"NODES.BIN", "ROUTES.BIN", c.file, c.file + ".new-abc12",
                                         "other.txt.new-abc123"};
        for (const std::string& name : kept)
            if (!file_exists(here.file(name)))
                write_file(here.file(name), "keep");
        for (const std::string& name : {c.file + ".new-Ab12Z9", c.file + ".new-000000"})
            write_file(here.file(name), "left by a killed writer");
        RunResult result = run_program(built_program("kesp-db"), c.arguments, here.path());
        EXPECT_EQ(result.status, 0) << c.arguments[0] << ": " << result.err;
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(names_in(here.path()), kept) << c.arguments[0];
        EXPECT_NE(read_file(here.file(c.file)), c.text.empty() ? "keep" : c.text) << c.arguments[0] << " wrote nothing";
    }
}

} // namespace
