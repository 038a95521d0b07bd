// The node the user meant is lint's first guess: over routes that stay in
// radio range (the chains kesp-db suggest gives between two airports), one
// node misspelt by one slip (its first, an inner or its last node; two
// letters swapped, a wrong letter, one left out, one too many), lint's first
// fix for the unknown node is the node meant in at least 99 % of cases, and
// it is among the fixes in 99.9 %. On the sample database and on another
// made the same way from another seed.
#include <gtest/gtest.h>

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

constexpr int cases_checked = plans_to_check(600, 60);

int below(std::mt19937& random, int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
}

struct Score {
    int cases = 0;
    int first = 0;  // the first fix is the node meant
    int among = 0;  // one of the fixes is
    std::vector<std::string> misses;
};

Score score_on(const SampleDatabase& database, std::uint32_t seed)
{
    Score score;
    if (!load_in_memory(database.nodes, database.routes)) {
        ADD_FAILURE() << memory_err;
        return score;
    }
    std::mt19937 random(seed);
    while (score.cases < cases_checked) {
        int origin = below(random, primary_airport_count);
        int destination = below(random, primary_airport_count);
        std::vector<int> nodes = origin == destination ? std::vector<int>{} : route_in_range(origin, destination, 2);
        if (nodes.empty())
            continue;
        int place = below(random, 3);  // the first, an inner or the last node
        if (place == 1 && nodes.size() < 3)
            continue;
        std::size_t slipped = place == 0   ? 0
                              : place == 2 ? nodes.size() - 1
                                           : 1 + static_cast<std::size_t>(below(random, static_cast<int>(nodes.size()) - 2));
        std::string meant = node_at(nodes[slipped]).name;
        std::string typed = misspelt(random, meant, static_cast<Slip>(below(random, slip_kinds)));
        if (typed.empty() || find_node(typed.c_str()) >= 0)
            continue;  // no slip of that kind, or another node's name
        std::string plan = std::string("ROUTE ") + PrimaryAirportTable[origin] + "-" + PrimaryAirportTable[destination] +
                           "\n  DIRECT\n";
        for (std::size_t k = 0; k < nodes.size(); ++k)
            plan += "    " + (k == slipped ? typed : std::string(node_at(nodes[k]).name)) + " 10\n";
        std::vector<std::string> fixes;
        for (const Finding& finding : lint_plan_text(plan, no_chain_fix))
            if (std::string(finding_code(finding.kind)) == "unknown-node" && finding.token == typed)
                for (const Fix& fix : finding.fixes)
                    fixes.push_back(fix.edits.at(0).replacement);
        ++score.cases;
        bool first = !fixes.empty() && fixes[0] == meant;
        bool among = false;
        for (const std::string& fix : fixes)
            among = among || fix == meant;
        score.first += first ? 1 : 0;
        score.among += among ? 1 : 0;
        if (!first) {
            std::string offered;
            for (const std::string& fix : fixes)
                offered += " " + fix;
            score.misses.push_back(std::string(PrimaryAirportTable[origin]) + "-" + PrimaryAirportTable[destination] +
                                   " node " + std::to_string(slipped + 1) + " of " + std::to_string(nodes.size()) +
                                   ": " + meant + " typed " + typed + ", offered" + offered);
        }
    }
    return score;
}

void expect_meant_first(const char* what, const Score& score)
{
    std::cout << "closest names on " << what << ": first " << score.first << "/" << score.cases << ", among the fixes "
              << score.among << "/" << score.cases << "\n";
    std::string misses;
    for (std::size_t k = 0; k < score.misses.size() && k < 20; ++k)
        misses += "\n  " + score.misses[k];
    EXPECT_GE(score.first * 100, score.cases * 99) << what << misses;
    EXPECT_GE(score.among * 1000, score.cases * 999) << what << misses;
}

TEST(ClosestNameProperty, TheNodeMeantComesFirstOnTheSampleDatabase)
{
    expect_meant_first("the sample database", score_on(make_sample_database(), 32));
}

TEST(ClosestNameProperty, TheNodeMeantComesFirstOnAnotherDatabase)
{
    expect_meant_first("a database of another seed", score_on(make_sample_database(7u), 33));
}

} // namespace
