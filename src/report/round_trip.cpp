#include "report/round_trip.h"

#include <cstring>

#include "database/flight_plan.h"
#include "database/route_record.h"
#include "diagnostics/finding.h"
#include "plan/tokens.h"
#include "report/clearance_report.h"

namespace {

constexpr char ctrl_z = 0x1A;

// A character that a plan line holds as it is in a token: not a separator,
// not a letter that upper-casing changes, nothing that ends a line or the text.
bool reads_back(char c)
{
    return !is_separator(c) && !(c >= 'a' && c <= 'z') && c != '\n' && c != '\r' && c != ctrl_z && c != '\0';
}

bool name_reads_back(const char* name, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (!reads_back(name[i]))
            return false;
    return length > 0;
}

std::string node_fault(const unsigned char* entry, int number)
{
    char name[6];
    int length = stored_node_name(entry, name);
    // Filing writes the name padded with NULs: anything else after it is lost.
    for (int i = length; i < 5; ++i)
        if (entry[i] != 0)
            return format_message("node %d's stored name would read back as \"%s\"", number, name);
    // A line starting with ";" is a comment; one starting with ROUTE ends the leg.
    if (!name_reads_back(name, static_cast<std::size_t>(length)) || name[0] == ';' ||
        std::strcmp(name, "ROUTE") == 0)
        return format_message("node %d's name cannot be written on a plan line", number);
    return "";
}

// Every fault but radials above 359.
std::string fault_other_than_radials(const unsigned char* record)
{
    int legs = stored_leg_count(record);
    if (legs == 0)
        return "it has no legs";
    if (legs > max_plan_legs)
        return format_message("it has %d legs; kesp files at most %d", legs, max_plan_legs);
    int nodes_seen = 0;
    RecordWalk walk = start_record_walk(record);
    StoredLeg leg;
    for (int number = 1; next_stored_leg(walk, &leg); ++number) {
        if (leg.name_length > 6 || !name_reads_back(leg.name, leg.name_length))
            return format_message("leg %d's name is not 1 to 6 characters that a plan line holds as they are", number);
        if (leg.node_count == 0)
            return format_message("leg %d has no nodes", number);
        for (int k = 0; k < leg.node_count; ++k) {
            std::string fault = node_fault(stored_node(leg, k), ++nodes_seen);
            if (!fault.empty())
                return fault;
        }
    }
    if (nodes_seen > max_plan_nodes)
        return format_message("it has %d nodes; kesp files at most %d", nodes_seen, max_plan_nodes);
    return "";
}

} // namespace

RoundTripFault round_trip_fault(const unsigned char* record)
{
    std::string fault = fault_other_than_radials(record);
    if (!fault.empty())
        return {fault, false};
    // Radials last: kesp-db check names them in a message of their own.
    RecordWalk walk = start_record_walk(record);
    StoredLeg leg;
    for (int number = 0; next_stored_leg(walk, &leg);)
        for (int k = 0; k < leg.node_count; ++k) {
            ++number;
            if (stored_radial(stored_node(leg, k)) > 359)
                return {format_message("node %d has the radial %d, above 359", number,
                                       stored_radial(stored_node(leg, k))),
                        true};
        }
    return {"", false};
}
