#pragma once
// kesp-db lint's text output: each finding on one line, the plan's line
// under it with the span underlined, lint's notes, and the summary line;
// in colour when asked. Made straight into the output buffer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/finding.h"

struct PlatformFile;

// The lines of a plan, looked up mostly in order: from where the last one
// was found, or from the start when an earlier one is asked. From its bytes
// in memory, or read from its file as they are asked for, so that a long
// plan costs no more than its longest line.
struct SourceLines {
    const std::string* bytes = nullptr;  // nullptr: from `path`, or none when it is ""
    std::string path;
    PlatformFile* file = nullptr;
    std::vector<char> held;   // read from the file: bytes [0, filled), and room after them
    std::size_t filled = 0;
    std::size_t start = 0;    // where `line` starts in `bytes` or `held`
    std::size_t searched = 0;  // bytes from `start` on known to hold no line feed
    std::uint64_t line = 1;
    bool ended = false;       // the file is read to its end
    std::uint64_t given_line = 0;  // the line given last, 0: none
    std::string_view given;
    std::vector<char> scratch;  // a line near the end of `bytes`, with room after it
};

// Bytes that may be read past the end of a line source_line gives: its
// characters are looked at sixteen at a time.
constexpr std::size_t source_line_slack = 16;

// Closes the file of `source`, if one is open.
void close_source_lines(SourceLines& source);

// Physical line `line` (from 1) without its line end; empty past the end.
// It stays until the next call, with source_line_slack readable bytes after it.
std::string_view source_line(SourceLines& source, std::uint64_t line);

struct TextCounts {
    int errors = 0;
    int warnings = 0;
    int fixable = 0;  // findings with a safe fix
    int unsafe_fixable = 0;  // others with a fix --unsafe-fixes applies (a chain is not searched for)
};

// A text kept with sixteen bytes of room after it, so that it is copied
// sixteen bytes at a time.
struct TextPiece {
    std::string bytes;
    std::size_t size = 0;  // of the text, without the room
};

// The parts of each finding's text that are the same for a whole plan: made
// once, not a million times.
struct TextStyle {
    bool colour = false;
    std::size_t plan_size = 0;
    TextPiece place;         // the plan's name and ':', in bold when in colour
    TextPiece error_word;    // " error: " after a place, its colours included
    TextPiece warning_word;  // " warning: "
    TextPiece gutter;        // " | "
    TextPiece caret;         // "^"
    TextPiece line_end;      // after the underline
};

// The style of the findings of plan file `plan`, in colour when `colour`.
TextStyle text_style(const std::string& plan, bool colour);

// Prints `finding` to standard output and counts it.
void print_text_finding(const TextStyle& style, const Finding& finding, SourceLines& source, TextCounts& counts);

// "3 errors, 2 warnings; 2 fixable with --fix, 1 more with --unsafe-fixes",
// and a line end; "" when nothing was found.
std::string text_summary(const TextCounts& counts);
