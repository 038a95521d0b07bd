// The rules of kesp-db's own options and of its help command, for the shell
// completion; the completion test compares them with what kesp-db --help lists.
#include "companion/cli/command_options.h"
#include "companion/companion.h"

const CommandRules kesp_db_rules = {
    "kesp-db", ValueKind::command, false, {{nullptr, 'C', true, ValueKind::folder}, {"version", 0, false}}};

const CommandRules help_rules = {"help", ValueKind::command, false, {}};
