#pragma once
// The flight plan language: REPORT lines and ROUTE blocks of DIRECT and
// AIRWAY legs, each followed by node lines ("NAME RADIAL"). Every error is fatal.

// Reads up to and including the next ROUTE line, printing the REPORT lines on
// the way. true with a new, empty flight_plan; false at the end of the plan.
bool read_route_header();

// Reads the legs of the current block into flight_plan; the first line that
// is not part of the block is given back to the reader.
void parse_legs();

// Reads the node lines of the leg just started; used by parse_legs.
void parse_nodes();
