// What --diff shows is what the run without it writes: over random plans, the
// unified diff of lint --fix --diff and of fmt --diff, applied by a small
// patch of the test's own, gives exactly the bytes lint --fix and fmt write,
// the plan is left as it was, and the status is theirs. And --unsafe-fixes
// changes only the bytes inside the edits it applies, never inserts a ROUTE
// line to complete, and brings no new error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "companion/check/fix_apply.h"
#include "companion/check/plan_lint.h"
#include "companion/unified_diff.h"
#include "companion/cli/kesp_db.h"
#include "support/memory_platform.h"
#include "support/patch.h"
#include "support/random_plan.h"
#include "support/sample_filing.h"

namespace {

constexpr int plans_checked = plans_to_check(200, 20);

// The line of `diff`'s hunks where a '-' line follows a '+' line, or npos.
std::size_t added_then_removed(const std::string& diff)
{
    char previous = ' ';
    std::vector<std::string> lines = lines_with_ends(diff);
    for (std::size_t k = 2; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (line[0] == '-' && previous == '+')
            return k;
        if (line[0] != '\\')
            previous = line[0];
    }
    return std::string::npos;
}

struct CompanionRun {
    int status;
    std::string out;
    std::string plan;  // plan.txt after the run
};

// kesp-db run in memory beside the sample database on `plan` as plan.txt.
CompanionRun companion(std::vector<std::string> words, const std::string& plan)
{
    memory_files = {{"NODES.BIN", sample().nodes}, {"ROUTES.BIN", sample().routes}, {"plan.txt", plan}};
    memory_out.clear();
    memory_err.clear();
    words.push_back("plan.txt");
    int status = run_companion(words, memory_platform());
    return {status, memory_out, memory_files["plan.txt"]};
}

TEST(FixDiff, ThePatchOfTheTestReadsDiffsOfEveryShape)
{
    const std::string cases[][2] = {
        {"a\nb\nc\n", "a\nB\nc\n"},
        {"a\nb", "a\nb\n"},
        {"a\nb\n", "a\nb"},
        {"", "x\n"},
        {"x\r\n", ""},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n", "0\n1\n2\n3\n4\n5\n6\n7\n8\nnine\n10\n11\n"},
    };
    for (const auto& c : cases) {
        std::string diff = unified_diff("p", c[0], c[1]);
        bool ok = false;
        EXPECT_EQ(patched(c[0], diff, &ok), c[1]) << diff;
        EXPECT_TRUE(ok) << diff;
    }
    EXPECT_EQ(unified_diff("p", "a\nb\nc\nd\ne\nf\ng\nh\n", "a\nb\nc\nd\nE\nf\ng\nh\n"),
              "--- p\n+++ p\n@@ -2,7 +2,7 @@\n b\n c\n d\n-e\n+E\n f\n g\n h\n");
    EXPECT_EQ(unified_diff("p", "a\n", "a"), "--- p\n+++ p\n@@ -1 +1 @@\n-a\n+a\n\\ No newline at end of file\n");
    EXPECT_EQ(unified_diff("p", "a\nb\n", "a\n"), "--- p\n+++ p\n@@ -1,2 +1 @@\n a\n-b\n");
    EXPECT_EQ(unified_diff("p", "", "a\n"), "--- p\n+++ p\n@@ -0,0 +1 @@\n+a\n");
}

TEST(FixDiff, TheDiffOfFixAndFmtIsWhatTheyWriteOnRandomPlans)
{
    std::vector<std::string> names = sample_names();
    std::mt19937 random(20261226);
    int differing[2] = {0, 0};
    const std::vector<std::string> commands[][2] = {
        {{"lint", "--fix", "--diff"}, {"lint", "--fix"}},
        {{"lint", "--fix", "--unsafe-fixes", "--diff"}, {"lint", "--fix", "--unsafe-fixes"}},
        {{"fmt", "--diff"}, {"fmt"}},
    };
    for (int trial = 0; trial < plans_checked; ++trial) {
        std::string plan = random_plan(random, names);
        for (const auto& pair : commands) {
            SCOPED_TRACE(pair[0][0] + " " + pair[0][1] + " on:\n" + plan);
            CompanionRun shown = companion(pair[0], plan);
            CompanionRun written = companion(pair[1], plan);
            EXPECT_EQ(shown.plan, plan) << "--diff writes nothing";
            bool ok = false;
            EXPECT_EQ(patched(plan, shown.out, &ok), written.plan) << shown.out;
            EXPECT_TRUE(ok) << shown.out;
            EXPECT_EQ(added_then_removed(shown.out), std::string::npos)
                << "each run of changes: its removed lines, then its added ones\n" << shown.out;
            bool fmt = pair[0][0] == "fmt";
            // fmt --diff is 1 where fmt --check would be; lint --fix --diff is lint --fix's status.
            EXPECT_EQ(shown.status, fmt ? (written.plan != plan ? 1 : 0) : written.status);
            differing[fmt] += written.plan != plan;
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(differing[0], plans_checked / 4);
    EXPECT_GT(differing[1], plans_checked / 4);
    std::printf("%d plans: %d fixed, %d formatted differently\n", plans_checked, differing[0], differing[1]);
}

// An error's message without the pair of its flight: a fix that mends the
// pair renames the errors of its block, which stay the same errors.
std::string without_pair(const std::string& message)
{
    std::size_t at = message.find("flight ");
    if (at == std::string::npos)
        return message;
    std::size_t end = message.find(' ', at + 7);
    return message.substr(0, at + 7) + "?" + (end == std::string::npos ? "" : message.substr(end));
}

// An error's own words, kesp's: where lint names a likely cause first, a fix
// elsewhere may settle it or unsettle it, and the error stays the same.
std::string kesp_words(const Finding& finding)
{
    if (finding.kesp_words_at == 0)
        return finding.message;
    return finding.message.substr(finding.kesp_words_at, finding.message.size() - finding.kesp_words_at - 1);
}

// (code, message) of each error of `plan`.
std::multiset<std::pair<std::string, std::string>> errors_of(const std::string& plan)
{
    load_sample();
    std::multiset<std::pair<std::string, std::string>> found;
    for (const Finding& finding : lint_plan_text(plan, no_chain_fix))
        if (finding.severity == Severity::error)
            found.insert({finding_code(finding.kind), without_pair(kesp_words(finding))});
    return found;
}

TEST(FixDiff, UnsafeFixesChangeOnlyTheirEditsAndBringNoNewErrorOnRandomPlans)
{
    std::vector<std::string> names = sample_names();
    std::mt19937 random(20261227);
    int applied_total = 0;
    int chains = 0;
    for (int trial = 0; trial < plans_checked; ++trial) {
        std::string plan = random_plan(random, names);
        SCOPED_TRACE("plan:\n" + plan);
        load_sample();
        std::vector<Finding> findings = lint_plan_text(plan);
        std::string fixed = plan;
        std::vector<ByteEdit> edits;
        applied_total += apply_fixes(fixed, findings, true, &edits);
        // Outside the edits, the bytes are the plan's, in order.
        std::string rebuilt;
        std::size_t at = 0;
        for (const ByteEdit& edit : edits) {
            ASSERT_LE(at, edit.start) << "edits in order, none overlapping";
            ASSERT_LE(edit.end, plan.size());
            rebuilt += plan.substr(at, edit.start - at) + edit.text;
            at = edit.end;
            EXPECT_EQ(edit.text.find("???"), std::string::npos) << "a ROUTE line to complete is never inserted";
            chains += edit.text.find('\n') != std::string::npos;
        }
        rebuilt += plan.substr(at);
        EXPECT_EQ(rebuilt, fixed);
        // Each edit is one of a fix that lint offers.
        for (const ByteEdit& edit : edits) {
            bool offered = false;
            for (const Finding& finding : findings)
                for (const Fix& fix : finding.fixes)
                    for (const TextEdit& offer : fix.edits)
                        offered = offered || offer.replacement == edit.text;
            EXPECT_TRUE(offered) << edit.text;
        }
        // No new error, but one a fixed error hid on its own line (kesp reads a line up to its first error).
        auto before = errors_of(plan);
        std::set<std::uint64_t> edited_lines;
        std::size_t shift = 0;
        for (const ByteEdit& edit : edits) {
            std::size_t start = edit.start + shift;
            edited_lines.insert(1 + static_cast<std::uint64_t>(std::count(fixed.begin(), fixed.begin() + static_cast<std::ptrdiff_t>(start), '\n')));
            shift += edit.text.size() - (edit.end - edit.start);
        }
        load_sample();
        for (const Finding& finding : lint_plan_text(fixed, no_chain_fix))
            if (finding.severity == Severity::error && before.count({finding_code(finding.kind), without_pair(kesp_words(finding))}) == 0) {
                EXPECT_TRUE(edited_lines.count(finding.span.line) > 0)
                    << "new error: " << finding.message << "\nfixed:\n" << fixed;
            }
        if (HasFailure())
            return;
    }
    EXPECT_GT(applied_total, plans_checked);
    EXPECT_GT(chains, 0);
    std::printf("%d plans, %d fixes applied, %d chain edits\n", plans_checked, applied_total, chains);
}

} // namespace
