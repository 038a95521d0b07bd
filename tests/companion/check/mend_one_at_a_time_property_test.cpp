// Every problem in the first pass: a user who mends lint's findings one at a
// time, linting after each mend, meets no finding the first lint did not
// show. Over plans of three routes that stay in radio range (the chains
// kesp-db suggest gives), with a misspelt node, a radial of 400, stray words
// after a radial, an inner node dropped (a stretch that may be out of range)
// and, in half of them, a ROUTE line missing. The one thing lint cannot show
// before its mend is a stretch to or from the node whose name is misspelt.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "companion/check/plan_lint.h"
#include "companion/store/sample_database.h"
#include "companion/suggest/station_chain.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "support/memory_platform.h"
#include "support/random_plan.h"
#include "support/route_in_range.h"

namespace {

constexpr int plans_checked = plans_to_check(200, 20);

int below(std::mt19937& random, int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
}

// A line of the plan, known by its id whatever is inserted above it.
struct PlanLine {
    int id;
    std::string text;
    bool node;  // a node line
};

// A mistake and its mend: the line with the mistake (or, for a ROUTE line
// left out, the line it goes above) and the line as it was meant.
struct Mend {
    int id;
    std::string meant;
    bool insert;
};

struct MadePlan {
    std::vector<PlanLine> lines;
    std::vector<Mend> mends;
    int misspelt_id;
};

std::string text_of(const std::vector<PlanLine>& lines)
{
    std::string text;
    for (const PlanLine& line : lines)
        text += line.text + "\n";
    return text;
}

// Three routes of distinct pairs, with the mistakes made in them; false when none could be made.
bool make_plan(std::mt19937& random, MadePlan* made)
{
    std::vector<std::vector<int>> routes;
    std::vector<std::pair<int, int>> pairs;
    for (int tries = 0; routes.size() < 3 && tries < 200; ++tries) {
        int origin = below(random, primary_airport_count);
        int destination = below(random, primary_airport_count);
        auto pair = std::make_pair(std::min(origin, destination), std::max(origin, destination));
        if (origin == destination || std::find(pairs.begin(), pairs.end(), pair) != pairs.end())
            continue;
        std::vector<int> nodes = route_in_range(origin, destination, 3);
        if (nodes.empty())
            continue;
        pairs.push_back(pair);
        routes.push_back(nodes);
        made->lines.push_back({0, std::string("ROUTE ") + PrimaryAirportTable[origin] + "-" +
                                      PrimaryAirportTable[destination], false});
    }
    if (routes.size() < 3)
        return false;
    std::vector<PlanLine> route_lines = made->lines;
    made->lines.clear();
    int next_id = 1;
    int dropped_route = below(random, 3);
    std::vector<int> route_line_ids;
    for (int r = 0; r < 3; ++r) {
        route_line_ids.push_back(next_id);
        made->lines.push_back({next_id++, route_lines[static_cast<std::size_t>(r)].text, false});
        made->lines.push_back({next_id++, "  DIRECT", false});
        const std::vector<int>& nodes = routes[static_cast<std::size_t>(r)];
        std::size_t dropped = r == dropped_route ? 1 + static_cast<std::size_t>(below(random, static_cast<int>(nodes.size()) - 2))
                                                 : nodes.size();
        for (std::size_t k = 0; k < nodes.size(); ++k)
            if (k != dropped)
                made->lines.push_back({next_id++, std::string("    ") + node_at(nodes[k]).name + " 10", true});
    }
    // Three node lines, one for each mistake.
    std::vector<std::size_t> node_lines;
    for (std::size_t k = 0; k < made->lines.size(); ++k)
        if (made->lines[k].node)
            node_lines.push_back(k);
    std::shuffle(node_lines.begin(), node_lines.end(), random);
    PlanLine& slipped = made->lines[node_lines[0]];
    std::string name = slipped.text.substr(4, slipped.text.size() - 7);
    std::string typed = misspelt(random, name, static_cast<Slip>(below(random, slip_kinds)));
    if (typed.empty() || find_node(typed.c_str()) >= 0)
        return false;
    made->mends.push_back({slipped.id, slipped.text, false});
    made->misspelt_id = slipped.id;
    slipped.text = "    " + typed + " 10";
    PlanLine& radial = made->lines[node_lines[1]];
    made->mends.push_back({radial.id, radial.text, false});
    radial.text = radial.text.substr(0, radial.text.size() - 2) + "400";
    PlanLine& stray = made->lines[node_lines[2]];
    made->mends.push_back({stray.id, stray.text, false});
    stray.text += " NOW";
    // In half of the plans, one ROUTE line is left out.
    if (below(random, 2) == 0) {
        int left_out = route_line_ids[static_cast<std::size_t>(below(random, 3))];
        auto at = std::find_if(made->lines.begin(), made->lines.end(), [&](const PlanLine& l) { return l.id == left_out; });
        made->mends.push_back({(at + 1)->id, at->text, true});
        made->lines.erase(at);
    }
    std::shuffle(made->mends.begin(), made->mends.end(), random);
    return true;
}

// What a finding is, wherever lines were inserted above it.
struct Seen {
    std::string code;
    int line_id;
    std::string token;
    bool operator==(const Seen& other) const
    {
        return code == other.code && line_id == other.line_id && token == other.token;
    }
};

std::vector<Seen> seen_in(const std::vector<PlanLine>& lines)
{
    std::vector<Seen> seen;
    for (const Finding& finding : lint_plan_text(text_of(lines), no_chain_fix))
        if (finding.span.line >= 1 && finding.span.line <= lines.size())
            seen.push_back({finding_code(finding.kind), lines[finding.span.line - 1].id, finding.token});
    return seen;
}

// The id of the node line before the line with id `id`, or 0.
int node_line_before(const std::vector<PlanLine>& lines, int id)
{
    int before = 0;
    for (const PlanLine& line : lines) {
        if (line.id == id)
            return before;
        if (line.node)
            before = line.id;
    }
    return 0;
}

struct Count {
    int plans = 0;
    int surprised = 0;  // plans where a mend uncovered a finding the first pass did not show
    std::vector<std::string> examples;
};

Count count_on(const SampleDatabase& database, std::uint32_t seed)
{
    Count count;
    if (!load_in_memory(database.nodes, database.routes)) {
        ADD_FAILURE() << memory_err;
        return count;
    }
    std::mt19937 random(seed);
    while (count.plans < plans_checked) {
        MadePlan made;
        if (!make_plan(random, &made))
            continue;
        ++count.plans;
        std::vector<Seen> first = seen_in(made.lines);
        std::vector<int> touched;
        std::string surprise;
        for (const Mend& mend : made.mends) {
            auto at = std::find_if(made.lines.begin(), made.lines.end(), [&](const PlanLine& l) { return l.id == mend.id; });
            if (mend.insert) {
                made.lines.insert(at, {-mend.id, mend.meant, false});
                touched.push_back(-mend.id);
            } else {
                at->text = mend.meant;
                touched.push_back(mend.id);
            }
            for (const Seen& now : seen_in(made.lines)) {
                bool untouched = std::find(touched.begin(), touched.end(), now.line_id) == touched.end();
                // A stretch to or from the misspelt node: its place is known only once it is mended.
                bool to_unknown = now.code == "out-of-vor-range" &&
                                  (now.line_id == made.misspelt_id ||
                                   node_line_before(made.lines, now.line_id) == made.misspelt_id);
                if (untouched && !to_unknown && std::find(first.begin(), first.end(), now) == first.end() &&
                    surprise.empty())
                    surprise = now.code + " at " + now.token + " after mending to \"" + mend.meant + "\" in\n" +
                               text_of(made.lines);
            }
        }
        if (!surprise.empty()) {
            ++count.surprised;
            if (count.examples.size() < 3)
                count.examples.push_back(surprise);
        }
    }
    return count;
}

void expect_nothing_new(const char* what, const Count& count)
{
    std::cout << "mend one at a time on " << what << ": a new finding after a mend in " << count.surprised << " of "
              << count.plans << " plans\n";
    std::string examples;
    for (const std::string& example : count.examples)
        examples += "\n" + example;
    EXPECT_EQ(count.surprised, 0) << what << examples;
}

TEST(MendOneAtATimeProperty, TheFirstPassShowsEveryStretchOutOfRangeOnTheSampleDatabase)
{
    expect_nothing_new("the sample database", count_on(make_sample_database(), 32));
}

TEST(MendOneAtATimeProperty, TheFirstPassShowsEveryStretchOutOfRangeOnAnotherDatabase)
{
    expect_nothing_new("a database of another seed", count_on(make_sample_database(7u), 34));
}

} // namespace
