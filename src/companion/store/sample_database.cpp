/*
 * Generates a node file and a matching route file from one seed. Random stations are placed around
 * fixed airport positions, sorted by name and encoded; the node bytes are then loaded into the
 * global node database, because route planning looks up stations and bearings there. Each airport
 * pair is planned into the global flight_plan, turned into a record in record_buffer and appended
 * to the route data. Nodes must therefore be loaded before routes are made, and pairs handled one
 * at a time. Output depends on the order of random draws, so adding or moving a draw changes what
 * follows.
 */
#include "companion/store/sample_database.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "companion/map_bearing.h"
#include "database/flight_plan.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"

namespace {

// A small fixed generator, so the sample is the same everywhere.
struct Random {
    std::uint32_t state;
    // A linear congruential step, modulo 2^32 by unsigned wraparound. The low bits of such a
    // generator repeat after short periods, so the lowest eight are dropped and 24 bits are
    // returned.
    std::uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Both ends are included: between(-120, 120) is next() % 241 - 120. `high` must not be below
    // `low`; one below it would make the divisor zero.
    int between(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1)); }
};

struct Station {
    std::string name;
    int x;  // coord_a
    int y;  // coord_b
    int range_nm;  // 0: a fix without range
};

struct Place {
    int x;
    int y;
};

// Draws until a name is new to `used`, so every length needs names to spare: two letters give 676,
// of which 35 are asked for.
std::string invent_name(Random& random, std::set<std::string>& used, int length)
{
    for (;;) {
        std::string name;
        for (int i = 0; i < length; ++i)
            name.push_back(static_cast<char>('A' + random.between(0, 25)));
        if (used.insert(name).second)
            return name;
    }
}

// Airports at their rough places on a continental map (whole degrees of
// latitude north and longitude west, times ten), in the order of the table.
std::vector<Place> place_airports()
{
    static const int degrees[primary_airport_count][2] = {
        {350, 1066}, {336, 844}, {424, 710}, {420, 879}, {414, 818}, {329, 970}, {399, 1047},
        {422, 834}, {300, 953}, {393, 947}, {361, 1152}, {339, 1184}, {258, 803}, {449, 932},
        {300, 903}, {406, 738}, {399, 752}, {334, 1120}, {405, 802}, {387, 904}, {408, 1120},
        {327, 1172}, {376, 1224}, {474, 1223}, {280, 825}, {389, 775},
    };
    // For the first row, x is 500 + (1250 - 1066) * 337 / 10 = 6700 and y is 500 + (350 - 240) *
    // 428 / 10 = 5208. x grows eastward, since west longitude falls that way.
    std::vector<Place> airports;
    // About 337 map units to a degree of longitude here, 428 to one of latitude.
    for (const auto& place : degrees)
        airports.push_back({500 + (1250 - place[1]) * 337 / 10, 500 + (place[0] - 240) * 428 / 10});
    return airports;
}

// 25 to 130 nm, most of them long.
int typical_range(Random& random)
{
    // The larger of two draws leans toward the top of the range. Argument evaluation order is
    // unspecified in C++, but swapping the two draws gives the same maximum.
    return std::max(random.between(25, 130), random.between(25, 130));
}

// The draws sit inside braced lists, which C++ evaluates left to right; as plain function
// arguments their order could differ between compilers, and so could the sample.
std::vector<Station> invent_stations(Random& random, const std::vector<Place>& airports)
{
    std::set<std::string> used;
    std::vector<Station> stations;
    // A station beside every airport, then stations and fixes across the map.
    for (const Place& airport : airports)
        stations.push_back({invent_name(random, used, 3), airport.x + random.between(-120, 120),
                            airport.y + random.between(-120, 120), random.between(60, 130)});
    for (int i = 0; i < 350; ++i) {
        // The test for ten comes first: 70 gives two letters, 14 gives four, 15 gives three.
        int length = i % 10 == 0 ? 2 : (i % 7 == 0 ? 4 : 3);
        stations.push_back({invent_name(random, used, length), random.between(0, 19000),
                            random.between(0, 11000), typical_range(random)});
    }
    // With range 0, these fixes are passed over by nearest_station and so appear in no route.
    for (int i = 0; i < 24; ++i)
        stations.push_back({invent_name(random, used, 5), random.between(0, 19000),
                            random.between(0, 11000), 0});
    // A station named like each airport, at the airport, as real databases have.
    for (std::size_t i = 0; i < airports.size(); ++i)
        if (used.insert(PrimaryAirportTable[i]).second)
            stations.push_back({PrimaryAirportTable[i], airports[i].x, airports[i].y, random.between(60, 130)});
    return stations;
}

std::string nodes_file(std::vector<Station>& stations)
{
    // Names are unique through `used`, so the order is fully determined although std::sort is not
    // stable.
    std::sort(stations.begin(), stations.end(),
              [](const Station& a, const Station& b) { return a.name < b.name; });
    std::string bytes;
    for (const Station& station : stations) {
        // Zeroing the fields also clears the name bytes after the terminator, which snprintf
        // leaves untouched.
        NodeFields fields = {};
        std::snprintf(fields.name, sizeof fields.name, "%s", station.name.c_str());
        bool has_frequency = station.range_nm > 0;
        // The last decimal digits of x and y fill one half-byte each: x 6123 and y 5208 give 0x38.
        fields.hundredths = static_cast<std::uint8_t>(has_frequency ? 0x10 * (station.x % 10) + station.y % 10 : 0);
        fields.whole_mhz = static_cast<std::uint8_t>(has_frequency ? 0x10 + station.name[0] % 8 : 0x40);
        fields.coord_a = static_cast<std::uint16_t>(station.x);
        fields.coord_b = static_cast<std::uint16_t>(station.y);
        fields.raw_range = static_cast<std::uint16_t>(std::lround(station.range_nm / nm_per_range_unit));
        unsigned char record[node_record_size];
        encode_node(fields, record);
        bytes.append(reinterpret_cast<const char*>(record), node_record_size);
    }
    return bytes;
}

// The node index of the ranged station nearest to a place.
int nearest_station(const Place& place)
{
    // Needs the node table filled. The strict comparison gives a tie to the lower index; -1 would
    // mean no ranged station, which cannot happen here because each airport has one beside it.
    int best = -1;
    double best_distance = 0;
    for (int k = 1; k <= node_database.count; ++k) {
        const NodeRecord& node = node_at(k);
        if (node.range_nm == 0)
            continue;
        double distance = std::hypot(node.coord_a - place.x, node.coord_b - place.y);
        if (best < 0 || distance < best_distance) {
            best = k;
            best_distance = distance;
        }
    }
    return best;
}

int bearing(int from, int to)
{
    return map_bearing(node_at(from), node_at(to), false);
}

// Appends nodes[first] up to but not including nodes[last]. The next node is looked up in the
// whole list, so a leg's last node points into the following leg. Two equal neighbours, as in a
// list of one station doubled, leave the radial at 0.
void add_leg(const char* name, const std::vector<int>& nodes, std::size_t first, std::size_t last)
{
    PlanLeg& leg = flight_plan.legs[flight_plan.leg_count++];
    std::snprintf(leg.name, sizeof leg.name, "%s", name);
    leg.node_count = 0;
    for (std::size_t k = first; k < last; ++k) {
        // Outbound toward the next node; at the last node, the course it was reached on.
        int radial = 0;
        if (k + 1 < nodes.size() && nodes[k + 1] != nodes[k])
            radial = bearing(nodes[k], nodes[k + 1]);
        else if (k > 0 && nodes[k - 1] != nodes[k])
            radial = bearing(nodes[k - 1], nodes[k]);
        // The radial is stored halved, dropping an odd degree: 247 becomes 123.
        flight_plan.nodes[flight_plan.node_count++] = {nodes[k], radial / 2, {}};
        ++leg.node_count;
    }
}

// A route from airport a to airport b: direct to the station by a, then
// airways through the stations nearest to the straight line.
void plan_route(int a, int b, const std::vector<Place>& airports)
{
    std::snprintf(flight_plan.origin_id, sizeof flight_plan.origin_id, "%s", PrimaryAirportTable[a]);
    std::snprintf(flight_plan.destination_id, sizeof flight_plan.destination_id, "%s", PrimaryAirportTable[b]);
    flight_plan.origin = a;
    flight_plan.destination = b;
    // The plan is shared by all pairs, and add_leg appends at these counts, so they must be
    // cleared first.
    flight_plan.leg_count = 0;
    flight_plan.node_count = 0;

    const Place& from = airports[static_cast<std::size_t>(a)];
    const Place& to = airports[static_cast<std::size_t>(b)];
    double length = std::hypot(to.x - from.x, to.y - from.y);
    // A point about every 650 map units: a length of 7506 gives 11 steps, 12 points. At least one
    // step avoids dividing by zero below.
    int steps = std::max(1, static_cast<int>(length / 650));
    std::vector<int> nodes;
    for (int step = 0; step <= steps; ++step) {
        Place point = {from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps};
        int node = nearest_station(point);
        // Neighbouring points often share their nearest station; it is entered once.
        if (nodes.empty() || nodes.back() != node)
            nodes.push_back(node);
    }
    // Doubled so that the leg starting at index 1 is not empty.
    if (nodes.size() == 1)
        nodes.push_back(nodes[0]);

    char high[7];
    char low[7];
    std::snprintf(high, sizeof high, "J%d", 10 + (a * 7 + b * 3) % 90);
    std::snprintf(low, sizeof low, "V%d", 100 + (a * 11 + b * 5) % 400);
    add_leg("DIRECT", nodes, 0, 1);
    // With seven nodes, the first is DIRECT, the next four take the J airway and the last two the
    // V airway.
    if (nodes.size() > 6) {
        std::size_t middle = nodes.size() - 2;
        add_leg(high, nodes, 1, middle);
        add_leg(low, nodes, middle, nodes.size());
    } else {
        add_leg(length > 5000 ? high : low, nodes, 1, nodes.size());
    }
}

std::string routes_file(const std::vector<Place>& airports)
{
    // Both directions of a pair share one record. Offsets are 16 bits, so every record must start
    // below 65536. The diagonal stays 0, which is also the first pair's offset.
    std::uint16_t index[primary_airport_count][primary_airport_count] = {};
    std::string data;
    for (int a = 0; a < primary_airport_count; ++a)
        for (int b = a + 1; b < primary_airport_count; ++b) {
            plan_route(a, b, airports);
            // Reads flight_plan and leaves its result in record_buffer, which must be copied out
            // before the next pair overwrites it.
            build_record();
            auto offset = static_cast<std::uint16_t>(data.size());
            index[a][b] = offset;
            index[b][a] = offset;
            data.append(reinterpret_cast<const char*>(record_buffer), static_cast<std::size_t>(record_length));
        }
    return routes_file_bytes(index, data);
}

} // namespace

SampleDatabase make_sample_database(std::uint32_t seed)
{
    Random random{seed};
    std::vector<Place> airports = place_airports();
    std::vector<Station> stations = invent_stations(random, airports);
    SampleDatabase sample;
    sample.nodes = nodes_file(stations);

    // The routes are encoded by kesp's own record builder, over these nodes.
    fill_node_table(reinterpret_cast<const unsigned char*>(sample.nodes.data()),
                    static_cast<int>(sample.nodes.size() / node_record_size));
    sample.routes = routes_file(airports);
    return sample;
}
