#include "plan/plan_parser.h"

#include <cstring>
#include <string>
#include <string_view>

#include "database/flight_plan.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "diagnostics/run_scope.h"
#include "plan/plan_reader.h"
#include "plan/tokens.h"
#include "diagnostics/finding.h"
#include "platform/platform.h"
#include "output/process_output.h"

namespace {

constexpr int max_radial = 359;

// An error of the current line. Where errors skip the line (a node, leg or
// ROUTE line), under lint's sink, it returns and lint goes on; anywhere else
// it ends the run or the block. kesp's sink never returns.
[[gnu::noinline, gnu::cold]] void plan_error(FindingKind kind, const Message& message, PlanSpan span,
                                             const std::string& token = "")
{
    report_error(kind, message, plan_reader.line_number, span, token, plan_reader.errors_skip_line);
    if (!plan_reader.errors_skip_line)
        end_run(1);
}

PlanSpan span_of_token(const char* start)
{
    const char* end = start;
    while (*end != '\0' && !is_separator(*end))
        ++end;
    return plan_span(start, end);
}

// Words after the last one kesp reads on a line: kesp files the line without them.
inline void check_ignored_words(const char* rest, const char* after_what)
{
    if (rest != nullptr && *rest != '\0' && finding_sink.wants_lint_findings)
        report_ignored_words(rest, after_what, true);
}

int read_airport(const char** p, char* id, const char* which)
{
    const char* start = skip_separators(*p);
    *p = get_token(*p, 3, id, "airport ID");
    if (*p == nullptr)
        return -1;  // only under lint, which has the error already
    int index = find_primary(id);
    if (index < 0)
        plan_error(which[0] == 'o' ? FindingKind::origin_not_primary : FindingKind::destination_not_primary,
                   format_message("%s airport %s is not a primary", which, id), span_of_token(start), id);
    return index;
}

// The errors and lint's notes of node lines, apart from the common path, so
// that it carries none of their weight.
[[gnu::noinline, gnu::cold]] void report_bad_radial(FindingKind kind, const char* radial, PlanSpan span)
{
    plan_error(kind, format_message("invalid radial '%s'", radial), span, radial);
}

// A node line whose name (`length` characters at `start`) is not filed: unknown, or one node too many.
[[gnu::noinline, gnu::cold]] void report_dropped_node(const char* start, std::size_t length, bool known,
                                                      PlanSpan span)
{
    std::string name(start, length);
    if (!known)
        plan_error(FindingKind::unknown_node, format_message("node %s not found in database", name.c_str()), span,
                   name);
    else
        plan_error(FindingKind::too_many_nodes, format_message("too many nodes (max=%d)", max_plan_nodes), span, name);
}

[[gnu::noinline, gnu::cold]] void report_dash_before_radial(const char* start, const char* radial, int value)
{
    report_lint_warning(FindingKind::dash_before_radial,
                        format_message("a dash before a radial is a separator: -%s files as the radial %d", radial,
                                       value),
                        plan_reader.line_number, plan_span(start - 1, start), "-",
                        {{"write a blank for the dash", Applicability::safe, {{plan_span(start - 1, start), " "}}}});
}

// The digits of a radial (below 1000), without a division loop.
inline char* put_radial(char* at, unsigned value)
{
    if (value >= 100)
        *at++ = static_cast<char>('0' + value / 100);
    if (value >= 10)
        *at++ = static_cast<char>('0' + value / 10 % 10);
    *at++ = static_cast<char>('0' + value % 10);
    return at;
}

[[gnu::noinline]] void report_odd_radial(std::string_view radial, int value, PlanSpan span)
{
    // Made without printf or temporaries: a plan may hold thousands.
    char text[48];
    char* at = put_string(text, "odd radial ");
    at = put_radial(at, static_cast<unsigned>(value));
    at = put_string(at, " is stored as ");
    char* stored = at;
    at = put_radial(at, static_cast<unsigned>(value - 1));
    std::string_view message(text, static_cast<std::size_t>(at - text));
    if (!finding_sink.wants_fixes) {
        report_lint_warning(FindingKind::odd_radial, message, plan_reader.line_number, span, radial);
        return;
    }
    std::vector<Fix> fixes(1);
    fixes[0].title.assign("write ").append(stored, at);  // short enough to need no allocation
    fixes[0].applicability = Applicability::safe;
    fixes[0].edits.push_back({span, std::string(stored, at)});
    report_lint_warning(FindingKind::odd_radial, message, plan_reader.line_number, span, radial, std::move(fixes));
}

// What lint says of a radial kesp files; `radial` is NUL-terminated. Most
// radials give nothing, and cost no call.
inline void note_radial_for_lint(const char* start, const char* rest, std::string_view radial, int value,
                                 PlanSpan span)
{
    if (start > plan_reader.line && start[-1] == '-')
        report_dash_before_radial(start, radial.data(), value);
    if (value % 2 == 1)
        report_odd_radial(radial, value, span);
    check_ignored_words(rest, "the radial");
}

// The half radial of the radial at `p` (after the name's separators), or -1
// when the line is dropped. Its place is worked out only when it is needed.
int read_half_radial(const char* p)
{
    char radial[8];
    const char* end = end_of_token_in_line(p);
    std::size_t length = static_cast<std::size_t>(end - p);
    if (length == 0 || length > 3) {
        get_token(p, 3, radial, "radial");  // reports it
        return -1;
    }
    int value = 0;
    bool digits = true;
    for (std::size_t i = 0; i < length; ++i) {
        digits = digits && p[i] >= '0' && p[i] <= '9';
        value = value * 10 + (p[i] - '0');
    }
    if (digits && value <= max_radial && !finding_sink.wants_lint_findings)
        return value / 2;
    // The radial as a text of its own, for a finding.
    std::memcpy(radial, p, 8);  // the line has room past its end for a whole word
    radial[length] = '\0';
    if (!digits) {
        report_bad_radial(FindingKind::invalid_radial, radial, plan_span(p, end));
        return -1;
    }
    if (value > max_radial) {
        report_bad_radial(FindingKind::radial_out_of_range, radial, plan_span(p, end));
        return -1;
    }
    note_radial_for_lint(p, skip_separators(end), std::string_view(radial, length), value, plan_span(p, end));
    return value / 2;
}

bool ends_node_list(const char* line)
{
    // Most lines are node lines: a look at the first two letters settles them,
    // with one branch, as names start with R or A often enough to make more guessed wrong.
    unsigned first_two = static_cast<unsigned char>(line[0]) | static_cast<unsigned>(static_cast<unsigned char>(line[1])) << 8;
    if (!((first_two == ('R' | 'O' << 8)) | (first_two == ('R' | 'E' << 8)) | (first_two == ('A' | 'I' << 8))))
        return false;
    return starts_with(line, "ROUTE") || starts_with(line, "REPORT") || starts_with(line, "AIRWAY");
}

#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
// The common node line, a known name and a radial that kesp files (lint's
// word on it at most that it is odd), read from one load of the sixteen
// bytes at `line` (a plan line has room for them). false, with nothing done,
// for any other line: parse_node_line() then reads it a token at a time, and
// reports what it finds.
inline bool file_plain_node_line(const char* line, PlanLeg& leg)
{
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    unsigned separators = separator_bits(bytes);
    unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    __m128i from_zero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    unsigned digits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero)));
    unsigned stops = separators | ends | 0x10000;  // bit 16: none among the sixteen
    unsigned tokens = ~separators & 0xFFFF;
    unsigned name_end = static_cast<unsigned>(__builtin_ctz(stops));
    if (name_end - 1 >= 5)
        return false;  // no name, or longer than any node's
    unsigned radial = static_cast<unsigned>(__builtin_ctz((tokens & (~0u << name_end)) | 0x10000));
    unsigned radial_end = static_cast<unsigned>(__builtin_ctz(stops & (~0u << radial)));
    unsigned length = radial_end - radial;
    if (length - 1 >= 3 || radial_end >= 16)
        return false;
    unsigned radial_bits = ((1u << length) - 1) << radial;
    if ((digits & radial_bits) != radial_bits)
        return false;
    // The digits from the last one back; the name stands before the first.
    const char* end = line + radial_end;
    // Masks, not branches: the number of digits varies from line to line.
    unsigned value = static_cast<unsigned>(end[-1] - '0');
    value += static_cast<unsigned>(end[-2] - '0') * 10 & (0u - (length >= 2));
    value += static_cast<unsigned>(end[-3] - '0') * 100 & (0u - (length == 3));
    if (value > max_radial)
        return false;
    if (finding_sink.wants_lint_findings) {
        // Lint's word on a dash before the radial, or on words after it, is read_half_radial()'s.
        unsigned after = static_cast<unsigned>(__builtin_ctz((tokens & (~0u << radial_end)) | 0x10000));
        if (line[radial - 1] == '-' || after >= 16 || (ends >> after & 1) == 0)
            return false;
    }
    int node_index = find_node_in_word(line, name_end);
    if (node_index < 0 || flight_plan.node_count + 1 > max_plan_nodes)
        return false;
    // Only lint's sink wants them, and only on an odd radial.
    if (value % 2 != 0 && finding_sink.wants_lint_findings)
        report_odd_radial(std::string_view(line + radial, length), static_cast<int>(value),
                          plan_span(line + radial, end));
    PlanNode& node = flight_plan.nodes[flight_plan.node_count++];
    node.node_index = node_index;
    node.half_radial = static_cast<int>(value / 2);
    node.span = span_in_line(line, line + name_end);  // a line was read: its physical_line is set
    ++leg.node_count;
    return true;
}
#endif

// One node line of `leg`, at its first character; false when it was dropped after an error.
bool parse_node_line(const char* line, PlanLeg& leg)
{
#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
    if (file_plain_node_line(line, leg))
        return true;
#endif
    const char* end = end_of_token_in_line(line);
    std::size_t length = static_cast<std::size_t>(end - line);
    if (length == 0 || length > 6) {
        char name[8];
        get_token(line, 6, name, "node name");  // reports it
        return false;
    }
    PlanSpan span = plan_span(line, end);
    // Straight from the line: a copy just stored would be loaded whole, and wait for its stores.
    int node_index = find_node_in_word(line, length);
    if (node_index < 0 || flight_plan.node_count + 1 > max_plan_nodes) {
        report_dropped_node(line, length, node_index >= 0, span);
        // Only lint gets here: the radial's own findings are shown too, unless
        // the line is a leg's (a DIRECT that kesp reads as a node), which has none.
        if (!(length == 6 && std::memcmp(line, "DIRECT", 6) == 0))
            read_half_radial(skip_separators(end));
        return false;
    }
    int half_radial = read_half_radial(skip_separators(end));
    if (half_radial < 0)
        return false;
    PlanNode& node = flight_plan.nodes[flight_plan.node_count++];
    node.node_index = node_index;
    node.half_radial = half_radial;
    node.span = span;
    ++leg.node_count;
    return true;
}

// Passes over the node lines of a leg lint cannot keep.
void skip_node_lines()
{
    while (const char* line = next_line())
        if (ends_node_list(line)) {
            push_back();
            return;
        }
}

} // namespace

void report_ignored_words(const char* rest, const char* after_what, bool filed)
{
    const char* line_end = rest + std::strlen(rest);
    const char* cut = rest;
    while (cut > plan_reader.line && is_separator(cut[-1]))
        --cut;
    PlanSpan words = plan_span(rest, line_end);
    report_lint_warning(FindingKind::ignored_words,
                        format_message("kesp ignores \"%s\" after %s%s", std::string(rest, line_end).c_str(), after_what,
                                       filed ? ": it files the line without it" : ""),
                        plan_reader.line_number, words, std::string(rest, line_end),
                        {{"delete the words kesp ignores", Applicability::safe, {{plan_span(cut, line_end), ""}}}});
}

PlanBlock read_block_header(const char** pair)
{
    const char* line = next_line();
    if (line == nullptr)
        return PlanBlock::end;
    *pair = match_keyword("REPORT", line);
    if (*pair != nullptr)
        return PlanBlock::report;
    const char* p = match_keyword("ROUTE", line);
    if (p == nullptr)
        plan_error(FindingKind::expected_route_or_report, "expected ROUTE or REPORT", whole_line_span());
    const char* pair_start = p;
    // Under lint an error here costs only the pair: the block's legs are read on.
    plan_reader.errors_skip_line = true;
    flight_plan.origin_id[0] = '\0';
    flight_plan.destination_id[0] = '\0';
    flight_plan.origin = read_airport(&p, flight_plan.origin_id, "origin");
    flight_plan.destination = p == nullptr ? -1 : read_airport(&p, flight_plan.destination_id, "destination");
    const char* pair_end = p == nullptr ? pair_start + std::strlen(pair_start) : p;
    while (pair_end > pair_start && is_separator(pair_end[-1]))
        --pair_end;
    flight_plan.route_span = plan_span(pair_start, pair_end);
    flight_plan.route_line = plan_reader.line_number;
    if (flight_plan.origin == flight_plan.destination && flight_plan.origin >= 0)
        plan_error(FindingKind::same_airport,
                   format_message("can't file flight plan for %s-%s", flight_plan.origin_id, flight_plan.destination_id),
                   flight_plan.route_span);
    plan_reader.errors_skip_line = false;
    check_ignored_words(p, "the pair of airports");
    flight_plan.leg_count = 0;
    flight_plan.node_count = 0;
    return PlanBlock::route;
}

void parse_legs()
{
    for (;;) {
        const char* line = next_line();
        if (line == nullptr)
            break;
        char name[7];
        const char* rest;
        // Under lint an error here costs only the leg line: its node lines are read on.
        plan_reader.errors_skip_line = true;
        if ((rest = match_keyword("DIRECT", line)) != nullptr) {
            std::strcpy(name, "DIRECT");
            check_ignored_words(rest, "DIRECT");
        } else if ((rest = match_keyword("AIRWAY", line)) != nullptr) {
            rest = get_token(rest, 6, name, "airway name");
            check_ignored_words(rest, "the airway name");
        } else {
            plan_reader.errors_skip_line = false;
            push_back();
            break;
        }
        if (++flight_plan.leg_count > max_plan_legs) {
            plan_error(FindingKind::too_many_legs, format_message("too many legs (max=%d)", max_plan_legs),
                       whole_line_span());
            // Only lint gets here: the leg has no room, and its node lines are passed over.
            plan_reader.errors_skip_line = false;
            --flight_plan.leg_count;
            skip_node_lines();
            continue;
        }
        plan_reader.errors_skip_line = false;
        PlanLeg& leg = flight_plan.legs[flight_plan.leg_count - 1];
        std::strcpy(leg.name, name);
        leg.span = whole_line_span();
        parse_nodes();
    }
    if (flight_plan.leg_count == 0)
        plan_error(FindingKind::no_legs,
                   format_message("flight plan %s-%s has no AIRWAYs!", flight_plan.origin_id,
                                  flight_plan.destination_id),
                   flight_plan.route_span);
}

void parse_nodes()
{
    PlanLeg& leg = flight_plan.legs[flight_plan.leg_count - 1];
    leg.node_count = 0;
    int dropped = 0;
    for (;;) {
        const char* line = next_line();
        if (line == nullptr)
            break;
        if (ends_node_list(line)) {
            push_back();
            break;
        }
        plan_reader.errors_skip_line = true;
        dropped += parse_node_line(line, leg) ? 0 : 1;
        plan_reader.errors_skip_line = false;
    }
    // Only lint drops node lines, and goes on with the next leg as if they
    // were not there: "no nodes" would say only what dropping them made true.
    if (leg.node_count == 0 && dropped == 0) {
        plan_reader.errors_skip_line = true;
        plan_error(FindingKind::leg_without_nodes,
                   format_message("leg %d of flight %s-%s has no nodes!", flight_plan.leg_count, flight_plan.origin_id,
                                  flight_plan.destination_id),
                   leg.span);
        plan_reader.errors_skip_line = false;
    }
}
