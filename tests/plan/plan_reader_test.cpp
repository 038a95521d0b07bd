/*
 * Feeds plan bytes to the line reader and checks which lines come back, how they are changed and
 * where they are said to be. A test starts the reader on its bytes and then calls next_line()
 * until it returns null. The reader is one global object, so its line number and span describe the
 * line returned last and must be read before the next call. Two counts are checked: line_number
 * counts pieces of an overlong line separately, while a span gives the line of the file.
 */
#include "plan/plan_reader.h"

#include <gtest/gtest.h>

namespace {

// A line's text as an owned copy, with the number the reader held right after returning it.
struct Line {
    std::string text;
    std::uint64_t number;
};

// Every significant line of `bytes` with its line number, as next_line returns them.
std::vector<Line> lines_of(const std::string& bytes)
{
    start_plan_from_bytes(bytes);
    std::vector<Line> lines;
    while (const char* line = next_line())
        lines.push_back({line, plan_reader.line_number});
    return lines;
}

// Joins the lines as "NUMBER:TEXT|"; the closing bar makes empty lines and trailing blanks visible
// in a comparison.
std::string show(const std::vector<Line>& lines)
{
    std::string out;
    for (const Line& line : lines)
        out += std::to_string(line.number) + ":" + line.text + "|";
    return out;
}

TEST(PlanReader, ReturnsSignificantLinesUpperCasedAndNumbered)
{
    // Literals are split after \x1A because a hex escape would otherwise take in the letter that
    // follows, such as the d. The NUL case gives its length, 5, as a plain literal would end at
    // its first byte. Skipped lines still count, so ROUTE on the third line is numbered 3.
    struct Case {
        const char* why;
        std::string bytes;
        std::string lines;
    } cases[] = {
        {"comments and blank lines skipped but counted",
         "; head\n\nroute abq atl\n \t,-; indented comment\n  -, \n  direct\n", "3:ROUTE ABQ ATL|6:DIRECT|"},
        {"leading separators cut", "  - abq 90\n", "1:ABQ 90|"},
        {"only a-z change", "\xe9t\xe9 [a]\n", "1:\xe9T\xe9 [A]|"},
        {"last line without LF", "a\nb", "1:A|2:B|"},
        {"separator-only last line is returned empty", "a\n  ", "1:A|2:|"},
        {"CR LF reads like LF", "a\r\n\r\nb\r\n", "1:A|3:B|"},
        {"stray CR stays in the text", "a 90\r\r\n", "1:A 90\r|"},
        {"a line of a stray CR is not blank", "\r \na\n", "1:\r |2:A|"},
        {"Ctrl-Z ends mid-line", "a\nbc\x1A" "d\ne\n", "1:A|2:BC|"},
        {"Ctrl-Z at a line start", "a\n\x1A" "b\n", "1:A|"},
        {"NUL makes an empty line", std::string("\0a\nb\n", 5), "1:|2:B|"},
        {"empty file", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(lines_of(c.bytes)), c.lines) << c.why;
}

// Each significant line with its place, "LINE:FIRST-END", as whole_line_span() gives it (from its first word).
std::string places_of(const std::string& bytes)
{
    start_plan_from_bytes(bytes);
    std::string out;
    while (const char* line = next_line()) {
        // Must come straight after next_line(), as the span belongs to the line just returned.
        // Columns count from 0 with the end excluded: "  b c" gives 2-5.
        PlanSpan span = whole_line_span();
        out += std::string(line) + "@" + std::to_string(span.line) + ":" + std::to_string(span.first_column) + "-" +
               std::to_string(span.end_column) + "|";
    }
    return out;
}

// Short lines are taken from the block in one look at sixteen bytes, longer
// ones a piece at a time: the same lines, numbers and places either way.
TEST(PlanReader, LinesOnEitherSideOfSixteenBytesKeepTheirPlaces)
{
    const std::string a15(15, 'a'), b16(16, 'b');
    struct Case {
        const char* why;
        std::string bytes;
        std::string lines;
    } cases[] = {
        {"short lines, the place from the first word", "a\n  b c\n", "A@1:0-1|B C@2:2-5|"},
        {"line feed at byte 15 and 16", "x\n" + a15 + "\n" + b16 + "\nc\n",
         "X@1:0-1|" + std::string(15, 'A') + "@2:0-15|" + std::string(16, 'B') + "@3:0-16|C@4:0-1|"},
        {"CR LF at bytes 14 and 15, 15 and 16", "x\n" + a15.substr(1) + "\r\n" + a15 + "\r\nc\r\n",
         "X@1:0-1|" + std::string(14, 'A') + "@2:0-14|" + std::string(15, 'A') + "@3:0-15|C@4:0-1|"},
        {"short comments and blank lines counted", "x\n ;a\n\r\n \t\nb\n", "X@1:0-1|B@5:0-1|"},
        {"a tab, a stray CR, a Ctrl-Z", "x\na\tb\nc\rd\ne\x1A" "f\n", "X@1:0-1|A\tB@2:0-3|C\rD@3:0-3|E@4:0-1|"},
        {"after a long line", "x\n" + std::string(130, 'a') + "\nb\n",
         "X@1:0-1|" + std::string(127, 'A') + "@2:0-127|AAA@2:127-130|B@3:0-1|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(places_of(c.bytes), c.lines) << c.why;
}

TEST(PlanReader, LongLinesAreReadIn127CharacterPieces)
{
    std::string a(127, 'a');
    std::string b(100, 'b');
    // Each piece raises line_number, so c is numbered 3 although it stands on the second line of
    // the file.
    EXPECT_EQ(show(lines_of(a + b + "\nc\n")), "1:" + std::string(127, 'A') + "|2:" + std::string(100, 'B') + "|3:C|");
    // Exactly 127 characters: the line feed comes as a blank piece of its own.
    EXPECT_EQ(show(lines_of(a + "\nc\n")), "1:" + std::string(127, 'A') + "|3:C|");
    // With 126 characters the line feed still fits in the piece, so no blank piece follows and c
    // is numbered 2.
    EXPECT_EQ(show(lines_of(std::string(126, 'a') + "\nc\n")), "1:" + std::string(126, 'A') + "|2:C|");
}

TEST(PlanReader, PushBackReturnsTheSameLineWithItsNumber)
{
    start_plan_from_bytes("; c\n  route x\n\nairway v1\n");
    EXPECT_STREQ(next_line(), "ROUTE X");
    // Pushing back leaves line_number alone, and the repeated next_line() must not count the line
    // a second time.
    push_back();
    EXPECT_STREQ(next_line(), "ROUTE X");
    EXPECT_EQ(plan_reader.line_number, 2);
    EXPECT_STREQ(next_line(), "AIRWAY V1");
    EXPECT_EQ(plan_reader.line_number, 4);
    push_back();
    EXPECT_EQ(plan_reader.line_number, 4);
    EXPECT_STREQ(next_line(), "AIRWAY V1");
    EXPECT_EQ(next_line(), nullptr);
    // Reaching the end does not advance the number; it stays at that of the last line returned.
    EXPECT_EQ(plan_reader.line_number, 4);
}

} // namespace
