#pragma once
// The fixes lint --fix applies to a plan's bytes: the safe ones, and with
// --unsafe-fixes the first of each finding's that need a look.

#include <cstddef>
#include <string>
#include <vector>

#include "diagnostics/finding.h"

// One replacement of bytes [start, end) of the text before.
struct ByteEdit {
    std::size_t start;
    std::size_t end;
    std::string text;
};

// Applies to `bytes` the safe fixes of `findings` (made on `bytes`) and, with
// `unsafe`, each finding's first fix that needs a look, unless it inserts
// text for the user to complete. A fix is applied whole or, when it overlaps
// one applied already, not at all. The count of fixes applied; *edits (when
// given): the edits applied, in the order of the text before.
int apply_fixes(std::string& bytes, const std::vector<Finding>& findings, bool unsafe, std::vector<ByteEdit>* edits);
