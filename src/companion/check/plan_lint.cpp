#include "companion/check/plan_lint.h"

#include <algorithm>
#include <cstring>

#include "companion/suggest/chain_fix.h"
#include "companion/cli/edit_distance.h"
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
#include "platform/process_output.h"
#include "report/clearance_report.h"

namespace {

// The findings of the block so far: the first kept_count of *kept. Its
// records are reused from block to block, with the room of their texts.
std::vector<Finding>* kept = nullptr;
std::size_t kept_count = 0;
int errors_in_block = 0;
bool reading_failed = false;  // the plan's file failed: nothing after it is read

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
    if (kept_count == kept->size())
        kept->emplace_back();
    return &(*kept)[kept_count];
}

void keep(Finding& finding)
{
    bool error = finding.severity == Severity::error;
    // Once a node line was dropped, "no nodes" says only what dropping it made true.
    bool follows_dropped_lines =
        errors_in_block > 0 && error && std::strcmp(finding.code, "leg-without-nodes") == 0;
    bool in_next_slot = kept_count < kept->size() && &finding == &(*kept)[kept_count];
    if (in_next_slot && !follows_dropped_lines) {
        ++kept_count;
    } else if (!follows_dropped_lines) {
        Finding& slot = *next_slot();
        ++kept_count;
        take_text(slot.message, finding.message);
        take_text(slot.token, finding.token);
        slot.fixes.swap(finding.fixes);
        slot.code = finding.code;
        slot.severity = finding.severity;
        slot.kesp_line = finding.kesp_line;
        slot.span = finding.span;
        slot.status = finding.status;
        slot.printed_as_is = finding.printed_as_is;
        slot.kesp_silent = finding.kesp_silent;
        slot.line_skippable = finding.line_skippable;
    }
    bool skippable = finding.line_skippable;
    if (std::strcmp(finding.code, "plan-read-error") == 0)
        reading_failed = true;
    if (error)
        ++errors_in_block;
    if (error && !skippable)
        throw RunEnded{finding.status};
}

// The names of NODES.BIN at edit distance 2 or less, nearest first, at most 3.
std::vector<std::string> closest_names(const std::string& name)
{
    std::vector<std::pair<int, std::string>> near;
    for (int k = 1; k <= node_database.count; ++k) {
        int distance = edit_distance(name, node_database.nodes[k].name);
        if (distance <= 2)
            near.push_back({distance, node_database.nodes[k].name});
    }
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < near.size() && i < 3; ++i)
        names.push_back(near[i].second);
    return names;
}

// An unknown name gets each close name as a fix; never a safe one.
void add_closest_names()
{
    if (errors_in_block == 0)
        return;  // no unknown name among them
    std::vector<Finding>& findings = *kept;
    for (std::size_t k = 0, found = kept_count; k < found; ++k) {
        if (findings[k].severity != Severity::error || std::strcmp(findings[k].code, "unknown-node") != 0)
            continue;
        std::vector<std::string> names = closest_names(findings[k].token);
        if (names.empty())
            continue;
        std::string list;
        for (const std::string& name : names) {
            if (finding_sink.wants_fixes)
                findings[k].fixes.push_back({"replace with " + name, false, {{findings[k].span, name}}});
            list += (list.empty() ? "" : ", ") + name;
        }
        Finding closest = findings[k];
        closest.code = "closest-names";
        closest.severity = Severity::warning;
        closest.message = "closest names in NODES.BIN: " + list;
        closest.kesp_silent = true;
        closest.fixes.clear();
        *next_slot() = std::move(closest);
        ++kept_count;
    }
}

ChainFixLines chain_fix_lines = every_chain_fix;

// Each stretch out of range that a chain bridges gets it as a fix.
void add_chain_fixes()
{
    if (flight_plan.node_count == 0 || flight_plan.nodes[flight_plan.node_count - 1].span.line < chain_fix_lines.first ||
        flight_plan.nodes[0].span.line > chain_fix_lines.last)
        return;
    std::vector<std::uint64_t> lines_in_pieces;
    bool out_of_range_found = false;
    for (std::size_t k = 0; k < kept_count; ++k) {
        const char* code = (*kept)[k].code;
        if (std::strcmp(code, "long-line") == 0)
            lines_in_pieces.push_back((*kept)[k].span.line);
        std::uint64_t line = (*kept)[k].span.line;
        out_of_range_found = out_of_range_found || (std::strcmp(code, "out-of-vor-range") == 0 &&
                                                    line >= chain_fix_lines.first && line <= chain_fix_lines.last);
    }
    if (!out_of_range_found)
        return;
    for (const ChainRepair& repair :
         chain_repairs(plan_reader.text.dropped_carriage_return ? "\r\n" : "\n", lines_in_pieces)) {
        for (std::size_t k = 0; k < kept_count; ++k) {
            Finding& finding = (*kept)[k];
            if (std::strcmp(finding.code, "out-of-vor-range") != 0 || finding.span.line < chain_fix_lines.first ||
                finding.span.line > chain_fix_lines.last)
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

void (*emit_finding)(const Finding&, void*) = nullptr;
void* emit_context = nullptr;

// The findings so far, in plan order: once a new block starts, none of them can move.
void pass_on_block()
{
    add_closest_names();
    // Put in order by their places, kept apart: a finding is large to move.
    struct Place {
        std::uint64_t line;
        std::uint32_t column;
        std::uint32_t index;  // the order found, where places are equal
    };
    static std::vector<Place> order;
    order.resize(kept_count);
    const std::vector<Finding>& findings = *kept;
    for (std::uint32_t k = 0; k < order.size(); ++k)
        order[k] = {findings[k].span.line, findings[k].span.first_column, k};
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
        emit_finding(findings[place.index], emit_context);
    kept_count = 0;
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
    report_lint_warning("filed-twice", std::string_view(text, static_cast<std::size_t>(at - text)),
                        flight_plan.route_line, flight_plan.route_span);
}

// Which pairs were filed, either way round.
bool filed[primary_airport_count][primary_airport_count];

void start_block()
{
    pass_on_block();
    errors_in_block = 0;
}

// A REPORT line is checked as kesp reads it; what it would print is not lint's business.
void check_report(const char* pair)
{
    read_report_pair(pair, false);
}

// A block kesp would not get through is not checked or filed.
bool without_errors()
{
    return errors_in_block == 0;
}

void add_fixes_after_range_check()
{
    if (finding_sink.wants_fixes)
        add_chain_fixes();
}

void note_filed_pair()
{
    bool& seen = filed[std::min(flight_plan.origin, flight_plan.destination)]
                      [std::max(flight_plan.origin, flight_plan.destination)];
    if (seen)
        report_filed_twice();
    seen = true;
}

// Files the blocks from here on, first skipping to the next block after an
// error; true when an error ended a block and lint goes on after it. Apart
// from the loop: a try in a loop is more than some WebAssembly tools read.
[[gnu::noinline]] bool read_on(const FilingHooks& hooks, bool after_error)
{
    bool skipping = after_error;
    bool go_on = false;
    try {
        if (!after_error || skip_to_next_block()) {
            skipping = false;
            file_blocks(hooks);
        }
    } catch (const RunEnded&) {
        go_on = !reading_failed && !skipping;
    }
    return go_on;
}

void read_blocks()
{
    std::memset(filed, 0, sizeof filed);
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
    chain_fix_lines = chains;
    forget_chain_repairs();
    std::vector<Finding> findings;
    findings.reserve(256);
    kept = &findings;
    kept_count = 0;
    reading_failed = false;
    emit_finding = emit;
    emit_context = context;
    FindingSink saved_sink = finding_sink;
    finding_sink = {keep, true, with_fixes, next_slot};
    read_blocks();
    pass_on_block();
    finding_sink = saved_sink;
    kept = nullptr;
}

std::vector<Finding> lint_plan_text(const std::string& bytes, ChainFixLines chains)
{
    std::vector<Finding> findings;
    start_plan_from_bytes(bytes);
    lint_started_plan([](const Finding& finding, void* all) { static_cast<std::vector<Finding>*>(all)->push_back(finding); },
                      &findings, true, chains);
    return findings;
}
