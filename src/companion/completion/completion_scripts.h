#pragma once
// The completion script of each shell: the shell's own machinery (quoting,
// file names, node names asked of kesp-db) as fixed text, with the tables of
// completion_table.h filled in.

#include <string>

std::string bash_completion_script();
std::string zsh_completion_script();
std::string fish_completion_script();
