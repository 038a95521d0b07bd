// kesp-db's own options, before the command: read by its command line and
// by the shell completion.
#include "companion/cli/command_table.h"

const std::vector<OptionRule> kesp_db_options = {{work_folder_option, nullptr, 'C', true, ValueKind::folder},
                                                 {version_option, "version", 0, false}};
