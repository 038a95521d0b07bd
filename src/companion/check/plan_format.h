#pragma once
// The canonical layout of a plan, for kesp-db fmt and the language server:
// ROUTE and REPORT at column 1, legs indented two spaces, nodes four, the
// words kesp reads upper-cased and set apart by one blank (the airport pair
// by a dash), comments, blank lines and line ends kept. Only what kesp skips
// or folds changes (leading separators, the kind of separator, letter case),
// so kesp files the formatted plan exactly as the original; a line that kesp
// might read otherwise (long enough to be read in pieces, NUL or Ctrl-Z
// bytes, a byte-order mark) is kept as it is. Formatting is idempotent.

#include <string>

std::string format_plan(const std::string& text);

// Whether format_plan(text) is text: found line by line, up to the first
// line that changes.
bool plan_is_formatted(const std::string& text);
