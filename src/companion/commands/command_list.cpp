// The commands of kesp-db, in the order of kesp-db --help: the one list of
// them. Each entry is defined beside its command; this folder, above every
// command's folder, is the one place that sees them all.
#include <cstring>

#include "companion/check/check_commands.h"
#include "companion/cli/command_table.h"
#include "companion/completion/completion_command.h"
#include "companion/cli/kesp_db.h"
#include "companion/lsp/lsp_command.h"
#include "companion/map/map_command.h"
#include "companion/store/store_commands.h"
#include "companion/suggest/suggest_command.h"

const std::vector<const Command*>& kesp_db_commands()
{
    static const std::vector<const Command*> commands = {
        &nodes_entry, &dump_entry, &check_entry, &new_entry,     &sample_entry, &compact_entry,
        &diff_entry,  &restore_entry, &file_entry, &merge_entry, &git_setup_entry, &lint_entry,
        &map_entry,   &suggest_entry, &lsp_entry,  &fmt_entry,   &completion_entry, &help_entry,
    };
    return commands;
}

int find_command(const std::string& name)
{
    const std::vector<const Command*>& commands = kesp_db_commands();
    for (std::size_t k = 0; k < commands.size(); ++k)
        if (name == commands[k]->name)
            return static_cast<int>(k);
    return -1;
}
