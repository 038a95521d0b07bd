// The likely causes lint names beside kesp's errors: the closest names, a
// misspelt keyword, a missing ROUTE or leg line.
#include "companion/check/plan_lint_state.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "companion/cli/edit_distance.h"
#include "database/flight_plan.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "plan/plan_reader.h"
#include "plan/tokens.h"
#include "plan/vor_range.h"
#include "diagnostics/finding.h"

namespace {

// The candidates at edit distance 2 or less from `word`, at most 3: by
// `rank` (lower first) where it is given, then nearest first, then by name.
// The rank is asked only of those near enough.
template <typename Rank>
std::vector<std::string> closest_words(const std::string& word, const std::vector<std::string>& candidates, Rank rank)
{
    struct Near {
        int rank;
        int distance;
        const std::string* name;
    };
    std::vector<Near> near;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        int distance = edit_distance(word, candidates[k]);
        if (distance <= 2 && candidates[k] != word)
            near.push_back({rank(k), distance, &candidates[k]});
    }
    std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
        return a.rank != b.rank           ? a.rank < b.rank
               : a.distance != b.distance ? a.distance < b.distance
                                          : *a.name < *b.name;
    });
    std::vector<std::string> words;
    for (const Near& n : near)
        if (words.size() < 3 && (words.empty() || words.back() != *n.name))
            words.push_back(*n.name);
    return words;
}

// "closest names in NODES.BIN: A, B" as the finding's help, each a fix (never a safe one).
void suggest_words(Finding& finding, const std::vector<std::string>& words, const char* what)
{
    if (words.empty())
        return;
    std::string list;
    // Made even where fixes are not wanted: an error's fixes cost little beside
    // the search for them, and the text's summary counts what --unsafe-fixes applies.
    for (const std::string& word : words) {
        finding.fixes.push_back({"replace with " + word, Applicability::needs_look, {{finding.span, word}}});
        list += (list.empty() ? "" : ", ") + word;
    }
    finding.notes.push_back({{}, std::string(what) + list});
}

// The node named like the block's airport (its origin or destination), or -1.
int airport_node(int airport, const char* as_read)
{
    if (airport < 0 || std::strcmp(as_read, PrimaryAirportTable[airport]) != 0)
        return -1;
    return find_node(PrimaryAirportTable[airport]);
}

// What the plan says about the place of the unknown node at `position`:
// the node before it and the one after it, and at the route's ends its
// airport, whose place is the node named like it. -1 where there is none.
struct Neighbours {
    int before;
    int after;
    const char* airports[2];  // the route's airports it stands beside, or nullptr
};

Neighbours neighbours_at(int position, bool legs_read)
{
    Neighbours near{-1, -1, {nullptr, nullptr}};
    if (position > 0) {
        near.before = flight_plan.nodes[position - 1].node_index;
    } else {
        near.before = airport_node(flight_plan.origin, flight_plan.origin_id);
        if (near.before > 0)
            near.airports[0] = PrimaryAirportTable[flight_plan.origin];
    }
    // The last node is known to be last only once the block's legs are read.
    if (position < flight_plan.node_count) {
        near.after = flight_plan.nodes[position].node_index;
    } else if (legs_read) {
        near.after = airport_node(flight_plan.destination, flight_plan.destination_id);
        if (near.after > 0)
            near.airports[1] = PrimaryAirportTable[flight_plan.destination];
    }
    return near;
}

// The names of NODES.BIN for the unknown node, those the plan's place for it
// says most of first: named like the airport beside it at an end of the
// route, then in range of its neighbours on both sides, then of one.
void suggest_node_names(Finding& finding, const Neighbours& near)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(node_database.count));
    for (int k = 1; k <= node_database.count; ++k)
        names.push_back(node_database.nodes[k].name);
    auto out_of_range_of = [](int neighbour, int node) {
        unsigned amount = 0;
        return neighbour <= 0 || out_of_range(node_database.nodes[neighbour], node_database.nodes[node], &amount);
    };
    suggest_words(finding,
                  closest_words(finding.token, names,
                                [&](std::size_t k) {
                                    int node = static_cast<int>(k) + 1;
                                    bool airport = ((near.airports[0] != nullptr && names[k] == near.airports[0]) ||
                                                    (near.airports[1] != nullptr && names[k] == near.airports[1])) &&
                                                   edit_distance(finding.token, names[k]) == 1;
                                    return (airport ? 0 : 4) + (out_of_range_of(near.before, node) ? 1 : 0) +
                                           (out_of_range_of(near.after, node) ? 1 : 0);
                                }),
                  "closest names in NODES.BIN: ");
}

void suggest_primary_airports(Finding& finding)
{
    static std::vector<std::string> airports(PrimaryAirportTable, PrimaryAirportTable + primary_airport_count);
    suggest_words(finding, closest_words(finding.token, airports, [](std::size_t) { return 0; }),
                  "closest primary airports: ");
}

// The likely cause as the finding's message, kesp's words after it:
// "a ROUTE line is missing above this leg (kesp: node DIRECT not found in
// database)". An editor shows the message, and seldom the notes. Kesp's
// line, where it is another, is the printer's to add, as for kesp's own.
void make_cause_the_message(Finding& finding, const std::string& cause)
{
    if (finding.kesp_words_at != 0)
        return;
    std::string kesp_words = std::move(finding.message);
    finding.message = cause + " (kesp: ";
    finding.kesp_words_at = static_cast<std::uint32_t>(finding.message.size());
    finding.message += kesp_words + ")";
}

// The line end of the plan, for a line a fix inserts.
const char* plan_line_end()
{
    return plan_reader.text.dropped_carriage_return ? "\r\n" : "\n";
}

// A word of `keywords` misspelt at the start of the line kesp read last: a
// note at the word, with the keyword as a fix. Whether one was found.
bool suggest_keyword(Finding& finding, const std::vector<std::string>& keywords)
{
    PlanSpan span{};
    std::string word = first_word(&span);
    std::vector<std::string> close = closest_words(word, keywords, [](std::size_t) { return 0; });
    if (word.size() < 3 || close.empty() || span.line == 0)
        return false;
    make_cause_the_message(finding, word + " may be a misspelt " + close[0]);
    finding.notes.push_back({span, "replace " + word + " with " + close[0]});
    finding.fixes.push_back({"replace " + word + " with " + close[0], Applicability::needs_look, {{span, close[0]}}});
    return true;
}

} // namespace

bool is_code(const Finding& finding, FindingKind kind)
{
    return finding.kind == kind;
}

// The closest names of the block's unknown nodes, from the nodes read so far.
void settle_unknown_nodes(bool legs_read)
{
    for (const UnknownNode& unknown : plan_lint.unknown_nodes)
        suggest_node_names((*plan_lint.kept)[unknown.finding], neighbours_at(unknown.position, legs_read));
    plan_lint.unknown_nodes.clear();
}

// A leg keyword where a ROUTE line was wanted, or read as a node: the ROUTE
// line for the user to complete, inserted above it.
void suggest_route_line(Finding& finding)
{
    make_cause_the_message(finding, "a ROUTE line is missing above this leg");
    finding.notes.push_back({{}, "insert a ROUTE line above this leg: ROUTE ?\?\?-?\?\? with the route's airports"});
    if (finding_sink.wants_fixes)
        finding.fixes.push_back({"insert a ROUTE line above this leg to complete", Applicability::to_complete,
                                 {{{finding.span.line, 0, 0}, std::string("ROUTE ?\?\?-?\?\?") + plan_line_end()}}});
}

// The first word of the line kesp read last (given back or not), and its place.
std::string first_word(PlanSpan* span)
{
    const char* start = skip_separators(plan_reader.line);
    const char* end = end_of_token(start);
    *span = plan_span(start, end);
    return std::string(start, end);
}

// Where kesp's message points away from the mistake, or a repair is near,
// lint says so beside it.
void name_likely_cause(Finding& finding)
{
    static const std::vector<std::string> leg_keywords = {"DIRECT", "AIRWAY"};
    static const std::vector<std::string> block_keywords = {"ROUTE", "REPORT"};
    plan_lint.misspelt_leg_follows = false;
    plan_lint.legs_without_route = false;
    if (is_code(finding, FindingKind::unknown_node)) {
        // DIRECT after node lines starts a leg kesp does not see; after a
        // leg line with none, that leg is missing its nodes instead.
        if (finding.token != "DIRECT")
            plan_lint.unknown_nodes.push_back({plan_lint.kept_count, flight_plan.node_count});
        else if (flight_plan.leg_count > 0 && flight_plan.legs[flight_plan.leg_count - 1].node_count > 0)
            plan_lint.route_line_candidates.push_back(plan_lint.kept_count);
    } else if (is_code(finding, FindingKind::origin_not_primary) || is_code(finding, FindingKind::destination_not_primary) ||
               is_code(finding, FindingKind::unknown_airport)) {
        suggest_primary_airports(finding);
    } else if (is_code(finding, FindingKind::invalid_radial) || is_code(finding, FindingKind::radial_out_of_range)) {
        finding.notes.push_back({{}, "a radial is a whole number from 0 to 359"});
    } else if (is_code(finding, FindingKind::no_legs) && plan_reader.pushed_back) {
        // The line after the ROUTE line, which kesp did not take for a leg.
        plan_lint.misspelt_leg_follows = suggest_keyword(finding, leg_keywords);
        if (!plan_lint.misspelt_leg_follows) {
            PlanSpan span{};
            std::string word = first_word(&span);
            if (span.line != 0 && find_node_in_word(word.data(), word.size()) >= 0) {
                make_cause_the_message(finding, "a DIRECT or AIRWAY line may be missing above this node line");
                finding.notes.push_back({span, "insert a DIRECT or AIRWAY line above this node line"});
            }
        }
    } else if (is_code(finding, FindingKind::expected_route_or_report)) {
        PlanSpan span{};
        std::string word = first_word(&span);
        if (match_keyword("DIRECT", word.c_str()) != nullptr || match_keyword("AIRWAY", word.c_str()) != nullptr) {
            suggest_route_line(finding);
            plan_lint.legs_without_route = true;
        }
        else
            suggest_keyword(finding, block_keywords);
    }
}
