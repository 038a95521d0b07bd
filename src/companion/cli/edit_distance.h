#pragma once
// How far apart two words are for "did you mean": letters added, removed or
// changed, and two letters in a row swapped, each one edit ("ndoes" is one
// slip of "nodes"). For kesp-db's suggestions of commands, options and names.

#include <string>

int edit_distance(const std::string& a, const std::string& b);
