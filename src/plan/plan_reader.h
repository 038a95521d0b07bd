#pragma once
// Hands the parser the significant lines of the plan file, one at a time:
// comments (";" after any separators) and blank lines are skipped, every
// line is upper-cased, and one line may be given back.

#include <cstdint>
#include <string>

#include "diagnostics/finding.h"
#include "text/text_input.h"

constexpr int plan_line_size = 128;  // a read takes at most 127 characters

struct PlanReader {
    TextInput text;
    std::string file_name;  // as typed, for messages
    char line[plan_line_size + text_piece_slack];
    bool pushed_back;
    std::uint64_t line_number;  // reads done so far, comments and blank lines included
    // Where `line` lies in the plan's bytes, for the places of findings.
    std::uint64_t physical_line;  // as an editor counts, from 1
    std::uint32_t piece_column;   // the byte column in that line where `line` starts
    bool piece_ends_line;         // `line` was read up to its line feed (or the end)
    bool errors_skip_line;        // errors found now cost only this line, under a sink that goes on
};

extern PlanReader plan_reader;

// Opens the plan file for reading. false when it cannot be opened.
bool open_plan(const char* file_name);

// Starts reading the plan text `bytes` directly, with no file.
void start_plan_from_bytes(const std::string& bytes);

// The reader's reset: closes the plan file, if one is open, through the
// platform in use, and reads nothing.
void close_plan();

// The first non-separator of the next significant line, or nullptr at the
// end of the plan. A read error is fatal.
const char* next_line();

// Makes the next next_line() return the line it returned last.
void push_back();

// The place of the characters from `start` to `end` of the line last
// returned; no place when they are not in it (a command-line argument).
inline PlanSpan plan_span(const char* start, const char* end)
{
    const char* line = plan_reader.line;
    if (start < line || end > line + plan_line_size || plan_reader.physical_line == 0)
        return {0, 0, 0};
    return {plan_reader.physical_line, plan_reader.piece_column + static_cast<std::uint32_t>(start - line),
            plan_reader.piece_column + static_cast<std::uint32_t>(end - line)};
}

// The place of the whole line last returned, from its first word to its end.
PlanSpan whole_line_span();
