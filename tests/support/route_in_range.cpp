/*
 * Asks the station chain search for a route between two airports, given as indexes into the
 * primary airport table.
 */
#include "support/route_in_range.h"

#include "companion/suggest/station_chain.h"
#include "database/node_database.h"
#include "database/primary_airports.h"

std::vector<int> route_in_range(int origin, int destination, std::size_t least_nodes)
{
    int from = find_node(PrimaryAirportTable[origin]);
    int to = find_node(PrimaryAirportTable[destination]);
    if (from < 0 || to < 0 || from == to)
        return {};
    StationChain chain = find_station_chain(from, to, {false, 0});
    if (chain.has_gap || chain.nodes.size() < least_nodes)
        return {};
    // Where nodes share a name, find_node gives one of them, and a plan could not name the other.
    for (int node : chain.nodes)
        if (find_node(node_at(node).name) != node)
            return {};  // a name that files another node
    return chain.nodes;
}
