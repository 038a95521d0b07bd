#pragma once
// Runs of kesp on the in-memory platform, for tests and the fuzzer.

#include <string>
#include <vector>

#include "platform/memory_platform.h"

// Runs kesp with `words` (words[0] is the program name) on memory_files,
// through `table` (the memory platform, or one built on it); returns the
// status. Clears memory_out and memory_err first.
int run_in_memory(std::vector<std::string> words, const Platform& table = memory_platform());

// Loads NODES.BIN and ROUTES.BIN made of `nodes` and `routes` into the node
// database and route store, as kesp loads its files, through the memory
// platform; false (memory_err says why) when kesp would not take them.
bool load_in_memory(const std::string& nodes, const std::string& routes);
