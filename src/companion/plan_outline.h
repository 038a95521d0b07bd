#pragma once
// The shape of a plan as an editor needs it: each physical line classified
// the way kesp's reader and parser classify it (upper-cased, leading
// separators skipped, keywords matched as prefixes), its words with their
// byte columns, and the ROUTE and REPORT blocks with their legs. It judges
// nothing: whether a line is right is lint's business.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class LineKind { blank, comment, route, report, direct, airway, node };

// A word of a line, byte columns from 0, end excluded.
struct Word {
    std::uint32_t first;
    std::uint32_t end;
};

struct OutlineLine {
    LineKind kind;
    std::size_t start;      // offset of the line in the text
    std::uint32_t length;   // without its line ending
    std::string ending;     // "\n", "\r\n" or "" (the last line)
    std::vector<Word> words;  // for a keyword line the keyword is words[0]
    int block;              // index into PlanOutline::blocks, -1 outside any
};

struct OutlineLeg {
    int line;       // the DIRECT or AIRWAY line
    int last_line;  // its last node line (the leg line when it has none)
};

struct OutlineBlock {
    bool report;
    int line;       // the ROUTE or REPORT line
    int last_line;  // the last line that is not blank or a comment
    std::vector<OutlineLeg> legs;
};

struct PlanOutline {
    std::vector<OutlineLine> lines;
    std::vector<OutlineBlock> blocks;
};

PlanOutline outline_plan(const std::string& text);

// The kind of the line of `length` bytes at `line`, its ending left out, as
// outline_plan classifies it.
LineKind line_kind(const char* line, std::size_t length);

// The line of `text` that starts at offset `at`, classified as outline_plan
// classifies it (block -1): for a walk over the lines that keeps only one.
OutlineLine outline_line(const std::string& text, std::size_t at);

// The text of `word` of `line`, upper-cased as kesp reads it.
std::string word_text(const std::string& text, const OutlineLine& line, const Word& word);

// The index of the word of `line` that byte column `column` touches (its end
// included), or -1.
int word_at(const OutlineLine& line, std::uint32_t column);
