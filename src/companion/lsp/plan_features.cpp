/*
 * Turns a plan's text and outline, plus a place in it, into plain records for an editor.
 * Completion and hover first work out what kind of line the cursor is on, then look names up in
 * the global node database and route store; the flags in DatabaseView say which of the two may be
 * used. Symbols are read straight from the text, folds from the outline's blocks, and code actions
 * from lint findings. Nothing is kept between calls, so the outline and findings passed in must
 * belong to the same text.
 */
#include "companion/lsp/plan_features.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "companion/check/plan_format.h"
#include "companion/check/plan_lint.h"
#include "companion/map_bearing.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "plan/tokens.h"
#include "plan/vor_range.h"
#include "report/clearance_report.h"

namespace {

const char* const line_keywords[] = {"ROUTE", "REPORT", "DIRECT", "AIRWAY"};

// Fixed notation with `places` digits after the point, so 12.34 with one place gives "12.3".
// Output longer than the buffer is cut off by snprintf, not written past its end.
std::string decimal(double value, int places)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, value);
    return text;
}

// The node of a node line, or -1.
int line_node(const std::string& text, const OutlineLine& line)
{
    // The words test must come before words[0] is read. A name of more than five characters is
    // turned down here and never reaches find_node.
    if (line.kind != LineKind::node || line.words.empty() || !node_database.count)
        return -1;
    std::string name = word_text(text, line, line.words[0]);
    return name.size() > 5 ? -1 : find_node(name.c_str());
}

// The known node nearest before (step -1) or after (step 1) `line` in its block, or -1.
int neighbour_node(const std::string& text, const PlanOutline& outline, std::size_t line, int step)
{
    // `line` must be a valid index into the outline. A line outside a block, or in a REPORT block,
    // has no neighbours.
    int block = outline.lines[line].block;
    if (block < 0 || outline.blocks[static_cast<std::size_t>(block)].report)
        return -1;
    for (long i = static_cast<long>(line) + step; i >= 0 && i < static_cast<long>(outline.lines.size()); i += step) {
        const OutlineLine& other = outline.lines[static_cast<std::size_t>(i)];
        if (other.block != block || other.kind == LineKind::route)
            return -1;
        // Lines without a known node are passed over, not treated as the end: with a known node, a
        // misspelt one and another known one, the first and third are neighbours.
        int node = line_node(text, other);
        if (node > 0)
            return node;
    }
    return -1;
}

// Whether `line` lies in a leg of a ROUTE block, where node lines go.
bool in_leg(const PlanOutline& outline, std::size_t line)
{
    // The search starts above `line`, so a leg header is not in its own leg. The nearest header
    // decides: a DIRECT or AIRWAY line counts only if the outline put it in a block, and a ROUTE
    // or REPORT line met first means no leg has begun.
    for (long i = static_cast<long>(line) - 1; i >= 0; --i) {
        const OutlineLine& other = outline.lines[static_cast<std::size_t>(i)];
        if (other.kind == LineKind::direct || other.kind == LineKind::airway)
            return other.block >= 0;
        if (other.kind == LineKind::route || other.kind == LineKind::report)
            return false;
    }
    return false;
}

// "in range" or kesp's "appx N nm", with the distance.
std::string verdict(int from, int to)
{
    // `from` and `to` must be valid node indexes. The amount is filled in by out_of_range and
    // shown only when that returns true.
    unsigned amount = 0;
    bool out = out_of_range(node_at(from), node_at(to), &amount);
    return decimal(node_distance(node_at(from), node_at(to)), 1) + " nm from " + node_at(from).name + ", " +
           (out ? "appx " + std::to_string(amount) + " nm out of range" : std::string("in range"));
}

// A missing frequency table, or one shorter than the node index, reads the same as an empty entry:
// "no frequency". A range of 0 marks a fix; a station with frequency "113.2" and range 130 gives
// "113.2 MHz, range 130 nm".
std::string node_summary(int node, const DatabaseView& database)
{
    const NodeRecord& record = node_at(node);
    std::string frequency = database.frequency != nullptr && static_cast<std::size_t>(node) < database.frequency->size()
                                ? (*database.frequency)[static_cast<std::size_t>(node)]
                                : "";
    std::string text = frequency.empty() ? std::string("no frequency") : frequency + " MHz";
    text += record.range_nm == 0 ? ", fix" : ", range " + std::to_string(record.range_nm) + " nm";
    return text;
}

// Adds up the nodes of each leg in the stored record, or returns -1 when stored_record gives none.
int stored_node_count(int a, int b)
{
    long length = 0;
    const unsigned char* record = stored_record(a, b, &length);
    if (record == nullptr)
        return -1;
    // stored_record() has walked it: every leg lies within the data.
    int nodes = 0;
    RecordWalk walk = start_record_walk(record);
    StoredLeg leg;
    while (next_stored_leg(walk, &leg))
        nodes += leg.node_count;
    return nodes;
}

// Both indexes must be valid and not negative, because they go straight into the table.
bool is_stored(int a, int b)
{
    return a != b && route_store.kind[a][b] == EntryKind::route;
}

// `other` is the airport already written on the line, or negative when there is none. It is left
// out of the list, and the details name stored routes only when it is known and ROUTES.BIN is
// loaded.
void add_airports(std::vector<CompletionEntry>* entries, int other, const DatabaseView& database)
{
    for (int k = 0; k < primary_airport_count; ++k) {
        if (k == other)
            continue;
        std::string detail = "primary airport";
        // The pair is looked up from `other` to k, because `other` is the origin when
        // plan_completion is filling in the destination.
        if (other >= 0 && database.routes)
            detail = is_stored(other, k) ? std::string("route stored for ") + PrimaryAirportTable[other] + "-" +
                                               PrimaryAirportTable[k]
                                         : "no route stored";
        // Two digits with a leading zero keep the table's order when keys are compared as text:
        // "02" sorts before "10", where "2" would not.
        char sort[8];
        std::snprintf(sort, sizeof sort, "%02d", k);
        entries->push_back({PrimaryAirportTable[k], detail, sort, CompletionKind::airport});
    }
}

// The node the ROUTE block of `line` heads for: the one named like its
// destination airport, else its last known node off `line`; -1 for none.
int destination_node(const std::string& text, const PlanOutline& outline, std::size_t line)
{
    int index = outline.lines[line].block;
    if (index < 0 || outline.blocks[static_cast<std::size_t>(index)].report)
        return -1;
    const OutlineBlock& block = outline.blocks[static_cast<std::size_t>(index)];
    const OutlineLine& route = outline.lines[static_cast<std::size_t>(block.line)];
    // The third word is the destination. An unfinished ROUTE line with fewer words goes on to the
    // search through the block's nodes.
    if (route.words.size() >= 3) {
        std::string id = word_text(text, route, route.words[2]);
        int airport = id.size() > 3 ? -1 : find_primary(id.c_str());
        int node = airport < 0 ? -1 : find_node(PrimaryAirportTable[airport]);
        if (node > 0)
            return node;
    }
    // Searches from the end of the block upwards. `line` itself is skipped because its word is the
    // one being completed, and a half-typed name that happens to match must not become the goal.
    for (int i = block.last_line; i > block.line; --i) {
        int node = static_cast<std::size_t>(i) == line ? -1 : line_node(text, outline.lines[static_cast<std::size_t>(i)]);
        if (node > 0)
            return node;
    }
    return -1;
}

// The node names for a node line: without the previous node itself; those in
// range of it first, the ones that bring the route nearest its destination
// first (else the nearest), then those out of range, nearest first.
void add_nodes(std::vector<CompletionEntry>* entries, const std::string& text, const PlanOutline& outline,
               std::size_t line, const DatabaseView& database)
{
    // Without a previous node there is nothing to measure from, so no destination is sought; every
    // distance is then 0 and no node counts as out of range.
    int previous = neighbour_node(text, outline, line, -1);
    int destination = previous > 0 ? destination_node(text, outline, line) : -1;
    struct Ranked {
        bool out;
        double left;  // nm to the destination, in range; 0 without one, or out of range
        double distance;
        int node;
    };
    std::vector<Ranked> ranked;
    for (int k = 1; k <= node_database.count; ++k) {
        // When two records share a name, only the one find_node returns is offered, since writing
        // the name in the plan leads to that one.
        if (find_node(node_at(k).name) != k || k == previous)
            continue;  // a name kesp never finds, or the node the route is at
        unsigned amount = 0;
        bool out = previous > 0 && out_of_range(node_at(previous), node_at(k), &amount);
        double distance = previous > 0 ? node_distance(node_at(previous), node_at(k)) : 0.0;
        double left = !out && destination > 0 ? node_distance(node_at(k), node_at(destination)) : 0.0;
        ranked.push_back({out, left, distance, k});
    }
    // In range comes first, then less distance left, then nearer to the previous node. With A in
    // range with 120 nm left, B in range with 90 left and C out of range, the order is B, A, C.
    // Complete ties keep database order because the sort is stable.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.out != b.out)
            return !a.out;
        return a.left != b.left ? a.left < b.left : a.distance < b.distance;
    });
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        int node = ranked[i].node;
        std::string detail = node_summary(node, database);
        if (previous > 0)
            detail += ", " + verdict(previous, node);
        if (destination > 0)
            detail += ", " + decimal(node_distance(node_at(node), node_at(destination)), 1) + " nm to " +
                      node_at(destination).name;
        // The rank goes into the key because the editor sorts by text. The third node, if in
        // range, gets "a00002"; nodes out of range start with "b", and plan_completion gives its
        // keywords "c", which puts them last.
        char sort[32];
        std::snprintf(sort, sizeof sort, "%c%05zu", ranked[i].out ? 'b' : 'a', i);
        entries->push_back({node_at(node).name, detail, sort, CompletionKind::node});
    }
}

} // namespace

// Chooses what to offer by how many words stand before the cursor: airports for the two places
// after ROUTE or REPORT, otherwise nodes and keywords for the first word of a line. Comments and
// later words get nothing.
std::vector<CompletionEntry> plan_completion(const std::string& text, const PlanOutline& outline, std::size_t line,
                                             std::uint32_t column, const DatabaseView& database)
{
    std::vector<CompletionEntry> entries;
    if (line >= outline.lines.size())
        return entries;
    const OutlineLine& here = outline.lines[line];
    // The words wholly before the cursor: the one it is in is being typed.
    std::size_t before = 0;
    // The comparison is strict, so a word that ends right at the cursor is still being typed: a
    // word with end 5 is before a cursor at column 6 but not at column 5.
    while (before < here.words.size() && here.words[before].end < column)
        ++before;
    if (here.kind == LineKind::comment)
        return entries;
    bool keyword_line = here.kind == LineKind::route || here.kind == LineKind::report;
    if (keyword_line && before >= 1 && before <= 2) {
        int other = -1;
        // Only the second airport has a partner. The origin is looked up so that it can be left
        // out and its stored routes named.
        if (before == 2) {
            std::string origin = word_text(text, here, here.words[1]);
            other = find_primary(origin.c_str());
        }
        add_airports(&entries, other, database);
        return entries;
    }
    if (before > 0)
        return entries;
    // Keywords are offered inside a leg too, because the next line may be another node or the
    // start of a new leg or block.
    bool leg = in_leg(outline, line);
    if (leg && database.nodes)
        add_nodes(&entries, text, outline, line, database);
    for (const char* keyword : line_keywords)
        entries.push_back({keyword, "plan keyword", std::string("c") + keyword, CompletionKind::keyword});
    return entries;
}

// *word is set as soon as a word is found under the cursor, even if the result is then "". It is
// left untouched when the line or word does not exist.
std::string plan_hover(const std::string& text, const PlanOutline& outline, std::size_t line, std::uint32_t column,
                       const DatabaseView& database, Word* word)
{
    if (line >= outline.lines.size())
        return "";
    const OutlineLine& here = outline.lines[line];
    int at = word_at(here, column);
    if (at < 0)
        return "";
    *word = here.words[static_cast<std::size_t>(at)];
    std::string written = word_text(text, here, *word);
    if (here.kind == LineKind::node && at == 0 && database.nodes) {
        int node = line_node(text, here);
        if (node < 0)
            return "**" + written + "**: not in NODES.BIN";
        const NodeRecord& record = node_at(node);
        std::string hover = "**" + written + "**, node " + std::to_string(node) + ": " +
                            (record.range_nm == 0 ? std::string("fix") : std::string("station")) + ", " +
                            node_summary(node, database) + ", map " + std::to_string(record.coord_a) + ", " +
                            std::to_string(record.coord_b);
        // Both verdicts are asked in plan order, previous to this node and this node to next, so
        // each describes a stretch as the route runs.
        int previous = neighbour_node(text, outline, line, -1);
        int next = neighbour_node(text, outline, line, 1);
        if (previous > 0)
            hover += "\n\nprevious: " + verdict(previous, node);
        if (next > 0)
            hover += "\n\nnext, " + std::string(node_at(next).name) + ": " + verdict(node, next);
        return hover;
    }
    // The length and digit tests come before std::stoi, which would throw on a word that does not
    // start as a number or on one too large for an int.
    if (here.kind == LineKind::node && at == 1) {
        if (written.size() > 3 || written.find_first_not_of("0123456789") != std::string::npos)
            return "";
        int value = std::stoi(written);
        if (value > 359)
            return "";
        // Integer division drops the odd degree: "045" is read as 45, and 45 / 2 * 2 gives 44.
        std::string hover = "radial " + written + ": stored as " + std::to_string(value / 2 * 2);
        int node = line_node(text, here);
        int next = neighbour_node(text, outline, line, 1);
        if (node > 0 && next > 0)
            hover += "\n\nmap bearing to " + std::string(node_at(next).name) + ": " +
                     std::to_string(map_bearing(node_at(node), node_at(next), false));
        return hover;
    }
    // The pair needs both airports, so at least three words must be present before words[2] is
    // read. Pointing at either airport gives the same answer; pointing at the keyword gives none.
    if ((here.kind == LineKind::route || here.kind == LineKind::report) && at >= 1 && here.words.size() >= 3 &&
        database.routes) {
        std::string first = word_text(text, here, here.words[1]);
        std::string second = word_text(text, here, here.words[2]);
        int a = find_primary(first.c_str());
        int b = find_primary(second.c_str());
        if (a < 0 || b < 0 || a == b)
            return "";
        std::string pair = first + "-" + second;
        // Tested before stored_record is called, so that a null record below can be reported as
        // damage and not as a missing route.
        if (route_store.kind[a][b] == EntryKind::no_route)
            return pair + ": no route stored";
        long length = 0;
        const unsigned char* record = stored_record(a, b, &length);
        if (record == nullptr)
            return pair + ": the stored route is damaged";
        if (here.kind == LineKind::route)
            return pair + ": a route is stored, " + std::to_string(stored_node_count(a, b)) + " nodes";
        std::size_t size = 0;
        const char* report = format_report(record, a, b, &size);
        return "```\n" + std::string(report, size) + "```";
    }
    return "";
}

// A block's end is known only when the next header or the end of the text is reached, so `symbol`
// collects the current block and is handed over then. The reference given to `take` is to a local
// that is reused; a receiver that keeps the symbol must copy it.
void walk_plan_symbols(const std::string& text, void (*take)(void* context, const PlanSymbol& symbol), void* context)
{
    // The blocks as outline_plan makes them: a REPORT block takes no legs,
    // and a leg outside a ROUTE block is no symbol.
    PlanSymbol symbol{"", SymbolKind::route, 0, 0, {}};
    bool open = false;
    bool in_route = false;
    std::size_t at = 0;
    for (std::size_t index = 0;; ++index) {
        OutlineLine line = outline_line(text, at);
        if (line.kind == LineKind::route || line.kind == LineKind::report) {
            if (open)
                take(context, symbol);
            bool report = line.kind == LineKind::report;
            std::string name = report ? "REPORT" : "ROUTE";
            // The first airport follows a space and the second a hyphen, as in "ROUTE ABC-XYZ". A
            // line still being typed gives just "ROUTE ABC" or "ROUTE".
            for (std::size_t i = 1; i < line.words.size() && i < 3; ++i)
                name += (i == 1 ? " " : "-") + word_text(text, line, line.words[i]);
            symbol = PlanSymbol{name, report ? SymbolKind::report : SymbolKind::route, index, index, {}};
            open = true;
            in_route = !report;
        } else if ((line.kind == LineKind::direct || line.kind == LineKind::airway) && in_route) {
            std::string leg_name = line.kind == LineKind::direct ? "DIRECT" : "AIRWAY";
            if (line.kind == LineKind::airway && line.words.size() > 1)
                leg_name += " " + word_text(text, line, line.words[1]);
            symbol.children.push_back({leg_name, SymbolKind::leg, index, index, {}});
            // Only leg and node lines move the end of the block, so comments or blank lines after
            // the last node stay outside the symbol.
            symbol.last_line = index;
        } else if (line.kind == LineKind::node && in_route) {
            if (!symbol.children.empty())
                symbol.children.back().last_line = index;
            symbol.last_line = index;
        }
        // A line without an ending is the last one. The test comes after the line is handled, so a
        // final line with no newline still counts.
        if (line.ending.empty())
            break;
        at = line.start + line.length + line.ending.size();
    }
    if (open)
        take(context, symbol);
}

std::vector<std::pair<std::size_t, std::size_t>> plan_folds(const PlanOutline& outline)
{
    std::vector<std::pair<std::size_t, std::size_t>> folds;
    for (const OutlineBlock& block : outline.blocks)
        if (block.last_line > block.line)
            folds.push_back({static_cast<std::size_t>(block.line), static_cast<std::size_t>(block.last_line)});
    return folds;
}

namespace {

std::size_t finding_line(const Finding& finding)
{
    return finding.span.line == 0 ? 0 : static_cast<std::size_t>(finding.span.line - 1);
}

} // namespace

bool wants_chain_fixes(const std::vector<Finding>& findings, std::size_t first_line, std::size_t last_line)
{
    for (const Finding& finding : findings) {
        std::size_t line = finding_line(finding);
        if (line >= first_line && line <= last_line && finding.kind == FindingKind::out_of_vor_range)
            return true;
    }
    return false;
}

std::vector<CodeAction> plan_code_actions(const std::string& text, const std::vector<Finding>& findings,
                                          std::size_t first_line, std::size_t last_line)
{
    // `from` points at the caller's findings or at the new lint's, which replace them entirely.
    // `with_chains` is declared outside the `if` because it has to outlive the loop that reads it.
    const std::vector<Finding>* from = &findings;
    std::vector<Finding> with_chains;
    if (wants_chain_fixes(findings, first_line, last_line)) {
        with_chains = lint_plan_text(text, {first_line + 1, last_line + 1});
        from = &with_chains;
    }
    std::vector<CodeAction> actions;
    for (const Finding& finding : *from) {
        std::size_t line = finding_line(finding);
        if (line < first_line || line > last_line || finding.fixes.empty())
            continue;
        // Each action carries this copy. Clearing its fixes keeps an action from dragging along
        // the alternatives to itself.
        Finding fixed = finding;
        fixed.fixes.clear();
        bool first = true;
        for (const Fix& fix : finding.fixes) {
            bool safe = fix.applicability == Applicability::safe;
            // Being preferred takes both conditions: if the first fix is not safe and the second
            // is, neither is preferred.
            CodeAction action{fix.title, "quickfix", safe, first && safe, fixed, {}};
            for (const TextEdit& edit : fix.edits) {
                std::size_t at = edit.span.line == 0 ? 0 : static_cast<std::size_t>(edit.span.line - 1);
                std::size_t end = edit.end_line == 0 ? at : static_cast<std::size_t>(edit.end_line - 1);
                action.edits.push_back({at, edit.span.first_column, end, edit.span.end_column, edit.replacement});
            }
            actions.push_back(std::move(action));
            first = false;
        }
    }
    return actions;
}

std::vector<LineEdit> plan_formatting(const std::string& text)
{
    std::string formatted = format_plan(text);
    if (formatted == text)
        return {};
    // The number of newlines is also the index of the last line, counted from 0. For "ab\ncd" that
    // is 1, the last line starts at byte 3, and the edit ends at column 5 - 3 = 2. Text ending in
    // a newline ends at column 0 of the empty line after it.
    std::size_t last_line = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    std::size_t last_start = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    return {{0, 0, last_line, static_cast<std::uint32_t>(text.size() - last_start), std::move(formatted)}};
}
