#pragma once
// The flight plan language: REPORT lines and ROUTE blocks of DIRECT and
// AIRWAY legs, each followed by node lines ("NAME RADIAL"). Every error is fatal.

// What read_block_header() found.
enum class PlanBlock { route, report, end };

// Reads the next ROUTE or REPORT line. For ROUTE: flight_plan is new and
// empty. For REPORT: *pair is the rest of the line, valid until the next line
// is read; what to do with it is the caller's (kesp prints the route). end:
// the plan has no more lines.
PlanBlock read_block_header(const char** pair);

// Lint's warning for words after the last one kesp reads on the current line
// (`rest`, not empty), after `after_what`; `filed` when kesp files the line
// without them.
void report_ignored_words(const char* rest, const char* after_what, bool filed);

// Reads the legs of the current block into flight_plan; the first line that
// is not part of the block is given back to the reader.
void parse_legs();

// Reads the node lines of the leg just started; used by parse_legs.
void parse_nodes();
