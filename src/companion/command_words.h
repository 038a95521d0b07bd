#pragma once
// What the commands read of their words: a request for help, a pair of
// airports, --color's WHEN.

#include <string>
#include <vector>

using Words = std::vector<std::string>;

// Whether colour is wanted on standard output for --color=WHEN ("auto": on a
// terminal, unless NO_COLOR is set to anything).
bool colour_wanted(const std::string& when);

// Whether `words` ask for the command's help: -h or --help before any --.
bool asks_for_help(const Words& words);

// A pair of primary airports as a command's argument, "ABQ-ATL" (kesp's
// separators, any case), into *a and *b; a usage error of `command` otherwise.
void parse_airport_pair(const char* command, const std::string& word, int* a, int* b);
