/*
 * Turns a three-character airport ID into its position in a fixed table by a linear scan, with -1
 * for no match.
 */
#include "database/primary_airports.h"

#include <cstring>

const char* const PrimaryAirportTable[primary_airport_count] = {
    "ABQ", "ATL", "BOS", "ORD", "CLE", "DFW", "DEN", "DTW", "IAH",
    "MCI", "LAS", "LAX", "MIA", "MSP", "MSY", "JFK", "PHL", "PHX",
    "PIT", "STL", "SLC", "SAN", "SFO", "SEA", "TPA", "IAD",
};

int find_primary(const char* id)
{
    // Every ID is three characters.
    if (id[0] == '\0' || id[1] == '\0' || id[2] == '\0' || id[3] != '\0')
        return -1;
    // The length check above lets three character comparisons settle a match without reading past
    // the ID's end.
    for (int index = 0; index < primary_airport_count; ++index) {
        const char* known = PrimaryAirportTable[index];
        if (id[0] == known[0] && id[1] == known[1] && id[2] == known[2])
            return index;
    }
    return -1;
}
