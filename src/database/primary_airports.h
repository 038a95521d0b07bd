#pragma once
// The simulator's 26 primary airports. An airport's index (0 to 25) is its
// row and column in the route index of ROUTES.BIN, so the order is part of
// that file format and must never change.

constexpr int primary_airport_count = 26;

extern const char* const PrimaryAirportTable[primary_airport_count];

// The airport index of `id` (exact, case-sensitive), or -1.
int find_primary(const char* id);
