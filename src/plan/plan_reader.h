#pragma once
// Hands the parser the significant lines of the plan file, one at a time:
// comments (";" after any separators) and blank lines are skipped, every
// line is upper-cased, and one line may be given back.

#include <cstdint>
#include <string>

#include "platform/text_input.h"

constexpr int plan_line_size = 128;  // a read takes at most 127 characters

struct PlanReader {
    TextInput text;
    std::string file_name;  // as typed, for messages
    char line[plan_line_size];
    bool pushed_back;
    std::uint64_t line_number;  // reads done so far, comments and blank lines included
};

extern PlanReader plan_reader;

// Opens the plan file for reading. false when it cannot be opened.
bool open_plan(const char* file_name);

// Starts reading the plan text `bytes` directly, with no file.
void start_plan_from_bytes(const std::string& bytes);

// The first non-separator of the next significant line, or nullptr at the
// end of the plan. A read error is fatal.
const char* next_line();

// Makes the next next_line() return the line it returned last.
void push_back();
