// The rules of kesp-db's own options and of its help command, for the shell
// completion; kesp_db_main.cpp reads the same rules, and the completion test
// compares both with what kesp-db --help lists.
#include "companion/cli/command_options.h"
#include "companion/companion.h"

const CommandRules kesp_db_rules = {
    "kesp-db", ValueKind::command, false, {{nullptr, 'C', true, ValueKind::folder}, {"version", 0, false}}};

const CommandRules help_rules = {"help", ValueKind::command, false, {}};
