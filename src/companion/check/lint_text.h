#pragma once
// kesp-db lint's text output: each finding on one line, the plan's line
// under it with the span underlined, lint's notes, and the summary line;
// in colour when asked. Made straight into the output buffer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/finding.h"

struct PlatformFile;

// The lines of a plan, looked up mostly in order: from where the last one
// was found, or from the start when an earlier one is asked. From its bytes
// in memory, or read from its file as they are asked for, so that a long
// plan costs no more than its longest line.
struct SourceLines {
    const std::string* bytes = nullptr;  // nullptr: from `path`, or none when it is ""
    std::uint64_t line = 1;
    std::size_t offset = 0;  // where `line` starts in `bytes`
    std::string path;
    PlatformFile* file = nullptr;
    std::string pending;  // read from the file, from `offset` on not yet taken
    std::string current;  // line `line - 1`, the one taken last
    bool ended = false;
};

// Closes the file of `source`, if one is open.
void close_source_lines(SourceLines& source);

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
