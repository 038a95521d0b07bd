#pragma once
// kesp-db suggest: its entry in kesp-db's table, and its function, for the
// tests that run it in their own process.

#include "companion/cli/command_table.h"

extern const Command suggest_entry;

int suggest_command(const Words& words);
