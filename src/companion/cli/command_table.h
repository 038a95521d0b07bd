#pragma once
// kesp-db's commands as one table. Each command's entry is defined beside its
// function, in the command's own file, and holds all that is said of it: its
// name, its line in kesp-db --help, its --help text, what it takes and what it
// runs. kesp-db --help, the dispatch, each command's own command line and the
// shell completion all read the entries; nothing lists commands elsewhere.

#include <string>
#include <vector>

#include "companion/cli/command_options.h"
#include "companion/companion.h"

// What a command does with the data files of the work folder, for the
// replacement an interrupted run left: a command that reads them finishes it
// first; one that replaces them does not run after finishing one (running it
// again could do twice what that run did). `own` for a command that finds its
// files in folders of its own (sample, diff) or uses none.
enum class DataFiles { own, read, replaced, replaced_unless_dry_run };

struct Command {
    const char* name;
    const char* summary;  // one line for kesp-db --help
    const char* usage;    // the text of kesp-db COMMAND --help
    int (*run)(const Words& words);
    ValueKind operands;  // what they are, none when it takes none
    bool many;           // any number of operands, not one
    std::vector<OptionRule> options;
    const char* choices = nullptr;  // of the operands, for a choice
    DataFiles data_files = DataFiles::own;
};

// Every command of kesp-db, in the order of kesp-db --help. The list is made
// in companion/commands/, the one folder that sees every command's folder;
// the command line and the completion below it reach it by this declaration,
// which the link of kesp-db (and of the page, and the tests) resolves.
const std::vector<const Command*>& kesp_db_commands();

// The index in kesp_db_commands() of the command named `name`, or -1.
int find_command(const std::string& name);

// read_command_line() of `command`'s options, and its usage error when it fails.
CommandLine command_line(const Command& command, const Words& words);

// kesp-db's own options, before the command.
enum KespDbOption { work_folder_option, version_option };
extern const std::vector<OptionRule> kesp_db_options;
