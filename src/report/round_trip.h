#pragma once
// Whether a stored record survives a round trip: its report, filed again by
// kesp, gives back the same bytes. Records kesp wrote always do; damaged ones
// may have names kesp reads back differently, or counts it refuses.

#include <string>

struct RoundTripFault {
    std::string text;  // why, or "" when the record survives
    bool radial_only;  // the only fault is a radial above 359
};

// Why filing the report of the walkable `record` would fail or store other
// bytes. Node names are not looked up in NODES.BIN.
RoundTripFault round_trip_fault(const unsigned char* record);
