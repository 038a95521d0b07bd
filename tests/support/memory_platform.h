#pragma once
// A platform whose files live in memory: fast enough for loops of thousands
// of runs and for the fuzzer. The end of a run throws RunEnded.

#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

// The files of the memory platform, by name; a run reads and replaces them.
extern std::map<std::string, std::string> memory_files;

// The operation, counted from 1 over every open, read, create, write,
// permissions, sync, close, rename and folder sync, that fails; 0: none.
extern int memory_failing_operation;
extern int memory_operations;

Platform memory_platform();

// What the runs wrote on standard output and the error stream.
extern std::string memory_out;
extern std::string memory_err;

// Runs kesp with `words` (words[0] is the program name) on memory_files,
// through `table` (the memory platform, or one built on it); returns the
// status. Clears memory_out and memory_err first.
int run_in_memory(std::vector<std::string> words, const Platform& table = memory_platform());

// Loads NODES.BIN and ROUTES.BIN made of `nodes` and `routes` into the node
// database and route store, as kesp loads its files, through the memory
// platform; false (memory_err says why) when kesp would not take them.
bool load_in_memory(const std::string& nodes, const std::string& routes);
