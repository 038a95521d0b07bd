#pragma once
// kesp-db lint's text output: each finding on one line, the plan's line
// under it with the span underlined, lint's notes, and the summary line;
// in colour when asked. Made straight into the output buffer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/finding.h"

// The lines of a plan's bytes, looked up mostly in order: from where the
// last one was found, or from the start when an earlier one is asked.
struct SourceLines {
    const std::string* bytes = nullptr;  // nullptr: no source lines are shown
    std::uint64_t line = 1;
    std::size_t offset = 0;  // where `line` starts
};

// Physical line `line` (from 1) without its line end; empty past the end.
std::string_view source_line(SourceLines& source, std::uint64_t line);

struct TextCounts {
    int errors = 0;
    int warnings = 0;
    int fixable = 0;  // findings with a safe fix
};

// Prints `finding` of `plan` to standard output and counts it.
void print_text_finding(const std::string& plan, const Finding& finding, SourceLines& source, bool colour,
                        TextCounts& counts);

// "3 errors, 2 warnings; 2 fixable with --fix", and a line end; "" when nothing was found.
std::string text_summary(const TextCounts& counts);

// Whether findings of `code` carry a safe fix (that --fix applies).
bool code_has_safe_fix(const char* code);
