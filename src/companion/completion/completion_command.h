#pragma once
// kesp-db completion: its entry in kesp-db's table.

#include "companion/cli/command_table.h"

extern const Command completion_entry;
