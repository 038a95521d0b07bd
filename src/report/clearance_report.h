#pragma once
// Prints a stored route as plan text under a clearance-data heading, so that
// a report can be edited and filed again.

#include <cstddef>
#include <cstdint>

#include "diagnostics/finding.h"

// A pair of airports a report is asked for, with its stored record.
struct ReportedPair {
    int a;
    int b;
    const unsigned char* record;  // walkable
};

// Reads two airport IDs from `text` (a REPORT line's rest, or a command-line
// word) and finds their record. Unknown IDs, the same airport twice, no route
// or a damaged one are fatal, numbered with the plan line unless
// from_command_line; lint hears of words after the pair. Prints nothing.
ReportedPair read_report_pair(const char* text, bool from_command_line);

// Prints the report of `pair` on standard output.
void print_report(const ReportedPair& pair);

// Reads two airport IDs from `text` and prints their route: both of the above.
void report_pair(const char* text, bool from_command_line);

// Prints the stored route of airports a and b on standard output. No route,
// or a damaged one, is fatal, numbered `line` (0: no line).
void print_route(int a, int b, std::uint64_t line, PlanSpan span = {});

// The report of the walkable `record` of airports a and b, as print_route
// prints it: the text and its *length, valid until the next call.
const char* format_report(const unsigned char* record, int a, int b, std::size_t* length);
