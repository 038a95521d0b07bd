#pragma once
// The commands on plans: each one's entry in kesp-db's table, and its
// function, for the tests that run a command in their own process.

#include "companion/cli/command_table.h"

extern const Command lint_entry;
extern const Command fmt_entry;

int lint_command(const Words& words);
int fmt_command(const Words& words);
