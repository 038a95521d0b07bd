// The one writer of the server's diagnostics, written directly as text: the
// same bytes as the JSON tree the server once built and dumped, for a table
// of findings placed at the edges of a document, and for the findings of
// random plans with odd bytes, in both encodings.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "companion/check/plan_lint.h"
#include "companion/lsp/diagnostic_json.h"
#include "support/random_plan.h"
#include "support/sample_filing.h"

namespace {

using Json = nlohmann::json;

// Takes a line counted from 0 and a half-open pair of columns. The encoding decides only how the
// characters are counted; both ends stay on the same line.
Json tree_range(const TextDocument& document, std::size_t line, std::size_t first, std::size_t end,
                PositionEncoding encoding)
{
    TextPosition start = document_position(document, line, first, encoding);
    TextPosition stop = document_position(document, line, end, encoding);
    return {{"start", {{"line", start.line}, {"character", start.character}}},
            {"end", {{"line", stop.line}, {"character", stop.character}}}};
}

// The diagnostic as the tree gave it: the bytes the direct writer must keep.
std::string tree_diagnostic(const TextDocument& document, const Finding& finding, PositionEncoding encoding)
{
    std::size_t line = finding.span.line == 0 ? 0 : static_cast<std::size_t>(finding.span.line - 1);
    line = std::min(line, document.line_starts.size() - 1);
    std::size_t first = finding.span.first_column;
    std::size_t end = finding.span.end_column;
    // Two zero columns mean that no token is named, so the range is widened to the whole line.
    if (first == 0 && end == 0)
        end = line_length(document, line);
    // The protocol's numbers are 1 for an error and 2 for a warning. Json keeps its keys sorted,
    // whatever the order here, so the direct writer has to put code before message, and end before
    // start.
    Json diagnostic{{"range", tree_range(document, line, first, end, encoding)},
                    {"severity", finding.severity == Severity::error ? 1 : 2},
                    {"code", finding_code(finding.kind)},
                    {"source", "kesp"},
                    {"message", finding.message}};
    if (!finding.notes.empty()) {
        Json related = Json::array();
        for (const FindingNote& note : finding.notes) {
            // A note without a line borrows the finding's whole span, columns included. Unlike the
            // finding's own range, a note's zero columns are not widened to the line.
            const PlanSpan& at = note.span.line == 0 ? finding.span : note.span;
            std::size_t note_line =
                at.line == 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(at.line - 1), document.line_starts.size() - 1);
            related.push_back(
                Json{{"location",
                      {{"uri", document.uri},
                       {"range", tree_range(document, note_line, at.first_column, at.end_column, encoding)}}},
                     {"message", note.message}});
        }
        diagnostic["relatedInformation"] = related;
    }
    // Dumped without spaces and with non-ASCII characters left as they are. Bytes that are not
    // UTF-8 are replaced; the default handler would throw on them.
    return diagnostic.dump(-1, ' ', false, Json::error_handler_t::replace);
}

TextDocument document_of(const std::string& text)
{
    TextDocument document{};
    document.uri = "file:///plans/pl%C3%A4n.txt";
    set_document_text(&document, text);
    return document;
}

TEST(DiagnosticJson, EachPlaceAndFieldIsWrittenAsTheTreeWroteIt)
{
    struct Case {
        const char* why;
        PlanSpan span;
        std::vector<FindingNote> notes;
        const char* message;
    };
    const Case cases[] = {
        {"a token after a character of two UTF-16 units", {2, 9, 12}, {}, "node QB not found"},
        {"no token: the whole line, without its CR", {1, 0, 0}, {}, "no legs"},
        {"no place: the first line", {0, 0, 0}, {}, "can't read the plan"},
        {"a line past the last", {40, 2, 5}, {}, "past the end"},
        {"columns past the line's end", {3, 70, 90}, {}, "clamped"},
        {"notes at the finding, at a line, past the end",
         {2, 9, 12},
         {{{0, 0, 0}, "closest names: A"}, {{1, 0, 5}, "the ROUTE line \"\\"}, {{99, 1, 2}, "far"}},
         "with notes"},
        {"odd bytes in the message", {2, 0, 3}, {{{0, 0, 0}, "\xFF\x01\x1F\x7F\t"}}, "\x80\xC3 \xE2\x82\xAC \xED\xA0 \"x\""},
    };
    // The second line makes the encodings differ: its first 9 bytes are 6 UTF-16 units, since the
    // first character takes 4 bytes but 2 units, and the accented letter 2 bytes but 1 unit.
    TextDocument document = document_of("ROUTE ABQ-ATL\r\n\xF0\x9F\x98\x80 \xC3\x84 QB DIRECT\nX\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Finding finding{};
        finding.kind = FindingKind::unknown_node;
        finding.span = c.span;
        finding.notes = c.notes;
        finding.message = c.message;
        for (Severity severity : {Severity::error, Severity::warning})
            for (PositionEncoding encoding : {PositionEncoding::utf8, PositionEncoding::utf16}) {
                finding.severity = severity;
                std::string written = diagnostic_json(document, finding, document.uri, encoding);
                EXPECT_EQ(written, tree_diagnostic(document, finding, encoding));
                // A text's line numbers are its place in the plan: lines above it move them.
                DiagnosticList list{};
                append_diagnostic(&list, document, finding, document.uri, encoding);
                // The size is asked for with the same shift of 1000 lines, because a larger line
                // number takes more digits: 1 becomes 1001. The end pointer checked next shows
                // that the text fills the buffer exactly.
                std::string moved(diagnostic_size(list, 0, 1000), '\0');
                EXPECT_EQ(put_diagnostic(list, 0, 1000, &moved[0]), moved.data() + moved.size());
                Json expected = Json::parse(written);
                // These pointers reach into expected, so nothing may be added to it while they are
                // in use. That is why contains() is asked first: the [] operator would insert a
                // missing key.
                std::vector<Json*> ranges{&expected["range"]};
                if (expected.contains("relatedInformation"))
                    for (Json& related : expected["relatedInformation"])
                        ranges.push_back(&related["location"]["range"]);
                for (Json* range : ranges)
                    for (const char* end : {"start", "end"})
                        (*range)[end]["line"] = (*range)[end]["line"].get<std::uint64_t>() + 1000;
                EXPECT_EQ(moved, expected.dump());
            }
    }
}

TEST(DiagnosticJson, TheFindingsOfRandomPlansAreWrittenAsTheTreeWroteThem)
{
    std::vector<std::string> names = sample_names();
    // The seed is fixed so that a failing trial can be run again.
    std::mt19937 random(2029);
    const std::string odd = "\x80\xC3\xC3\x84\xE2\x82\xAC\xED\xA0\xF0\x9F\x98\x80\xFF\x1A\x01\x1F\x7F\"\\\t\r";
    std::size_t compared = 0;
    for (int trial = 0; trial < 60; ++trial) {
        std::string plan = random_plan(random, names);
        // Puts in up to five pieces of one to three bytes, cut from anywhere in odd, so a
        // character may be split. The test for an empty plan guards the remainder below against a
        // division by zero.
        for (int k = static_cast<int>(random() % 6); k > 0 && !plan.empty(); --k)
            plan.insert(random() % plan.size(), odd.substr(random() % odd.size(), 1 + random() % 3));
        SCOPED_TRACE(testing::PrintToString(plan));
        load_sample();
        TextDocument document = document_of(plan);
        std::vector<Finding> findings = lint_plan_text(plan, no_chain_fix);
        std::string list;
        // The list is always written in UTF-16, so expected is built in UTF-16 too, joined by
        // commas with no brackets around it. A plan without findings must leave it empty.
        append_plan_diagnostics(document, findings, document.uri, PositionEncoding::utf16, &list);
        std::string expected;
        for (const Finding& finding : findings) {
            // The count runs on across trials, so single findings take the two encodings in turn.
            PositionEncoding encoding = compared % 2 == 0 ? PositionEncoding::utf8 : PositionEncoding::utf16;
            ASSERT_EQ(diagnostic_json(document, finding, document.uri, encoding), tree_diagnostic(document, finding, encoding));
            expected += (expected.empty() ? "" : ",") + tree_diagnostic(document, finding, PositionEncoding::utf16);
            ++compared;
        }
        EXPECT_EQ(list, expected);
    }
    // Keeps the test from passing on plans that yield hardly any findings: 60 trials must give
    // more than one each on average.
    EXPECT_GT(compared, 60u);
}

} // namespace
