#pragma once
// Prints a stored route as plan text under a clearance-data heading, so that
// a report can be edited and filed again.

#include <cstddef>
#include <cstdint>

#include "platform/finding.h"

// Reads two airport IDs from `text` and prints their route. Unknown IDs are
// fatal, numbered with the plan line unless from_command_line.
void report_pair(const char* text, bool from_command_line);

// Prints the stored route of airports a and b on standard output. No route,
// or a damaged one, is fatal, numbered `line` (0: no line).
void print_route(int a, int b, std::uint64_t line, PlanSpan span = {});

// The report of the walkable `record` of airports a and b, as print_route
// prints it: the text and its *length, valid until the next call.
const char* format_report(const unsigned char* record, int a, int b, std::size_t* length);
