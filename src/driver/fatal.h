#pragma once
// How a run stops early on a bad command line. Errors in the input and the
// data files are findings (diagnostics/finding.h).

#include "diagnostics/finding.h"

// Prints the two usage lines and ends with status 255.
[[noreturn]] void usage();
