#pragma once
// A unified diff of two short texts, such as two routes as plan text.

#include <string>
#include <vector>

// The lines of `text` without their line ends; blank lines at its start and end left out.
std::vector<std::string> text_lines(const std::string& text);

struct LineDiff {
    std::string hunks;  // "@@ -1,3 +1,4 @@" and its lines, each "\n"-ended; "" when the lines are equal
    int added;
    int removed;
};

// The hunks that make `a` into `b`, with `context` unchanged lines around
// each change, as diff -u writes them. Minimal where the changed middle is
// small; a very large one is given as removed and added whole.
LineDiff diff_lines(const std::vector<std::string>& a, const std::vector<std::string>& b, int context);
