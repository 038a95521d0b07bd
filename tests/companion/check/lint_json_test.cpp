// lint --format=json's line, written directly: the escaping of each kind of
// byte (a table), and the same bytes as the JSON tree the line was once
// dumped from, on random strings and on the findings of random plans with
// bytes above 127, control bytes, CR LF and Ctrl-Z in them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "companion/check/lint_json.h"
#include "companion/check/plan_lint.h"
#include "support/random_plan.h"
#include "support/sample_filing.h"

namespace {

constexpr int plans_checked = plans_to_check(300, 30);

// The line as the tree gave it: the bytes the direct writer must keep.
nlohmann::json tree_span(const PlanSpan& span)
{
    return {{"line", span.line},
            {"column", span.first_column + 1},
            {"end_line", span.line},
            {"end_column", span.end_column + 1}};
}

std::string tree_string(const std::string& text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string tree_line(const std::string& plan, const Finding& finding)
{
    nlohmann::json fixes = nlohmann::json::array();
    for (const Fix& fix : finding.fixes) {
        nlohmann::json edits = nlohmann::json::array();
        for (const TextEdit& edit : fix.edits) {
            nlohmann::json e = tree_span(edit.span);
            if (edit.end_line != 0)
                e["end_line"] = edit.end_line;
            e["text"] = edit.replacement;
            edits.push_back(e);
        }
        fixes.push_back({{"title", fix.title}, {"safe", fix.applicability == Applicability::safe}, {"edits", edits}});
    }
    nlohmann::json line = tree_span(finding.span);
    line["file"] = plan;
    line["severity"] = finding.severity == Severity::error ? "error" : "warning";
    line["code"] = finding_code(finding.kind);
    line["message"] = finding.message;
    line["kesp_line"] = finding.severity == Severity::error ? finding.kesp_line : 0;
    line["fixes"] = fixes;
    nlohmann::json notes = nlohmann::json::array();
    for (const FindingNote& note : finding.notes) {
        nlohmann::json n = tree_span(note.span.line == 0 ? finding.span : note.span);
        n["message"] = note.message;
        notes.push_back(n);
    }
    line["notes"] = notes;
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string written_string(const std::string& text)
{
    std::string out;
    append_json_string(out, text);
    return out;
}

const std::string replacement = "\xEF\xBF\xBD";

std::string repeated(const std::string& text, int count)
{
    std::string all;
    for (int k = 0; k < count; ++k)
        all += text;
    return all;
}

TEST(LintJson, EachKindOfByteIsEscapedOrReplacedAsTheTreeDid)
{
    const struct Case {
        std::string text;
        std::string json;  // without the quotes
    } cases[] = {
        // Printable ASCII as it is, '/' and DEL too; quote and backslash escaped.
        {"ABQ 90 /x\x7F", "ABQ 90 /x\x7F"},
        {"say \"hi\" \\ there", "say \\\"hi\\\" \\\\ there"},
        // The control bytes with a short escape, and the rest as \u00xx in lower case.
        {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
        {std::string("\0\x01\x1A\x1B\x1F", 5), "\\u0000\\u0001\\u001a\\u001b\\u001f"},
        // UTF-8 of two, three and four bytes, and the highest code point, as they are.
        {"\xC3\x84QB \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", "\xC3\x84QB \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
        // A byte that starts no sequence: one replacement each.
        {"\x80", replacement},
        {"a\xBF\xFE\xFFz", "a" + replacement + replacement + replacement + "z"},
        // Overlong forms: the lead starts none (C0, C1), or the next byte ends the start (E0, F0).
        {"\xC0\xAF", replacement + replacement},
        {"\xE0\x80\xAF", replacement + replacement + replacement},
        {"\xF0\x8F\xBF\xBF", replacement + replacement + replacement + replacement},
        // A surrogate, and a code point above U+10FFFF, and a lead above F4.
        {"\xED\xA0\x80", replacement + replacement + replacement},
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
        {"\xF5\x80", replacement + replacement},
        // A sequence cut short: one replacement for its start, the byte after it read again.
        {"\xE2\x82" "A", replacement + "A"},
        {"\xF0\x9F\x98" "\"", replacement + "\\\""},
        {"\xC3\xC3\x84", replacement + "\xC3\x84"},
        {"\xE2\x82\n", replacement + "\\n"},
        // Cut short at the end of the text.
        {"ABQ\xF0\x9F\x98", "ABQ" + replacement},
        {"\xC3", replacement},
        {"", ""},
        // Longer than the pieces a line is gathered in: runs, escapes and replacements across their ends.
        {std::string(700, 'x') + repeated("\"", 300) + std::string(300, '\xFF'),
         std::string(700, 'x') + repeated("\\\"", 300) + repeated(replacement, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(written_string(c.text), "\"" + c.json + "\"");
        EXPECT_EQ(written_string(c.text), tree_string(c.text));
    }
}

TEST(LintJson, RandomStringsAreWrittenAsTheTreeWroteThem)
{
    std::mt19937 random(28);
    // Mostly bytes that are not ASCII, so that sequences start, run on and break off.
    const std::string common = "\"\\/\n\r\t\x1A\x7F \x01" "A";
    for (int trial = 0; trial < plans_to_check(200000, 20000); ++trial) {
        std::string text(random() % 12, '\0');
        for (char& c : text) {
            unsigned pick = random() % 8;
            c = pick < 5 ? static_cast<char>(0x80 + random() % 128)
                         : pick < 7 ? common[random() % common.size()] : static_cast<char>(random() % 256);
        }
        ASSERT_EQ(written_string(text), tree_string(text)) << testing::PrintToString(text);
    }
}

// Long runs of bytes taken as they are, broken by one that is not at every
// place in them: plain runs are copied sixteen bytes at a time where they can be.
TEST(LintJson, LongPlainRunsBrokenAnywhereAreWrittenAsTheTreeWroteThem)
{
    std::mt19937 random(33);
    const std::string odd = "\"\\\n\x01\x1F\x80\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80\xFF";
    for (int trial = 0; trial < plans_to_check(20000, 2000); ++trial) {
        std::string text(random() % 70, '\0');
        for (char& c : text)
            c = static_cast<char>(random() % 16 == 0 ? odd[random() % odd.size()] : ' ' + random() % 96);
        ASSERT_EQ(written_string(text), tree_string(text)) << testing::PrintToString(text);
    }
}

TEST(LintJson, EveryFieldOfAFindingIsWrittenAsTheTreeWroteIt)
{
    Finding finding{};
    finding.kind = FindingKind::out_of_vor_range;
    finding.severity = Severity::error;
    finding.message = "node \xC3\x84QB \x80 is \"far\"";
    finding.kesp_line = 18446744073709551615u;
    finding.span = {7, 4294967295u, 9};  // the column from 1 wraps, as it did
    Fix whole_lines{"remove the lines", Applicability::needs_look, {{{3, 0, 0}, "", 5}, {{8, 2, 4}, "X\tY", 0}}};
    Fix safe{"write 24", Applicability::safe, {{{5, 8, 10}, "24", 0}}};
    Fix nothing{"", Applicability::safe, {}};
    finding.fixes = {whole_lines, safe, nothing};
    finding.notes = {{{0, 0, 0}, "at the finding"}, {{2, 1, 3}, "the block's ROUTE line \\"}};
    for (Severity severity : {Severity::error, Severity::warning}) {
        finding.severity = severity;
        EXPECT_EQ(lint_json_line("dir/pl\xFF" "an.txt", finding), tree_line("dir/pl\xFF" "an.txt", finding));
    }
    Finding bare{};
    bare.kind = FindingKind::plan_read_error;
    bare.severity = Severity::warning;
    EXPECT_EQ(lint_json_line("plan.txt", bare), tree_line("plan.txt", bare));
    EXPECT_EQ(lint_json_line("plan.txt", bare),
              "{\"code\":\"plan-read-error\",\"column\":1,\"end_column\":1,\"end_line\":0,\"file\":\"plan.txt\","
              "\"fixes\":[],\"kesp_line\":0,\"line\":0,\"message\":\"\",\"notes\":[],\"severity\":\"warning\"}\n");
}

// `plan` with bytes put into its words: above 127, control bytes, Ctrl-Z,
// quotes and backslashes, so that they reach the messages and fixes.
std::string with_odd_bytes(std::mt19937& random, std::string plan)
{
    const std::string odd = "\x80\xC3\xC3\x84\xE2\x82\xAC\xED\xA0\xF0\x9F\x98\x80\xFF\x1A\x01\x1F\x7F\"\\\t\r";
    int count = static_cast<int>(random() % 6);
    for (int k = 0; k < count && !plan.empty(); ++k) {
        std::size_t at = random() % plan.size();
        std::size_t from = random() % odd.size();
        plan.insert(at, odd.substr(from, 1 + random() % 3));
    }
    return plan;
}

TEST(LintJson, TheFindingsOfRandomPlansAreWrittenAsTheTreeWroteThem)
{
    std::vector<std::string> names = sample_names();
    std::mt19937 random(2028);
    std::size_t lines = 0;
    for (int trial = 0; trial < plans_checked; ++trial) {
        std::string plan = with_odd_bytes(random, random_plan(random, names));
        SCOPED_TRACE(testing::PrintToString(plan));
        load_sample();
        // Chain fixes in some: they are the fixes of several edits.
        for (const Finding& finding : lint_plan_text(plan, trial % 10 == 0 ? every_chain_fix : no_chain_fix)) {
            ASSERT_EQ(lint_json_line("plan.txt", finding), tree_line("plan.txt", finding));
            ++lines;
        }
    }
    EXPECT_GT(lines, static_cast<std::size_t>(plans_checked));
}

} // namespace
