#pragma once
// kesp-db map: its entry in kesp-db's table, and its function, for the tests
// that run it in their own process.

#include "companion/cli/command_table.h"

extern const Command map_entry;

int map_command(const Words& words);
