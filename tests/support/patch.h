#pragma once
// A unified diff applied as patch applies it: the tests' own, to check the
// diffs kesp-db prints.

#include <string>
#include <vector>

// The lines of `text`, each with its line end if it has one.
std::vector<std::string> lines_with_ends(const std::string& text);

// `diff` applied to `text`, as patch applies it; *ok false when a kept or
// removed line is not the text's, or the diff is not one.
std::string patched(const std::string& text, const std::string& diff, bool* ok);
