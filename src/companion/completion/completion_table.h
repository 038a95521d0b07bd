#pragma once
// What the shell completion knows of kesp-db, made from kesp-db's table of
// commands, which their command lines are read with, so that the two cannot
// disagree.

#include <string>
#include <vector>

// One line a command, in the order of kesp-db --help (but file, merge and
// git-setup last, where the scripts have always had them): its name, the kind of
// its operands (with "..." for any number of them), then its options, each
// --long or -l, with ":KIND" where it takes a value; -h and --help last.
// Kinds: word, number, file, plan, dir, pair, node, command, none, and
// choices as "A|B". Names are padded to columns for reading.
std::vector<std::string> completion_table();

// The options before the command, as one line of the table holds them.
std::string completion_global_options();

// The primary airports, blank-separated, in the order of kesp's table.
std::string completion_airports();

// `script` with each @TABLE@, @GLOBAL_OPTIONS@ and @AIRPORTS@ replaced: the
// table's lines, each between `before` and `after` and joined by `between`;
// the global options; the airports.
std::string fill_completion_script(const char* script, const char* before, const char* after, const char* between);
