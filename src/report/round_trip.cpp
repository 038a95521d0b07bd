#include "report/round_trip.h"

#include <cstring>

#include "database/route_record.h"
#include "platform/finding.h"
#include "plan/flight_plan.h"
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
    int legs = record[6];
    if (legs == 0)
        return "it has no legs";
    if (legs > max_plan_legs)
        return format_message("it has %d legs; kesp files at most %d", legs, max_plan_legs);
    const unsigned char* p = record + record_header_size;
    int nodes_seen = 0;
    for (int leg = 1; leg <= legs; ++leg) {
        const char* name = reinterpret_cast<const char*>(p);
        std::size_t length = std::strlen(name);
        if (length > 6 || !name_reads_back(name, length))
            return format_message("leg %d's name is not 1 to 6 characters that a plan line holds as they are", leg);
        p += length + 1;
        int count = *p++;
        if (count == 0)
            return format_message("leg %d has no nodes", leg);
        for (int k = 0; k < count; ++k, p += node_entry_size) {
            std::string fault = node_fault(p, ++nodes_seen);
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
    const unsigned char* p = record + record_header_size;
    for (int leg = 0, number = 0; leg < record[6]; ++leg) {
        p += std::strlen(reinterpret_cast<const char*>(p)) + 1;
        int count = *p++;
        for (int k = 0; k < count; ++k, p += node_entry_size) {
            ++number;
            if (2 * p[5] > 359)
                return {format_message("node %d has the radial %d, above 359", number, 2 * p[5]), true};
        }
    }
    return {"", false};
}
