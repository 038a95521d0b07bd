#pragma once
// The files of the browser build: a page has no file system of its own, so
// the data files and the plan live in memory, by name, and the page hands
// them in and takes them out. The end of a run throws RunEnded.

#include <map>
#include <string>

// The files a run reads and replaces, by name.
extern std::map<std::string, std::string> web_files;

// The file operation (counted from 1 over every open, read, create, write,
// sync, close and rename of the run) at which the run is interrupted, as
// Ctrl-C would; 0: none. Cleared when it acts.
extern int web_interrupt_at;
extern int web_operations;
