// How fmt and lint read a plan: never more than the limit, a plan that
// cannot be read is status 2, and lint --fix says it rewrote a plan
// whatever fails after.
#include <algorithm>
#include <gtest/gtest.h>

#include <cerrno>

#include "companion/companion.h"
#include "companion/check/check_commands.h"
#include "companion/suggest/suggest_command.h"
#include "companion/cli/plan_input.h"
#include "database/data_file_names.h"
#include "diagnostics/finding.h"
#include "diagnostics/run_scope.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

// keep_streams gets no context argument, so what it collects has to live at file scope.
// run_command empties both strings before each run, so they hold one run's text at a time.
std::string said_out;
std::string said_err;

// Stream 1 goes to said_out and every other number to said_err. The bytes are appended, so a
// message written in several pieces still compares as one string.
bool keep_streams(int stream, const void* bytes, std::size_t size)
{
    (stream == 1 ? said_out : said_err).append(static_cast<const char*>(bytes), size);
    return true;
}

struct Ran {
    int status;
    std::string out;
    std::string err;
};

// Runs `command` with `words` in `folder` under `table`, its streams kept.
Ran run_command(int (*command)(const Words&), const Words& words, const std::string& folder, Platform table)
{
    said_out.clear();
    said_err.clear();
    // `table` is this function's own copy, so the caller's table keeps its write_stream. Whatever
    // stream function the caller had set is replaced here.
    table.write_stream = keep_streams;
    WorkingFolder inside(folder);
    // Forgotten before the run and again after it, so no folder listing passes from one run's
    // folder to the next one's.
    forget_folder_listing();
    speak_as_kesp_db();
    // The command's return value goes through end_run inside status_of, so a command that returns
    // and one that ends early both give their status here.
    int status = status_of(table, [&] { end_run(command(words)); });
    // finding_sink is global and outlives the run, so kesp's own sink is put back for whatever
    // runs next in this process.
    finding_sink = kesp_finding_sink();
    forget_folder_listing();
    return {status, said_out, said_err};
}

class PlanReading : public testing::Test {
protected:
    void SetUp() override
    {
        write_file(folder.file("NODES.BIN"), standard_nodes_bin());
        write_file(folder.file("ROUTES.BIN"), full_routes_bin());
    }
    void TearDown() override { plan_input.size_limit = max_plan_size; }
    TempDir folder;
};

PlatformFile* plan_file = nullptr;

// What the plan's reads and standard input handed out: standard input is
// `endless_input` over and over, or nothing when it is empty.
std::uint64_t plan_bytes_read = 0;
std::string endless_input;
// Each opening of the plan is one pass over it (lint looks a small plan
// through for conflict markers first): the count is of the pass that read most.
std::uint64_t most_read_in_a_pass = 0;

PlatformFile* open_noting_plan(const char* path, bool regular_only)
{
    PlatformFile* file = real_platform().open_for_reading(path, regular_only);
    if (std::string(path) == "p.txt") {
        plan_file = file;
        most_read_in_a_pass = std::max(most_read_in_a_pass, plan_bytes_read);
        plan_bytes_read = 0;
    }
    return file;
}


long read_counting_plan(PlatformFile* file, void* buffer, std::size_t size)
{
    long got = real_platform().read(file, buffer, size);
    if (file == plan_file && got > 0)
        plan_bytes_read += static_cast<std::uint64_t>(got);
    return got;
}


long read_endless_input(void* buffer, std::size_t size)
{
    if (endless_input.empty())
        return 0;
    char* bytes = static_cast<char*>(buffer);
    for (std::size_t k = 0; k < size; ++k)
        bytes[k] = endless_input[(plan_bytes_read + k) % endless_input.size()];
    plan_bytes_read += size;
    return static_cast<long>(size);
}

// An endless input stops at the limit, a plan of fmt's with a NUL byte at
// the block that holds it, and a file larger than the limit is not read; a
// plan of just the limit is read.
TEST_F(PlanReading, NoPlanIsReadPastTheLimit)
{
    const std::string plan = "route abq-atl\ndirect\ntcc 2\n";  // 27 bytes
    struct Case {
        const char* what;
        int (*command)(const Words&);
        Words words;
        std::uint64_t limit;
        int status;
        std::string err;
        std::uint64_t most_read;  // of the plan file or standard input
        std::string input;        // standard input, repeated without end
    } cases[] = {
        {"fmt, one byte over", fmt_command, {"fmt", "p.txt"}, 26, 2,
         "kesp-db: p.txt is larger than 26 bytes, the most a plan may be, so it is left as it is; fmt takes only "
         "plans\n",
         0, ""},
        {"fmt --check, one byte over", fmt_command, {"fmt", "--check", "p.txt"}, 26, 2,
         "kesp-db: p.txt is larger than 26 bytes, the most a plan may be, so it is left as it is; fmt takes only "
         "plans\n",
         0, ""},
        {"lint --fix, one byte over", lint_command, {"lint", "--fix", "p.txt"}, 26, 2,
         "kesp-db: p.txt is larger than 26 bytes, the most a plan may be; it is left as it is\n", 0, ""},
        {"lint, one byte over", lint_command, {"lint", "p.txt"}, 26, 2,
         "kesp-db: p.txt is larger than 26 bytes, the most a plan may be; nothing was linted\n", 0, ""},
        {"suggest --into, one byte over", suggest_command, {"suggest", "ABQ-ATL", "--into", "p.txt"}, 26, 2,
         "kesp-db: p.txt is larger than 26 bytes, the most a plan may be, so it is left as it is; give --into "
         "another plan\n",
         0, ""},
        {"fmt - of an endless plan", fmt_command, {"fmt", "-"}, 26, 2,
         "kesp-db: standard input is larger than 26 bytes, the most a plan may be; fmt takes only plans\n", 27,
         plan},
        {"fmt - of a plan with a NUL byte", fmt_command, {"fmt", "-"}, max_plan_size, 2,
         "kesp-db: standard input: it holds a NUL byte (at byte 27), so it is not a plan and is left as it is; fmt "
         "takes only plans\n",
         65536, plan.substr(0, 26) + '\0'},
        {"fmt at the limit", fmt_command, {"fmt", "p.txt"}, 27, 0, "", 27, ""},
        {"lint at the limit", lint_command, {"lint", "p.txt"}, 27, 0, "", 27, ""},
    };
    for (const Case& c : cases) {
        write_file(folder.file("p.txt"), plan);
        plan_input.size_limit = c.limit;
        plan_bytes_read = 0;
        most_read_in_a_pass = 0;
        endless_input = c.input;
        Platform table = catching_platform();
        table.open_for_reading = open_noting_plan;
        table.read = read_counting_plan;
        table.read_input = read_endless_input;
        Words words(c.words.begin() + 1, c.words.end());
        Ran ran = run_command(c.command, words, folder.path(), table);
        plan_file = nullptr;
        EXPECT_EQ(ran.status, c.status) << c.what;
        EXPECT_EQ(ran.err, c.err) << c.what;
        EXPECT_LE(std::max(most_read_in_a_pass, plan_bytes_read), c.most_read) << c.what;
        if (c.status != 0) {
            EXPECT_EQ(read_file(folder.file("p.txt")), plan) << c.what;
        }
    }
}

// A refused input costs the limit's buffer at the most: it grows no further.
TEST_F(PlanReading, ARefusedPlanHoldsNoMoreThanTheLimit)
{
    plan_input.size_limit = std::uint64_t{1} << 20;
    plan_bytes_read = 0;
    endless_input = "ROUTE ABQ-ATL\n";
    Platform table = catching_platform();
    table.read_input = read_endless_input;
    Platform saved = platform;
    platform = table;
    std::string bytes;
    ReadResult result = read_plan("-", &bytes);
    platform = saved;
    EXPECT_EQ(result, ReadResult::too_large);
    EXPECT_LE(bytes.capacity(), plan_input.size_limit);
}

long read_failing_plan(PlatformFile* file, void* buffer, std::size_t size)
{
    if (file == plan_file) {
        // errno is set before the -1, as a real failing read would leave it.
        errno = EIO;
        return -1;
    }
    return real_platform().read(file, buffer, size);
}

// A plan that cannot be read to its end is status 2, said once.
TEST_F(PlanReading, AFailedReadIsStatusTwo)
{
    write_file(folder.file("p.txt"), "ROUTE ABQ-ATL\nDIRECT\nTCC 2\n");
    Platform table = catching_platform();
    table.open_for_reading = open_noting_plan;
    table.read = read_failing_plan;
    Ran ran = run_command(lint_command, {"p.txt"}, folder.path(), table);
    EXPECT_EQ(ran.status, 2);
    // The whole output is compared, so a second message about the same failure would break the
    // test.
    EXPECT_EQ(ran.out, "p.txt: error: error reading flight plan file p.txt [plan-read-error]\n1 error, 0 warnings\n");
}

int opens = 0;
int failing_open = 0;

// Counts from 1 and fails only the open whose number is failing_open; those before and after it go
// to the real platform.
PlatformFile* open_failing(const char* path, bool regular_only)
{
    if (++opens == failing_open) {
        errno = EIO;
        return nullptr;
    }
    return real_platform().open_for_reading(path, regular_only);
}

// Each open fails in turn: before the plan is rewritten the run ends with it
// unchanged; once it is rewritten, nothing is opened again and the fix is said.
TEST_F(PlanReading, AFixThatWasWrittenIsSaid)
{
    const std::string plan = "ROUTE ABQ-ATL\nDIRECT\nTCC 3\n";
    const std::string fixed = "ROUTE ABQ-ATL\nDIRECT\nTCC 2\n";
    bool completed = false;
    // If a run makes 5 opens, rounds 1 to 5 each fail one of them. In round 6 nothing fails, 5 < 6
    // sets `completed`, and the loop ends. The bound of 20 stops it if the opens never run out.
    for (failing_open = 1; !completed && failing_open < 20; ++failing_open) {
        write_file(folder.file("p.txt"), plan);
        opens = 0;
        Platform table = catching_platform();
        table.open_for_reading = open_failing;
        Ran ran = run_command(lint_command, {"--fix", "p.txt"}, folder.path(), table);
        completed = opens < failing_open;
        std::string now = read_file(folder.file("p.txt"));
        // An unchanged plan means the failure came before the rewrite, so the run must fail and
        // must not claim a fix.
        if (now == plan) {
            EXPECT_EQ(ran.status, 2) << "open " << failing_open << " failed: " << ran.err;
            EXPECT_EQ(ran.err.find("applied"), std::string::npos) << "open " << failing_open;
            continue;
        }
        EXPECT_EQ(now, fixed) << "open " << failing_open;
        EXPECT_EQ(ran.status, 0) << "open " << failing_open << " failed: " << ran.err;
        EXPECT_EQ(ran.err, "kesp-db: p.txt: applied 1 safe fix\n") << "open " << failing_open;
        EXPECT_EQ(ran.out, "") << "open " << failing_open;
    }
    // Without this, stopping at the bound would pass with some opens never tried.
    EXPECT_TRUE(completed);
}

} // namespace
