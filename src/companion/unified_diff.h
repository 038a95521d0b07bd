#pragma once
// The one line diff of kesp-db: fmt --diff, lint --fix --diff and diff print
// its hunks. A shortest edit script (Myers' O(ND) search, in linear space,
// with a bound on its cost so that huge texts stay fast), printed as diff -u
// prints one: runs of changes slid over equal lines to where diff puts them,
// 3 lines of context, hunks joined where their context touches, each run as
// its removed lines, then its added ones. Lines are
// compared with their line ends, so that CR LF and a missing last line end
// show ("\ No newline at end of file", as diff and patch write it).

#include <string>
#include <string_view>
#include <vector>

// The lines of `text`, each with its line end, if it has one.
std::vector<std::string_view> lines_of(const std::string& text);

struct LineDiff {
    std::string hunks;  // "@@ -1,3 +1,4 @@" and its lines; "" when the lines are equal
    int added;
    int removed;
};

// The hunks that make the lines `a` into the lines `b`.
LineDiff diff_lines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b);

// The diff that turns `before` into `after`, both named `name`: "--- NAME",
// "+++ NAME", then the hunks; "" when they are equal.
std::string unified_diff(const std::string& name, const std::string& before, const std::string& after);
