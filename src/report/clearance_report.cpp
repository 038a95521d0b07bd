#include "report/clearance_report.h"

#include <cstring>
#include <utility>

#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "plan/plan_parser.h"
#include "plan/plan_reader.h"
#include "diagnostics/finding.h"
#include "plan/tokens.h"
#include "output/process_output.h"

namespace {

int read_report_airport(const char** p, std::uint64_t line)
{
    char id[4];
    const char* start = skip_separators(*p);
    *p = get_token(*p, 3, id, "airport ID");
    int index = find_primary(id);
    if (index < 0)
        fatal(FindingKind::unknown_airport, format_message("airport %s is unknown", id), line,
              plan_span(start, start + std::strlen(id)));
    return index;
}

// A report is made in one piece of text and handed over at once. Each part of
// a record becomes at most 5 characters per byte: a leg name and its 2 bytes
// of terminator and count "  AIRWAY NAME\n", a 6-byte node "    NAME 358\n".
constexpr std::size_t report_header_size = 64;
char report_text[report_header_size + 5 * max_route_data];

char* put_airport_pair(char* at, const char* first, const char* second)
{
    at = put_string(at, first);
    *at++ = '-';
    return put_string(at, second);
}

char* put_node(char* at, const unsigned char* entry)
{
    char name[6] = {};
    int length = stored_node_name(entry, name);
    at = put_string(at, "    ");
    // All five bytes at once, then only the name's length counted: what follows overwrites the rest.
    put_bytes(at, name, 5);
    at += length;
    *at++ = ' ';
    at = put_decimal(at, static_cast<unsigned>(stored_radial(entry)));
    *at++ = '\n';
    return at;
}

// The walkable record of airports a and b; no route, or a damaged one, is fatal.
const unsigned char* checked_record(int a, int b, std::uint64_t line, PlanSpan span)
{
    if (route_store.kind[a][b] == EntryKind::no_route)
        fatal(FindingKind::no_route_stored, format_message("no route stored for %s-%s", PrimaryAirportTable[a], PrimaryAirportTable[b]),
              line, span);
    long length = 0;
    const unsigned char* record = stored_record(a, b, &length);
    if (record == nullptr)
        fatal(FindingKind::damaged_route,
              format_message("route for %s-%s in ROUTES.BIN is damaged", PrimaryAirportTable[a], PrimaryAirportTable[b]),
              line, span);
    return record;
}

} // namespace

ReportedPair read_report_pair(const char* text, bool from_command_line)
{
    std::uint64_t line = from_command_line ? 0 : plan_reader.line_number;
    const char* p = text;
    int first = read_report_airport(&p, line);
    int second = read_report_airport(&p, line);
    PlanSpan pair = plan_span(skip_separators(text), p);
    // The diagonal of the route index holds no route.
    if (first == second)
        fatal(FindingKind::same_airport,
              format_message("can't report route for %s-%s", PrimaryAirportTable[first], PrimaryAirportTable[second]),
              line, pair);
    if (!from_command_line && *p != '\0' && finding_sink.wants_lint_findings)
        report_ignored_words(p, "the pair of airports", false);
    return {first, second, checked_record(first, second, line, pair)};
}

void print_report(const ReportedPair& pair)
{
    std::size_t length = 0;
    const char* text = format_report(pair.record, pair.a, pair.b, &length);
    put_text(Stream::out, text, length);
}

void report_pair(const char* text, bool from_command_line)
{
    print_report(read_report_pair(text, from_command_line));
}

void print_route(int a, int b, std::uint64_t line, PlanSpan span)
{
    print_report({a, b, checked_record(a, b, line, span)});
}

const char* format_report(const unsigned char* record, int a, int b, std::size_t* length)
{
    const char* first = PrimaryAirportTable[a];
    const char* second = PrimaryAirportTable[b];
    if (!filed_from(record, first))
        std::swap(first, second);
    char* at = put_string(report_text, "\n; Clearance data for ");
    at = put_airport_pair(at, first, second);
    at = put_string(at, "\n;\nROUTE ");
    at = put_airport_pair(at, first, second);
    *at++ = '\n';

    // walk_record has checked every name and count below against the data.
    RecordWalk walk = start_record_walk(record);
    StoredLeg leg;
    while (next_stored_leg(walk, &leg)) {
        at = put_string(at, "  AIRWAY ");
        at = put_bytes(at, leg.name, leg.name_length);
        *at++ = '\n';
        for (int node = 0; node < leg.node_count; ++node)
            at = put_node(at, stored_node(leg, node));
    }
    *at++ = '\n';
    *length = static_cast<std::size_t>(at - report_text);
    return report_text;
}
