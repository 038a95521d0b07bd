// The bash completion of kesp and kesp-db: its fixed text, kept as the
// shell's own file, with the tables filled in by completion_table.cpp.
#include "companion/completion/completion_scripts.h"
#include "companion/completion/completion_table.h"

// The text of companion/completion/kesp.bash, embedded by the build.
extern const char completion_bash_text[];

std::string bash_completion_script()
{
    return fill_completion_script(completion_bash_text, "", "", "\n");
}
