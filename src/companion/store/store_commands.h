#pragma once
// The commands on the data files: each one's entry in kesp-db's table, and its
// function, for the tests that run a command in their own process.

#include "companion/cli/command_table.h"

extern const Command nodes_entry;
extern const Command dump_entry;
extern const Command check_entry;
extern const Command new_entry;
extern const Command sample_entry;
extern const Command compact_entry;
extern const Command diff_entry;
extern const Command restore_entry;
extern const Command file_entry;
extern const Command merge_entry;
extern const Command git_setup_entry;

int new_command(const Words& words);
int sample_command(const Words& words);
int compact_command(const Words& words);
