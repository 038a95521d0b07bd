/*
 * Checks the helpers that cut a plan line into words: skipping separators, finding the end of a
 * token, matching a keyword and copying a token out. Most of them take a pointer into the text and
 * return one further along, so calls can be chained over a line. Blank, tab, comma and hyphen
 * separate tokens; CR and semicolon do not. A bad token ends the run instead of returning, so that
 * test runs under a platform that catches the exit.
 */
#include "plan/tokens.h"

#include <cstring>
#include <gtest/gtest.h>

#include "plan/plan_reader.h"
#include "support/in_process.h"

namespace {

TEST(Tokens, SkipSeparatorsStopsAtTheFirstOtherCharacter)
{
    EXPECT_STREQ(skip_separators(" \t,-ABQ"), "ABQ");
    EXPECT_STREQ(skip_separators(";x"), ";x");
    EXPECT_STREQ(skip_separators("\r90"), "\r90") << "CR is no separator";
    EXPECT_STREQ(skip_separators(" -, "), "");
}

// The sixteen-at-once search ends every token where the byte-by-byte one
// does: each byte value as the stop, at each place in the sixteen and past them.
TEST(Tokens, EndOfTokenInLineAgreesWithEndOfToken)
{
    for (int stop = 0; stop < 256; ++stop)
        for (int at = 0; at < 20; ++at) {
            // The array is far longer than the text so that reads of sixteen bytes at a time stay
            // inside it, even past the NUL.
            char line[48];
            std::memset(line, 'A' + at, sizeof line);
            line[at] = static_cast<char>(stop);
            // Ends the token when the byte under test does not. Offset 21 lies after every tested
            // place, 0 to 19.
            line[21] = '\0';
            // Compares addresses, not text, so both searches must stop at the very same byte.
            EXPECT_EQ(end_of_token_in_line(line), end_of_token(line)) << "byte " << stop << " at " << at;
        }
}

TEST(Tokens, MatchKeywordIsAPrefixTest)
{
    struct Case {
        const char* keyword;
        const char* line;
        const char* rest;  // nullptr: no match
    } cases[] = {
        {"ROUTE", "ROUTE ABQ ATL", "ABQ ATL"},
        {"ROUTE", "ROUTEABQ ATL", "ABQ ATL"},
        {"ROUTE", "ROUTE", ""},
        {"REPORT", "REPORTS", "S"},
        {"ROUTE", "ROUT", nullptr},
        {"ROUTE", " ROUTE", nullptr},
        {"DIRECT", "DIRECT - anything", "anything"},
    };
    for (const Case& c : cases) {
        // Null means no match, while an empty rest means that the keyword stood alone; callers
        // must keep the two apart. No word boundary is needed, so REPORTS matches REPORT and
        // leaves "S".
        const char* rest = match_keyword(c.keyword, c.line);
        if (c.rest == nullptr)
            EXPECT_EQ(rest, nullptr) << c.line;
        else
            EXPECT_STREQ(rest, c.rest) << c.line;
    }
}

TEST(Tokens, GetTokenCopiesUpToMaxCharacters)
{
    struct Case {
        const char* text;
        int max;
        const char* token;
        const char* rest;
    } cases[] = {
        {"ABQ-ATL", 3, "ABQ", "ATL"},
        {"-ABQ", 3, "ABQ", ""},
        {"ABQ , ATL", 3, "ABQ", "ATL"},
        {"090 ;", 3, "090", ";"},
        {"V12345 x", 6, "V12345", "x"},
        {"a;b.c", 6, "a;b.c", ""},
    };
    for (const Case& c : cases) {
        // Room for the longest token tried, six characters, and its NUL; max does not count the
        // NUL.
        char buffer[8];
        const char* rest = get_token(c.text, c.max, buffer, "thing");
        EXPECT_STREQ(buffer, c.token) << c.text;
        EXPECT_STREQ(rest, c.rest) << c.text;
    }
}

TEST(Tokens, MissingOrOverlongTokenIsFatal)
{
    struct Case {
        const char* text;
        int max;
        const char* what;
        std::uint64_t line;
        const char* err;
    } cases[] = {
        {"", 3, "airport ID", 0, "kesp: expected 1- to 3-character airport ID\n"},
        {" - ", 3, "airport ID", 0, "kesp: expected 1- to 3-character airport ID\n"},
        {"ABQATL", 3, "airport ID", 0, "kesp: expected 1- to 3-character airport ID\n"},
        {"V123456", 6, "airway name", 12, "kesp: line 12: expected 1- to 6-character airway name\n"},
        {"090;", 3, "radial", 4, "kesp: line 4: expected 1- to 3-character radial\n"},
        // Beyond what a 32-bit counter holds.
        {"", 3, "radial", 4294967297u, "kesp: line 4294967297: expected 1- to 3-character radial\n"},
    };
    for (const Case& c : cases) {
        // Messages take their line number from the global reader, and 0 leaves the "line N:" part
        // out. The last case uses 4294967297, which is 2^32 + 1 and would show as 1 in a 32-bit
        // counter.
        plan_reader.line_number = c.line;
        char buffer[8];
        testing::internal::CaptureStderr();
        int status = status_of(catching_platform(), [&] { get_token(c.text, c.max, buffer, c.what); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.text;
        EXPECT_EQ(status, 1) << c.text;
    }
    // Put back to 0, as the reader outlives this test and later messages in the same process would
    // otherwise carry the last case's number.
    plan_reader.line_number = 0;
}

} // namespace
