#include "plan/plan_parser.h"

#include <cstring>

#include "database/node_database.h"
#include "database/primary_airports.h"
#include "driver/fatal.h"
#include "plan/flight_plan.h"
#include "plan/plan_reader.h"
#include "plan/tokens.h"
#include "report/clearance_report.h"

namespace {

constexpr int max_radial = 359;

[[noreturn]] void plan_error(const Message& message)
{
    fatal(message, plan_reader.line_number);
}

int read_airport(const char** p, char* id, const char* which)
{
    *p = get_token(*p, 3, id, "airport ID");
    int index = find_primary(id);
    if (index < 0)
        plan_error(format_message("%s airport %s is not a primary", which, id));
    return index;
}

int read_half_radial(const char* p)
{
    char radial[4];
    get_token(p, 3, radial, "radial");
    int value = 0;
    for (const char* c = radial; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            plan_error(format_message("invalid radial '%s'", radial));
        value = value * 10 + (*c - '0');
    }
    if (value > max_radial)
        plan_error(format_message("invalid radial '%s'", radial));
    return value / 2;
}

bool ends_node_list(const char* line)
{
    return starts_with(line, "ROUTE") || starts_with(line, "REPORT") || starts_with(line, "AIRWAY");
}

} // namespace

bool read_route_header()
{
    const char* line;
    for (;;) {
        line = next_line();
        if (line == nullptr)
            return false;
        const char* pair = match_keyword("REPORT", line);
        if (pair == nullptr)
            break;
        report_pair(pair, false);
    }
    const char* p = match_keyword("ROUTE", line);
    if (p == nullptr)
        plan_error("expected ROUTE or REPORT");
    flight_plan.origin = read_airport(&p, flight_plan.origin_id, "origin");
    flight_plan.destination = read_airport(&p, flight_plan.destination_id, "destination");
    if (flight_plan.origin == flight_plan.destination)
        plan_error(format_message("can't file flight plan for %s-%s", flight_plan.origin_id,
                                  flight_plan.destination_id));
    flight_plan.leg_count = 0;
    flight_plan.node_count = 0;
    return true;
}

void parse_legs()
{
    for (;;) {
        const char* line = next_line();
        if (line == nullptr)
            break;
        char name[7];
        const char* rest;
        if (match_keyword("DIRECT", line) != nullptr) {
            std::strcpy(name, "DIRECT");
        } else if ((rest = match_keyword("AIRWAY", line)) != nullptr) {
            get_token(rest, 6, name, "airway name");
        } else {
            push_back();
            break;
        }
        if (++flight_plan.leg_count > max_plan_legs)
            plan_error(format_message("too many legs (max=%d)", max_plan_legs));
        std::strcpy(flight_plan.legs[flight_plan.leg_count - 1].name, name);
        parse_nodes();
    }
    if (flight_plan.leg_count == 0)
        plan_error(format_message("flight plan %s-%s has no AIRWAYs!\n", flight_plan.origin_id,
                                  flight_plan.destination_id));
}

void parse_nodes()
{
    PlanLeg& leg = flight_plan.legs[flight_plan.leg_count - 1];
    leg.node_count = 0;
    for (;;) {
        const char* line = next_line();
        if (line == nullptr)
            break;
        if (ends_node_list(line)) {
            push_back();
            break;
        }
        char name[7];
        const char* rest = get_token(line, 6, name, "node name");
        int node_index = find_node(name);
        if (node_index < 0)
            plan_error(format_message("node %s not found in database", name));
        if (++flight_plan.node_count > max_plan_nodes)
            plan_error(format_message("too many nodes (max=%d)", max_plan_nodes));
        PlanNode& node = flight_plan.nodes[flight_plan.node_count - 1];
        node.node_index = node_index;
        node.half_radial = read_half_radial(rest);
        ++leg.node_count;
    }
    if (leg.node_count == 0)
        plan_error(format_message("leg %d of flight %s-%s has no nodes!", flight_plan.leg_count,
                                  flight_plan.origin_id, flight_plan.destination_id));
}
