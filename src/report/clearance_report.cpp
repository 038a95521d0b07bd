#include "report/clearance_report.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "driver/fatal.h"
#include "plan/plan_reader.h"
#include "plan/tokens.h"
#include "platform/process_output.h"

namespace {

int read_report_airport(const char** p, std::uint64_t line)
{
    char id[4];
    *p = get_token(*p, 3, id, "airport ID");
    int index = find_primary(id);
    if (index < 0)
        fatal(format_message("airport %s is unknown", id), line);
    return index;
}

void print_node(const unsigned char* entry)
{
    char name[6];
    stored_node_name(entry, name);
    print_text(Stream::out, "    %s %d\n", name, 2 * entry[5]);
}

} // namespace

void stored_node_name(const unsigned char* entry, char name[6])
{
    std::memcpy(name, entry, 5);
    name[5] = '\0';
    if (char* blank = std::strrchr(name, ' '))
        *blank = '\0';
}

void report_pair(const char* text, bool from_command_line)
{
    std::uint64_t line = from_command_line ? 0 : plan_reader.line_number;
    const char* p = text;
    int first = read_report_airport(&p, line);
    int second = read_report_airport(&p, line);
    // The diagonal of the route index holds no route.
    if (first == second)
        fatal(format_message("can't report route for %s-%s", PrimaryAirportTable[first],
                             PrimaryAirportTable[second]),
              line);
    print_route(first, second);
}

void print_route(int a, int b)
{
    if (route_store.kind[a][b] == EntryKind::no_route)
        fatal(format_message("no route stored for %s-%s", PrimaryAirportTable[a], PrimaryAirportTable[b]),
              plan_reader.line_number);
    long length = 0;
    const unsigned char* record = stored_record(a, b, &length);
    if (record == nullptr)
        fatal(format_message("route for %s-%s in ROUTES.BIN is damaged", PrimaryAirportTable[a],
                             PrimaryAirportTable[b]),
              plan_reader.line_number);

    const char* first = PrimaryAirportTable[a];
    const char* second = PrimaryAirportTable[b];
    if (std::memcmp(record, first, 3) != 0)
        std::swap(first, second);
    print_text(Stream::out, "\n; Clearance data for %s-%s\n;\n", first, second);
    print_text(Stream::out, "ROUTE %s-%s\n", first, second);

    // walk_record has checked every name and count below against the data.
    const unsigned char* p = record + record_header_size;
    for (int leg = 0; leg < record[6]; ++leg) {
        const char* name = reinterpret_cast<const char*>(p);
        print_text(Stream::out, "  AIRWAY %s\n", name);
        p += std::strlen(name) + 1;
        int nodes = *p++;
        for (int node = 0; node < nodes; ++node, p += 6)
            print_node(p);
    }
    print_text(Stream::out, "\n");
}
