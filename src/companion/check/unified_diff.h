#pragma once
// A unified diff of two texts, as lint --fix --diff and fmt --diff print it:
// "--- NAME" and "+++ NAME", then @@ hunks with 3 lines of context; lines
// compared with their line ends, so that CR LF and a missing last line end
// show ("\ No newline at end of file", as diff and patch write it).

#include <string>

// The diff that turns `before` into `after`, both named `name`; "" when they are equal.
std::string unified_diff(const std::string& name, const std::string& before, const std::string& after);
