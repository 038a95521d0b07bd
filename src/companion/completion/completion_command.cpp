// kesp-db completion: the shell completion of kesp and kesp-db, made from the
// rules the commands read their command lines with.
#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/completion/completion_command.h"
#include "companion/completion/completion_scripts.h"
#include "companion/completion/completion_table.h"
#include "output/process_output.h"

namespace {

enum Option { list_option };

} // namespace

// Returns 0 once something is printed; each refusal goes through usage_error(), which ends the run
// with status 2, so every check can rely on those before it.
int completion_command(const Words& words)
{
    CommandLine line = command_line(completion_entry, words);
    bool list = given(line, list_option) >= 0;
    if (list && !line.operands.empty())
        usage_error("completion", "--list takes no shell");
    if (list) {
        // The options before the command belong to no single command, so their line is built here,
        // ahead of the table's entries.
        put_text(Stream::out, ("kesp-db    command       " + completion_global_options() + "\n").c_str());
        for (const std::string& entry : completion_table())
            put_text(Stream::out, (entry + "\n").c_str());
        return 0;
    }
    if (line.operands.empty())
        usage_error("completion", "completion needs a shell: bash, zsh or fish");
    if (line.operands.size() > 1)
        usage_error("completion", "unexpected argument " + line.operands[1]);
    // Exactly one operand is left by now, so the index is valid.
    const std::string& shell = line.operands[0];
    // The match is exact: "Bash" falls through to the empty string, which stands for an unknown
    // shell and is refused below.
    std::string script = shell == "bash"  ? bash_completion_script()
                         : shell == "zsh" ? zsh_completion_script()
                         : shell == "fish" ? fish_completion_script()
                                           : "";
    if (script.empty())
        usage_error("completion", "no completion for shell " + shell + "; bash, zsh and fish have one");
    put_text(Stream::out, script.c_str());
    return 0;
}

// The header's extern declaration gives this const object external linkage, which
// kesp_db_commands() needs to take its address. The values are matched to Command's fields by
// position, so their order matters. The shells are spelled out in the usage text and in
// "bash|zsh|fish" as well as in completion_command() and its messages: a new shell has to be added
// to each.
const Command completion_entry = {
    "completion",
    "print the shell completion of kesp and kesp-db",
    "usage: kesp-db completion bash|zsh|fish\n"
    "       kesp-db completion --list\n"
    "\n"
    "Prints the completion script of kesp and kesp-db for the shell named, made\n"
    "from the options kesp-db itself reads, so that it offers every command and\n"
    "option. The build installs what it prints; to try it in bash:\n"
    "source <(kesp-db completion bash).\n"
    "\n"
    "  --list           print the tables the scripts hold instead: the options\n"
    "                   before the command, then one line a command with what its\n"
    "                   arguments are and its options, KIND after an option that\n"
    "                   takes a value\n",
    completion_command,
    ValueKind::choice,
    false,
    {{list_option, "list", 0, false}},
    "bash|zsh|fish",
    DataFiles::own,
};
