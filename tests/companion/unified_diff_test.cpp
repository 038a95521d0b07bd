// The one diff: hunks as diff -u prints them (a table of shapes), and on
// random pairs of texts of few distinct lines, so that most lines match in
// many ways, the very hunks of GNU diff -u, which turn the old text into the
// new with the fewest lines changed, each run removed lines first. Texts
// that differ throughout, or long ones, take little time.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "companion/unified_diff.h"
#include "support/patch.h"
#include "support/random_plan.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

TEST(UnifiedDiff, HunksAreWrittenAsDiffUWritesThem)
{
    struct Case {
        const char* what;
        std::string before, after, hunks;
    } cases[] = {
        {"a run of changes: its removed lines, then its added ones", "a\nb\nc\nd\ne\n", "a\nB\nC\nD\ne\n",
         "@@ -1,5 +1,5 @@\n a\n-b\n-c\n-d\n+B\n+C\n+D\n e\n"},
        {"a line added to nothing: the empty range names line 0", "", "z\n", "@@ -0,0 +1 @@\n+z\n"},
        {"a line added at the start, before its context", "a\n", "z\na\n", "@@ -1 +1,2 @@\n+z\n a\n"},
        {"no count for a range of one line", "a\n", "b\n", "@@ -1 +1 @@\n-a\n+b\n"},
        {"six kept lines between two changes: one hunk", "a\n1\n2\n3\n4\n5\n6\nb\n", "A\n1\n2\n3\n4\n5\n6\nB\n",
         "@@ -1,8 +1,8 @@\n-a\n+A\n 1\n 2\n 3\n 4\n 5\n 6\n-b\n+B\n"},
        {"seven: two hunks", "a\n1\n2\n3\n4\n5\n6\n7\nb\n", "A\n1\n2\n3\n4\n5\n6\n7\nB\n",
         "@@ -1,4 +1,4 @@\n-a\n+A\n 1\n 2\n 3\n@@ -6,4 +6,4 @@\n 5\n 6\n 7\n-b\n+B\n"},
        {"a lost last line end", "a\nb\n", "a\nb", "@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n"},
        {"CR LF against LF", "a\r\nb\n", "a\nb\n", "@@ -1,2 +1,2 @@\n-a\r\n+a\n b\n"},
        {"everything removed", "a\nb\n", "", "@@ -1,2 +0,0 @@\n-a\n-b\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unified_diff("p", c.before, c.after), "--- p\n+++ p\n" + c.hunks) << c.what;
        EXPECT_EQ(diff_lines(lines_of(c.before), lines_of(c.after)).hunks, c.hunks) << c.what;
    }
    EXPECT_EQ(unified_diff("p", "a\n", "a\n"), "");
}

// A text of up to `most` lines from a few, the last one at times without its end.
std::string random_text(std::mt19937& random, int most)
{
    static const char* const lines[] = {"a\n", "b\n", "c\n", "a\n", "b\n", "d\n"};
    std::string text;
    int count = static_cast<int>(random() % static_cast<unsigned>(most + 1));
    for (int k = 0; k < count; ++k)
        text += lines[random() % 6];
    if (!text.empty() && random() % 8 == 0)
        text.pop_back();
    return text;
}

// The fewest lines removed and added that make `a` into `b`.
int fewest_changes(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    return static_cast<int>(a.size() + b.size()) - 2 * common[0][0];
}

struct Counted {
    int changed = 0;            // lines removed and added
    bool added_then_removed = false;  // a '+' line right before a '-' one
};

Counted count_changes(const std::string& hunks)
{
    Counted counted;
    char previous = ' ';
    for (const std::string& line : lines_with_ends(hunks)) {
        if (line[0] == '\\')
            continue;
        counted.changed += line[0] == '-' || line[0] == '+';
        counted.added_then_removed = counted.added_then_removed || (previous == '+' && line[0] == '-');
        previous = line[0];
    }
    return counted;
}

// GNU diff, the reference, where it runs: on the build's own system, not under wine.
bool have_gnu_diff()
{
#ifdef _WIN32
    return false;
#else
    return file_exists("/usr/bin/diff");
#endif
}

// What diff -u prints after its two lines that name the files.
std::string gnu_hunks(const TempDir& folder, const std::string& before, const std::string& after)
{
    write_file(folder.file("a"), before);
    write_file(folder.file("b"), after);
    RunResult run = run_program("/usr/bin/diff", {"-u", "a", "b"}, folder.path());
    if (run.status != 1)
        return run.out;
    std::size_t second = run.out.find('\n', run.out.find('\n') + 1);
    return run.out.substr(second + 1);
}

TEST(UnifiedDiff, HunksAreGnuDiffsOnRandomTexts)
{
    if (!have_gnu_diff())
        GTEST_SKIP() << "/usr/bin/diff (Debian's diffutils) is the reference";
    std::mt19937 random(20270103);
    TempDir folder;
    const int pairs = plans_to_check(600, 100);
    for (int trial = 0; trial < pairs; ++trial) {
        std::string before = random_text(random, trial % 3 == 0 ? 40 : 12);
        std::string after = random_text(random, trial % 3 == 0 ? 40 : 12);
        if (random() % 2 == 0) {  // the same text edited here and there, as fmt and the fixes do
            after = before;
            for (int edits = 1 + static_cast<int>(random() % 4); edits > 0 && !after.empty(); --edits)
                after.insert(random() % after.size(), random_text(random, 2));
        }
        SCOPED_TRACE("before:\n" + before + "\nafter:\n" + after);
        std::string ours = diff_lines(lines_of(before), lines_of(after)).hunks;
        EXPECT_EQ(ours, gnu_hunks(folder, before, after));
        bool ok = false;
        EXPECT_EQ(patched(before, "--- p\n+++ p\n" + ours, &ok), after) << ours;
        EXPECT_TRUE(ok) << ours;
        Counted counted = count_changes(ours);
        EXPECT_EQ(counted.changed, fewest_changes(lines_with_ends(before), lines_with_ends(after))) << ours;
        EXPECT_FALSE(counted.added_then_removed) << ours;
        if (HasFailure())
            return;
    }
}

TEST(UnifiedDiff, LongTextsTakeLittleTime)
{
    std::mt19937 random(20270104);
    std::string differ_a, differ_b, edited_a, edited_b, few_a, few_b;
    for (int k = 0; k < 200000; ++k) {
        differ_a += "a" + std::to_string(k) + "\n";
        differ_b += "b" + std::to_string(k) + "\n";
        std::string line = "line " + std::to_string(k) + "\n";
        edited_a += line;
        edited_b += k % 97 == 0 ? "changed\n" : line;
    }
    for (int k = 0; k < 30000; ++k) {  // of two lines only: the search is cut short
        few_a += random() % 2 ? "x\n" : "y\n";
        few_b += random() % 2 ? "x\n" : "y\n";
    }
    const std::string pairs[][2] = {{differ_a, differ_b}, {edited_a, edited_b}, {few_a, few_b}};
    for (const auto& pair : pairs) {
        auto started = std::chrono::steady_clock::now();
        std::string diff = unified_diff("p", pair[0], pair[1]);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        bool ok = false;
        EXPECT_EQ(patched(pair[0], diff, &ok), pair[1]);
        EXPECT_TRUE(ok);
        EXPECT_LT(seconds, 5.0);
    }
}

} // namespace
