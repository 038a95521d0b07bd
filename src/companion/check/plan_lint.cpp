#include "companion/check/plan_lint.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "companion/check/plan_lint_state.h"
#include "companion/run_resets.h"
#include "companion/suggest/chain_fix.h"
#include "database/flight_plan.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "plan/plan_filing.h"
#include "plan/plan_parser.h"
#include "plan/plan_reader.h"
#include "plan/tokens.h"
#include "plan/vor_range.h"
#include "platform/platform.h"
#include "output/process_output.h"
#include "report/clearance_report.h"

PlanLint plan_lint;

void reset_plan_lint()
{
    plan_lint = PlanLint{};
}

namespace {

// A copy where the room is there already (most texts are short), else the text itself.
void take_text(std::string& to, std::string& from)
{
    if (from.size() <= to.capacity())
        to.assign(from);
    else
        to.swap(from);
}

// The record the next warning is made in: kept by counting it.
Finding* next_slot()
{
    if (plan_lint.kept_count == plan_lint.kept->size())
        plan_lint.kept->emplace_back();
    return &(*plan_lint.kept)[plan_lint.kept_count];
}

void note_dropped_line(const Finding& finding);

void keep(Finding& finding)
{
    bool error = finding.severity == Severity::error;
    if (error)
        name_likely_cause(finding);
    if (error && finding.line_skippable)
        note_dropped_line(finding);
    bool in_next_slot =
        plan_lint.kept_count < plan_lint.kept->size() && &finding == &(*plan_lint.kept)[plan_lint.kept_count];
    if (in_next_slot) {
        ++plan_lint.kept_count;
    } else {
        Finding& slot = *next_slot();
        ++plan_lint.kept_count;
        take_text(slot.message, finding.message);
        take_text(slot.token, finding.token);
        slot.fixes.swap(finding.fixes);
        slot.notes.swap(finding.notes);
        slot.kind = finding.kind;
        slot.severity = finding.severity;
        slot.kesp_line = finding.kesp_line;
        slot.span = finding.span;
        slot.status = finding.status;
        slot.printed_as_is = finding.printed_as_is;
        slot.kesp_silent = finding.kesp_silent;
        slot.line_skippable = finding.line_skippable;
        slot.kesp_words_at = finding.kesp_words_at;
    }
    bool skippable = finding.line_skippable;
    // An error, as kesp's reader reports it: a million warnings cost no comparison.
    if (error && finding.kind == FindingKind::plan_read_error)
        plan_lint.reading_failed = true;
    if (error)
        ++plan_lint.errors_in_block;
    if (error && !skippable)
        throw RunEnded{finding.status};
}

// ---- stretches out of range in a block with errors

void note_dropped_line(const Finding& finding)
{
    static const FindingKind node_line_kinds[] = {FindingKind::unknown_node, FindingKind::invalid_radial,
                                                  FindingKind::radial_out_of_range, FindingKind::missing_token,
                                                  FindingKind::token_too_long};
    bool node_line_code = false;
    for (FindingKind kind : node_line_kinds)
        node_line_code = node_line_code || is_code(finding, kind);
    if (!node_line_code || finding.span.line == 0)
        return;
    PlanSpan span{};
    std::string word = first_word(&span);
    if (span.line != finding.span.line ||
        (!plan_lint.dropped_lines.empty() && plan_lint.dropped_lines.back().span.line == span.line))
        return;
    bool direct = match_keyword("DIRECT", word.c_str()) != nullptr;
    if (!direct && (match_keyword("ROUTE", word.c_str()) != nullptr || match_keyword("REPORT", word.c_str()) != nullptr ||
                    match_keyword("AIRWAY", word.c_str()) != nullptr))
        return;
    plan_lint.dropped_lines.push_back(
        {span, direct || word.size() > 6 ? -1 : find_node_in_word(word.data(), word.size()), direct});
}

// How to bridge a stretch out of range, the same whether its chain was
// searched for or not (a search costs far more than the lint of a block).
void note_bridge(Finding& finding)
{
    if (flight_plan.origin < 0 || flight_plan.destination < 0)
        return;
    // Made in one string, not five: a long plan has a note a stretch out of range.
    std::string text;
    text.reserve(128);
    text.append("kesp-db suggest ")
        .append(flight_plan.origin_id)
        .append("-")
        .append(flight_plan.destination_id)
        .append(" --into PLAN, or --unsafe-fixes, puts an in-range chain here where one exists");
    finding.notes.push_back({{}, std::move(text)});
}

// The stretches between known nodes of a block with errors, the lines kesp
// dropped put back in their places, each with a note that kesp says it only
// once the errors are mended.
void check_range_despite_errors(bool pair_known)
{
    struct Placed {
        PlanSpan span;
        int node;
        bool leg;
    };
    std::vector<Placed> placed;
    placed.reserve(static_cast<std::size_t>(flight_plan.node_count) + plan_lint.dropped_lines.size());
    for (int k = 0; k < flight_plan.node_count; ++k)
        placed.push_back({flight_plan.nodes[k].span, flight_plan.nodes[k].node_index, false});
    for (const DroppedLine& dropped : plan_lint.dropped_lines)
        placed.push_back({dropped.span, dropped.node, dropped.leg});
    plan_lint.dropped_lines.clear();
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.span.line != b.span.line ? a.span.line < b.span.line : a.span.first_column < b.span.first_column;
    });
    for (std::size_t k = 1; k < placed.size(); ++k) {
        // The pair of the ROUTE line is not the pair of legs whose own ROUTE line is missing.
        pair_known = pair_known && !placed[k - 1].leg;
        if (placed[k - 1].node < 0 || placed[k].node < 0)
            continue;
        const NodeRecord& a = node_at(placed[k - 1].node);
        const NodeRecord& b = node_at(placed[k].node);
        unsigned amount = 0;
        if (!out_of_range(a, b, &amount))
            continue;
        std::string message = std::string("out of VOR range between ") + a.name + " and " + b.name + " for appx " +
                              std::to_string(amount) + " nm";
        std::size_t at = plan_lint.kept_count;
        report_lint_warning(FindingKind::out_of_vor_range, message, flight_plan.route_line, placed[k].span, b.name);
        if (plan_lint.kept_count > at) {
            (*plan_lint.kept)[at].notes.push_back({{}, "kesp warns of this once the block's errors are mended"});
            if (pair_known)
                note_bridge((*plan_lint.kept)[at]);
        }
    }
}

// Each stretch out of range that a chain bridges gets it as a fix.
void add_chain_fixes()
{
    if (flight_plan.node_count == 0 ||
        flight_plan.nodes[flight_plan.node_count - 1].span.line < plan_lint.chain_fix_lines.first ||
        flight_plan.nodes[0].span.line > plan_lint.chain_fix_lines.last)
        return;
    std::vector<std::uint64_t> lines_in_pieces;
    bool out_of_range_found = false;
    for (std::size_t k = 0; k < plan_lint.kept_count; ++k) {
        FindingKind kind = (*plan_lint.kept)[k].kind;
        if (kind == FindingKind::long_line)
            lines_in_pieces.push_back((*plan_lint.kept)[k].span.line);
        std::uint64_t line = (*plan_lint.kept)[k].span.line;
        out_of_range_found = out_of_range_found ||
                             (kind == FindingKind::out_of_vor_range && line >= plan_lint.chain_fix_lines.first &&
                              line <= plan_lint.chain_fix_lines.last);
    }
    if (!out_of_range_found)
        return;
    for (const ChainRepair& repair :
         chain_repairs(plan_reader.text.dropped_carriage_return ? "\r\n" : "\n", lines_in_pieces)) {
        for (std::size_t k = 0; k < plan_lint.kept_count; ++k) {
            Finding& finding = (*plan_lint.kept)[k];
            if (finding.kind != FindingKind::out_of_vor_range || finding.span.line < plan_lint.chain_fix_lines.first ||
                finding.span.line > plan_lint.chain_fix_lines.last)
                continue;
            for (int node = repair.first_node + 1; node <= repair.last_node; ++node) {
                const PlanSpan& at = flight_plan.nodes[node].span;
                if (finding.span.line == at.line && finding.span.first_column == at.first_column)
                    finding.fixes.push_back(repair.fix);
            }
        }
    }
}

// After an error: on to the next ROUTE or REPORT line, as a user fixing the plan would.
bool skip_to_next_block()
{
    while (const char* line = next_line())
        if (match_keyword("ROUTE", line) != nullptr || match_keyword("REPORT", line) != nullptr) {
            push_back();
            return true;
        }
    return false;
}

// An error kesp finds about a line only after reading on: after the line's
// own errors, which kesp reports first.
bool found_late(const Finding& finding)
{
    return finding.severity == Severity::error &&
           (is_code(finding, FindingKind::no_legs) || is_code(finding, FindingKind::leg_without_nodes));
}

// The findings so far, in plan order: once a new block starts, none of them can move.
void pass_on_block()
{
    // Put in order by their places, kept apart: a finding is large to move.
    struct Place {
        std::uint64_t line;
        std::uint32_t column;
        std::uint32_t index;  // the order found, where places are equal
    };
    static std::vector<Place> order;
    order.resize(plan_lint.kept_count);
    const std::vector<Finding>& findings = *plan_lint.kept;
    for (std::uint32_t k = 0; k < order.size(); ++k)
        order[k] = {findings[k].span.line, found_late(findings[k]) ? UINT32_MAX : findings[k].span.first_column, k};
    auto before = [](const Place& a, const Place& b) {
        return a.line != b.line ? a.line < b.line : a.column != b.column ? a.column < b.column : a.index < b.index;
    };
    // Found mostly in order (a block's range warnings and its "filed twice"
    // come last): an insertion moves only those, where a block is short.
    if (order.size() <= 64) {
        for (std::size_t k = 1; k < order.size(); ++k) {
            Place moving = order[k];
            std::size_t to = k;
            for (; to > 0 && before(moving, order[to - 1]); --to)
                order[to] = order[to - 1];
            order[to] = moving;
        }
    } else {
        std::sort(order.begin(), order.end(), before);
    }
    for (const Place& place : order)
        plan_lint.emit_finding(findings[place.index], plan_lint.emit_context);
    plan_lint.kept_count = 0;
}

// "ABQ-ATL is filed more than once in this plan; only the last route stays",
// made without printf: a plan repeated over and over gives one for every route.
void report_filed_twice()
{
    char text[96];
    char* at = put_string(text, flight_plan.origin_id);
    *at++ = '-';
    at = put_string(at, flight_plan.destination_id);
    at = put_string(at, " is filed more than once in this plan; only the last route stays");
    report_lint_warning(FindingKind::filed_twice, std::string_view(text, static_cast<std::size_t>(at - text)),
                        flight_plan.route_line, flight_plan.route_span);
}

void start_block()
{
    plan_lint.route_line_candidates.clear();
    plan_lint.dropped_lines.clear();
    settle_unknown_nodes(false);
    pass_on_block();
    plan_lint.errors_in_block = 0;
}

// A REPORT line is checked as kesp reads it; what it would print is not lint's business.
void check_report(const char* pair)
{
    read_report_pair(pair, false);
}

// A DIRECT that kesp read as a node, with node lines after it before the
// next leg line, is a leg whose ROUTE line is missing.
void settle_route_line_candidates()
{
    for (std::size_t index : plan_lint.route_line_candidates) {
        Finding& finding = (*plan_lint.kept)[index];
        std::uint64_t line = finding.span.line;
        std::uint64_t next_leg = UINT64_MAX;
        for (int k = 0; k < flight_plan.leg_count; ++k)
            if (flight_plan.legs[k].span.line > line)
                next_leg = std::min(next_leg, flight_plan.legs[k].span.line);
        bool node_lines = false;
        for (int k = 0; k < flight_plan.node_count; ++k)
            node_lines = node_lines || (flight_plan.nodes[k].span.line > line && flight_plan.nodes[k].span.line < next_leg);
        // A leg with no nodes below would be named after the new block: left to the user.
        bool empty_leg_below = false;
        for (std::size_t k = 0; k < plan_lint.kept_count; ++k) {
            const Finding& other = (*plan_lint.kept)[k];
            node_lines = node_lines || (other.span.line > line && other.span.line < next_leg &&
                                        !(is_code(other, FindingKind::unknown_node) && other.token == "DIRECT"));
            empty_leg_below =
                empty_leg_below || (other.span.line > line && is_code(other, FindingKind::leg_without_nodes));
        }
        if (node_lines && !empty_leg_below)
            suggest_route_line(finding);
    }
    plan_lint.route_line_candidates.clear();
}

// A block kesp would not get through is not checked or filed.
bool without_errors()
{
    settle_unknown_nodes(true);
    settle_route_line_candidates();
    if (plan_lint.errors_in_block == 0)
        return true;
    check_range_despite_errors(true);
    return false;
}

void add_fixes_after_range_check()
{
    if (finding_sink.wants_fixes)
        add_chain_fixes();
    for (std::size_t k = 0; k < plan_lint.kept_count; ++k)
        if (is_code((*plan_lint.kept)[k], FindingKind::out_of_vor_range))
            note_bridge((*plan_lint.kept)[k]);
}

void note_filed_pair()
{
    bool& seen = plan_lint.filed[std::min(flight_plan.origin, flight_plan.destination)]
                      [std::max(flight_plan.origin, flight_plan.destination)];
    if (seen)
        report_filed_twice();
    seen = true;
}

// The legs of a block whose first leg line is misspelt, as if it were not,
// or that have no ROUTE line: their errors are shown, the block is not filed.
void read_legs_after_error()
{
    settle_unknown_nodes(false);
    plan_lint.dropped_lines.clear();
    flight_plan.leg_count = 0;
    flight_plan.node_count = 0;
    std::strcpy(flight_plan.origin_id, "???");
    std::strcpy(flight_plan.destination_id, "???");
    bool misspelt = plan_lint.misspelt_leg_follows;
    plan_lint.misspelt_leg_follows = false;
    plan_lint.legs_without_route = false;
    if (misspelt) {
        next_line();
        flight_plan.leg_count = 1;
        std::strcpy(flight_plan.legs[0].name, "DIRECT");
        flight_plan.legs[0].span = whole_line_span();
        parse_nodes();
    } else {
        push_back();
    }
    parse_legs();
    check_range_despite_errors(false);
}

// Files the blocks from here on, first skipping to the next block after an
// error; true when an error ended a block and lint goes on after it. Apart
// from the loop: a try in a loop is more than some WebAssembly tools read.
[[gnu::noinline]] bool read_on(const FilingHooks& hooks, bool after_error)
{
    bool skipping = after_error;
    bool go_on = false;
    try {
        if (after_error && (plan_lint.misspelt_leg_follows || plan_lint.legs_without_route))
            read_legs_after_error();
        if (!after_error || skip_to_next_block()) {
            skipping = false;
            file_blocks(hooks);
        }
    } catch (const RunEnded&) {
        go_on = !plan_lint.reading_failed && !skipping;
    }
    return go_on;
}

void read_blocks()
{
    std::memset(plan_lint.filed, 0, sizeof plan_lint.filed);
    FilingHooks hooks = {};
    hooks.block_start = start_block;
    hooks.report = check_report;
    hooks.legs_read = without_errors;
    hooks.check_range = true;
    hooks.store = true;
    hooks.range_checked = add_fixes_after_range_check;
    hooks.stored = note_filed_pair;
    // An error ends its block: lint goes on at the next ROUTE or REPORT line,
    // unless the plan cannot be read on, or the error was met on the way there.
    bool after_error = false;
    while (read_on(hooks, after_error))
        after_error = true;
}

} // namespace

void lint_started_plan(void (*emit)(const Finding& finding, void* context), void* context, bool with_fixes,
                       ChainFixLines chains)
{
    plan_lint.chain_fix_lines = chains;
    forget_chain_repairs();
    std::vector<Finding> findings;
    findings.reserve(256);
    plan_lint.kept = &findings;
    plan_lint.kept_count = 0;
    plan_lint.reading_failed = false;
    plan_lint.misspelt_leg_follows = false;
    plan_lint.legs_without_route = false;
    plan_lint.route_line_candidates.clear();
    plan_lint.unknown_nodes.clear();
    plan_lint.dropped_lines.clear();
    plan_lint.emit_finding = emit;
    plan_lint.emit_context = context;
    FindingSink saved_sink = finding_sink;
    finding_sink = {keep, true, with_fixes, next_slot};
    read_blocks();
    settle_unknown_nodes(false);
    pass_on_block();
    finding_sink = saved_sink;
    plan_lint.kept = nullptr;
}

std::vector<Finding> lint_plan_text(const std::string& bytes, ChainFixLines chains)
{
    std::vector<Finding> findings;
    start_plan_from_bytes(bytes);
    lint_started_plan([](const Finding& finding, void* all) { static_cast<std::vector<Finding>*>(all)->push_back(finding); },
                      &findings, true, chains);
    return findings;
}
