#pragma once
// What kesp-db will not write where the user names the file: NODES.BIN or
// ROUTES.BIN, and, where a plan is rewritten, a file that is not a plan.
// Every command that writes a file it is given (map -o, fmt, lint --fix)
// asks here before it writes, and ends the run with status 2 when refused.

#include <string>

// Why writing `path` would change what kesp reads as a data file, or "" when
// it would not. kesp's name rules take a file named nodes.bin or routes.bin
// in any case for the data file of its folder, so that name is refused,
// whether it is the path's own or that of the file its links lead to; so is
// the file that the working folder's NODES.BIN or ROUTES.BIN leads to.
std::string data_file_reason(const std::string& path);

// Ends the run (status 2) when writing `path` would change a data file;
// `next_step` ends the message ("give -o another name").
void refuse_data_file_output(const std::string& path, const char* next_step);

// Why `bytes` are not a plan, or "" when they may be one: a NUL byte, or
// the size and shape of NODES.BIN or ROUTES.BIN.
std::string not_a_plan_reason(const std::string& bytes);

// Ends the run (status 2) when `bytes`, read from `shown` (a file name, or
// "standard input"), are not a plan; `next_step` ends the message.
void refuse_binary_plan(const std::string& shown, const std::string& bytes, const char* next_step);
