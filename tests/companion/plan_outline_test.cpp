// The outline of a plan from its text: how each line is classified and
// split into words as kesp reads it, and the blocks with their legs.
#include <gtest/gtest.h>

#include <string>

#include "companion/plan_outline.h"

namespace {

const char* const kind_names[] = {"blank", "comment", "route", "report", "direct", "airway", "node"};

// A line as "kind WORD@first-end WORD@first-end ...", the words as kesp reads them.
std::string line_text(const std::string& text, const OutlineLine& line)
{
    std::string shown = kind_names[static_cast<int>(line.kind)];
    for (const Word& word : line.words)
        shown += " " + word_text(text, line, word) + "@" + std::to_string(word.first) + "-" + std::to_string(word.end);
    return shown;
}

TEST(PlanOutline, EachLineIsClassifiedAndSplitAsKespReadsIt)
{
    struct Case {
        std::string line;
        std::string outline;
    } cases[] = {
        {"ROUTE ABQ-PHX", "route ROUTE@0-5 ABQ@6-9 PHX@10-13"},
        // Leading separators are skipped, and letters are upper-cased.
        {" ,-route abq,phx", "route ROUTE@3-8 ABQ@9-12 PHX@13-16"},
        {"REPORT PHX ABQ", "report REPORT@0-6 PHX@7-10 ABQ@11-14"},
        // A keyword is matched as a prefix: the word glued to it is a word of its own.
        {"ROUTEABQ-PHX", "route ROUTE@0-5 ABQ@5-8 PHX@9-12"},
        {"  DIRECT", "direct DIRECT@2-8"},
        {"\tairway v185", "airway AIRWAY@1-7 V185@8-12"},
        {"    prf\t246  note", "node PRF@4-7 246@8-11 NOTE@13-17"},
        {"    ; a comment", "comment"},
        {"  \t ", "blank"},
        {"", "blank"},
    };
    for (const Case& c : cases) {
        for (const char* ending : {"", "\n", "\r\n"}) {
            std::string text = c.line + ending;
            OutlineLine line = outline_line(text, 0);
            EXPECT_EQ(line_text(text, line), c.outline) << c.line;
            EXPECT_EQ(line.length, c.line.size()) << "the length leaves the line end out: " << c.line;
            EXPECT_EQ(line.ending, ending);
        }
    }
}

// The blocks as "ROUTE line-last [leg line-last ...]", one per block.
std::string blocks_text(const PlanOutline& outline)
{
    std::string shown;
    for (const OutlineBlock& block : outline.blocks) {
        shown += std::string(shown.empty() ? "" : " ") + (block.report ? "REPORT " : "ROUTE ") +
                 std::to_string(block.line) + "-" + std::to_string(block.last_line) + " [";
        for (const OutlineLeg& leg : block.legs)
            shown += std::string(leg.line == block.legs[0].line ? "" : " ") + std::to_string(leg.line) + "-" +
                     std::to_string(leg.last_line);
        shown += "]";
    }
    return shown;
}

TEST(PlanOutline, BlocksAndLegs)
{
    struct Case {
        std::string plan;
        std::string blocks;
        std::size_t lines;
    } cases[] = {
        {"ROUTE ABQ-PHX\n  DIRECT\n    PRF 246\n  AIRWAY V185\n    SDYT 238\n", "ROUTE 0-4 [1-2 3-4]", 6},
        // Trailing blank and comment lines are not the block's last line; nor the empty line after the last line feed.
        {"ROUTE ABQ-PHX\n  DIRECT\n    PRF 246\n\n; done\n", "ROUTE 0-2 [1-2]", 6},
        // A leg without nodes ends on its own line.
        {"ROUTE ABQ-PHX\n  DIRECT\n  AIRWAY V1\n", "ROUTE 0-2 [1-1 2-2]", 4},
        // A REPORT block takes no legs, and what follows it belongs to no block.
        {"REPORT ABQ-PHX\n  DIRECT\n    PRF 246\nROUTE PHX-ABQ\n", "REPORT 0-0 [] ROUTE 3-3 []", 5},
        // Lines before the first ROUTE belong to no block.
        {"  DIRECT\n    PRF 246\n", "", 3},
        {"", "", 1},
    };
    for (const Case& c : cases) {
        PlanOutline outline = outline_plan(c.plan);
        EXPECT_EQ(blocks_text(outline), c.blocks) << c.plan;
        EXPECT_EQ(outline.lines.size(), c.lines) << c.plan;
    }
}

TEST(PlanOutline, TheWordAtAColumnTouchesItsEnds)
{
    OutlineLine line = outline_line("    PRF 246", 0);
    struct Case {
        std::uint32_t column;
        int word;
    } cases[] = {{3, -1}, {4, 0}, {7, 0}, {8, 1}, {11, 1}, {12, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(word_at(line, c.column), c.word) << c.column;
}

} // namespace
