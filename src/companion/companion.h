#pragma once
// kesp-db, the companion of kesp: what its commands share. Each command is a
// function of its own file, given the words after its name; it returns the
// status of its end (0 done, 1 problems found or refused, 2 a usage error or
// a file that cannot be read or written), or ends the run through end_run() as kesp does.

#include <string>
#include <vector>

#include "companion/command_words.h"
#include "companion/companion_messages.h"
#include "companion/data_files.h"
#include "companion/file_reading.h"
#include "companion/work_folder.h"

struct Command {
    const char* name;
    const char* summary;  // one line for kesp-db --help
    const char* usage;    // the text of kesp-db COMMAND --help
    int (*run)(const Words& words);
};

int nodes_command(const Words& words);
int dump_command(const Words& words);
int check_command(const Words& words);
int new_command(const Words& words);
int sample_command(const Words& words);
int compact_command(const Words& words);
int lint_command(const Words& words);
int map_command(const Words& words);
int suggest_command(const Words& words);
int lsp_command(const Words& words);
int fmt_command(const Words& words);
int completion_command(const Words& words);
int diff_command(const Words& words);
int restore_command(const Words& words);
int file_command(const Words& words);
int merge_command(const Words& words);
int git_setup_command(const Words& words);
extern const char* const lsp_usage;  // their --help texts, beside them
extern const char* const fmt_usage;
extern const char* const completion_usage;

// What each command takes, beside it (companion/cli/command_options.h): read
// by its own command line and by the shell completion, so the two agree.
struct CommandRules;
extern const CommandRules nodes_rules;
extern const CommandRules dump_rules;
extern const CommandRules check_rules;
extern const CommandRules new_rules;
extern const CommandRules sample_rules;
extern const CommandRules compact_rules;
extern const CommandRules diff_rules;
extern const CommandRules restore_rules;
extern const CommandRules file_rules;
extern const CommandRules merge_rules;
extern const CommandRules git_setup_rules;
extern const CommandRules lint_rules;
extern const CommandRules map_rules;
extern const CommandRules suggest_rules;
extern const CommandRules lsp_rules;
extern const CommandRules fmt_rules;
extern const CommandRules help_rules;
extern const CommandRules completion_rules;
extern const CommandRules kesp_db_rules;  // the options before the command
