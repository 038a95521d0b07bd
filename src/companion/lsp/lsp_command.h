#pragma once
// kesp-db lsp: its entry in kesp-db's table.

#include "companion/cli/command_table.h"

extern const Command lsp_entry;
