#pragma once
// kesp-db lint --format=json's line for a finding, written directly: its
// keys in sorted order, no spaces, numbers in decimal, and the plan's bytes
// that are not UTF-8 each replaced by U+FFFD, so that any plan gives valid
// JSON. The same bytes whoever asks (lint, the page).

#include <cstddef>
#include <string>
#include <string_view>

#include "diagnostics/finding.h"

// Appends `text` as a JSON string, quotes included: \" \\ \b \f \n \r \t,
// other bytes below 0x20 as \u00xx, '/', DEL and UTF-8 as they are; each
// ill-formed part of a sequence (its longest start that a valid sequence
// could have, or else one byte) becomes one U+FFFD.
void append_json_string(std::string& out, std::string_view text);
// The same at `at`, with room for 6 bytes a byte of `text` and 2; the end.
char* put_json_string(char* at, std::string_view text);

// Appends the line of `finding` of plan file `plan`, its line feed included.
void append_lint_json_line(std::string& out, const std::string& plan, const Finding& finding);

// The most bytes the line of `finding` of plan file `plan` takes, and the
// line written at `at` with that much room; the end.
std::size_t lint_json_line_room(const std::string& plan, const Finding& finding);
char* put_lint_json_line(char* at, const std::string& plan, const Finding& finding);

// The line of `finding` of plan file `plan`, its line feed included.
std::string lint_json_line(const std::string& plan, const Finding& finding);

// The line put on standard output, written in place in what is pending there.
void print_lint_json_line(const std::string& plan, const Finding& finding);
