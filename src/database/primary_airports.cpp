#include "database/primary_airports.h"

#include <cstring>

const char* const PrimaryAirportTable[primary_airport_count] = {
    "ABQ", "ATL", "BOS", "ORD", "CLE", "DFW", "DEN", "DTW", "IAH",
    "MCI", "LAS", "LAX", "MIA", "MSP", "MSY", "JFK", "PHL", "PHX",
    "PIT", "STL", "SLC", "SAN", "SFO", "SEA", "TPA", "IAD",
};

int find_primary(const char* id)
{
    for (int index = 0; index < primary_airport_count; ++index)
        if (std::strcmp(id, PrimaryAirportTable[index]) == 0)
            return index;
    return -1;
}
