// The zsh completion of kesp and kesp-db: its fixed text, kept as the
// shell's own file, with the tables filled in by completion_table.cpp.
#include "companion/completion/completion_scripts.h"
#include "companion/completion/completion_table.h"

// The text of companion/completion/_kesp, embedded by the build.
extern const char completion_zsh_text[];

std::string zsh_completion_script()
{
    return fill_completion_script(completion_zsh_text, "  '", "'", "\n");
}
