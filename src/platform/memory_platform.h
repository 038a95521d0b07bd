#pragma once
// A platform whose files live in memory, by name: the browser build's, which
// has no file system of its own, and the one tests and fuzzers run kesp on,
// fast enough for loops of thousands of runs. One process owns the files and
// a tab or a test cannot lose power half-way through a rename, so locks,
// syncs, ownership and permissions do nothing unless made to fail. The end of
// a run throws RunEnded.

#include <map>
#include <string>

#include "platform/platform.h"

// The files, by name; a run reads and replaces them.
extern std::map<std::string, std::string> memory_files;

// The file operations of the runs, counted from 1 over every open, read,
// create, write, permissions, sync, close, rename and folder sync.
extern int memory_operations;
// The operation that fails; 0: none.
extern int memory_failing_operation;
// The operation at which the run is interrupted, as Ctrl-C would; 0: none. Cleared when it acts.
extern int memory_interrupting_operation;

// What the runs wrote on standard output and the error stream.
extern std::string memory_out;
extern std::string memory_err;

// The table; its working folder is /memory.
Platform memory_platform();
