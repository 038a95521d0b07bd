// lint_plan_text from plan text on a small database: the codes, places and
// fixes of its findings, and the chain fixes made only for the lines asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/check/plan_lint.h"
#include "support/fixtures.h"
#include "support/memory_platform.h"

namespace {

std::string edit_text(const TextEdit& edit)
{
    std::uint64_t end_line = edit.end_line == 0 ? edit.span.line : edit.end_line;
    return std::to_string(edit.span.line) + ":" + std::to_string(edit.span.first_column) + "-" +
           std::to_string(end_line) + ":" + std::to_string(edit.span.end_column) + " \"" + edit.replacement + "\"";
}

// A finding on one line: "error code line:first-end", then " | title
// (safe|unsafe) edit..." for each fix.
std::string finding_text(const Finding& finding)
{
    std::string text = std::string(finding.severity == Severity::error ? "error " : "warning ") + finding_code(finding.kind) + " " +
                       std::to_string(finding.span.line) + ":" + std::to_string(finding.span.first_column) + "-" +
                       std::to_string(finding.span.end_column);
    for (const Fix& fix : finding.fixes) {
        text += " | " + fix.title + (fix.applicability == Applicability::safe ? " (safe)" : " (unsafe)");
        for (const TextEdit& edit : fix.edits)
            text += " " + edit_text(edit);
    }
    return text;
}

std::vector<std::string> lint_texts(const std::string& plan, ChainFixLines chains = every_chain_fix)
{
    std::vector<std::string> texts;
    for (const Finding& finding : lint_plan_text(plan, chains))
        texts.push_back(finding_text(finding));
    return texts;
}

// Three stations 84 nm apart on a line: WEST and EAST are out of range of
// each other, MID bridges them.
std::string line_of_stations()
{
    return nodes_bin({{"EAST", 1200, 0, 357}, {"MID", 600, 0, 357}, {"WEST", 0, 0, 357}});
}

TEST(PlanLint, CodesPlacesAndFixesOnTheStandardNodes)
{
    ASSERT_TRUE(load_in_memory(standard_nodes_bin(), full_routes_bin())) << memory_err;
    const std::string head = "ROUTE ABQ-PHX\n  DIRECT\n";
    struct Case {
        std::string plan;
        std::vector<std::string> findings;
    } cases[] = {
        // A plan kesp files as it is, whatever the letter case.
        {head + "    ABQ 10\n    ZUN 20\n", {}},
        {"route abq-phx\n  direct\n    abq 10\n", {}},
        // A name with no close one has no fix.
        {head + "    QQQQ 10\n", {"error unknown-node 3:4-8"}},
        // A close name is offered, never as safe (the names are the error's help): the
        // first node one slip from the origin's name is that airport's node first.
        {head + "    ABX 10\n",
         {"error unknown-node 3:4-7 | replace with ABQ (unsafe) 3:4-3:7 \"ABQ\" | replace with AB (unsafe) 3:4-3:7 "
          "\"AB\" | replace with ATL (unsafe) 3:4-3:7 \"ATL\""}},
        // Out of range with no station between: no chain to offer.
        {head + "    ABQ 10\n    FAR 20\n", {"warning out-of-vor-range 4:4-7"}},
        // Words after the radial: deleting them (and the blank before) keeps what kesp files.
        {head + "    ABQ 10 extra\n", {"warning ignored-words 3:11-16 | delete the words kesp ignores (safe) 3:10-3:16 \"\""}},
        // An odd radial is stored even: writing it so is safe.
        {head + "    ABQ 11\n", {"warning odd-radial 3:8-10 | write 10 (safe) 3:8-3:10 \"10\""}},
        {head + "    ABQ 400\n", {"error radial-out-of-range 3:8-11"}},
        // A missing token is placed where it should stand, empty.
        {head + "    ABQ\n", {"error missing-token 3:7-7"}},
        {"ROUTE ABQ-PHX\n  AIRWAY\n    ABQ 10\n", {"error missing-token 2:8-8"}},
        // A line's place starts at its first word.
        {head, {"error leg-without-nodes 2:2-8"}},
        // An airport that is no primary gets the closest primaries.
        {"ROUTE ABQ-XXX\n  DIRECT\n    ABQ 10\n",
         {"error destination-not-primary 1:10-13 | replace with LAX (unsafe) 1:10-1:13 \"LAX\" | replace with PHX "
          "(unsafe) 1:10-1:13 \"PHX\""}},
        // A leg before any ROUTE line: the ROUTE line to complete.
        {"  DIRECT\n    ABQ 10\n",
         {"error expected-route-or-report 1:2-8 | insert a ROUTE line above this leg to complete (unsafe) 1:0-1:0 "
          "\"ROUTE ?\?\?-?\?\?\n\""}},
        // The second ROUTE of a pair: kesp keeps only the last.
        {head + "    ABQ 10\n" + head + "    ZUN 10\n", {"warning filed-twice 4:6-13"}},
        // CR LF line ends: the columns are the same, the CR is in no span.
        {"ROUTE ABQ-PHX\r\n  DIRECT\r\n    ABQ 11\r\n", {"warning odd-radial 3:8-10 | write 10 (safe) 3:8-3:10 \"10\""}},
        // lint goes on after an error: the next node line and the next block are read too.
        {head + "    QQQQ 10\n    ABQ 11\nROUTE ABQ-XXX\n",
         {"error unknown-node 3:4-8", "warning odd-radial 4:8-10 | write 10 (safe) 4:8-4:10 \"10\"",
          "error destination-not-primary 5:10-13 | replace with LAX (unsafe) 5:10-5:13 \"LAX\" | replace with PHX "
          "(unsafe) 5:10-5:13 \"PHX\"",
          "error no-legs 5:6-13"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lint_texts(c.plan), c.findings) << c.plan;
}

TEST(PlanLint, TheChainFixIsMadeOnlyForTheLinesAsked)
{
    ASSERT_TRUE(load_in_memory(line_of_stations(), full_routes_bin())) << memory_err;
    const std::string plan = "ROUTE ABQ-PHX\n  DIRECT\n    WEST 90\n    EAST 90\n";
    const std::string bare = "warning out-of-vor-range 4:4-8";
    const std::string bridged = bare + " | bridge WEST to EAST in radio range through MID (unsafe) 4:0-4:0 \"    MID 90\n\"";
    struct Case {
        ChainFixLines lines;
        std::string finding;
    } cases[] = {
        {every_chain_fix, bridged},
        {no_chain_fix, bare},
        // The line of the stretch's end is the line of the finding.
        {{4, 4}, bridged},
        {{1, 3}, bare},
        {{5, 9}, bare},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lint_texts(plan, c.lines), std::vector<std::string>{c.finding}) << c.lines.first << "-" << c.lines.last;
    // The chain comes in with the plan's own line ends.
    EXPECT_EQ(lint_texts("ROUTE ABQ-PHX\r\n  DIRECT\r\n    WEST 90\r\n    EAST 90\r\n"),
              std::vector<std::string>{bare + " | bridge WEST to EAST in radio range through MID (unsafe) 4:0-4:0 "
                                              "\"    MID 90\r\n\""});
}

// Closest names of the same edit distance: those in range of the node filed
// before the error first, whatever their order in NODES.BIN.
TEST(PlanLint, ClosestNamesInRangeOfThePreviousNodeComeFirst)
{
    ASSERT_TRUE(load_in_memory(nodes_bin({{"ABA", 1200, 0, 357}, {"ABB", 600, 0, 357}, {"P", 0, 0, 357}}),
                               full_routes_bin()))
        << memory_err;
    struct Case {
        std::string plan;
        std::string help;
        std::string first_fix;
    } cases[] = {
        {"ROUTE ABQ-PHX\n  DIRECT\n    P 10\n    ABC 10\n", "closest names in NODES.BIN: ABB, ABA", "ABB"},
        // No node before it: by name.
        {"ROUTE ABQ-PHX\n  DIRECT\n    ABC 10\n", "closest names in NODES.BIN: ABA, ABB", "ABA"},
    };
    for (const Case& c : cases) {
        std::vector<Finding> findings = lint_plan_text(c.plan);
        ASSERT_EQ(findings.size(), 1u) << c.plan;
        ASSERT_EQ(findings[0].notes.size(), 1u) << c.plan;
        EXPECT_EQ(findings[0].notes[0].message, c.help) << c.plan;
        EXPECT_EQ(findings[0].fixes.at(0).edits.at(0).replacement, c.first_fix) << c.plan;
    }
}

// What the plan says about the place ranks the closest names before their
// edit distance: at an end of the route, the node named like its airport
// (one slip from the name); then those in range of the nodes on both sides,
// the route's airports (their nodes) beside its ends; then those of one.
TEST(PlanLint, ClosestNamesRankByThePlacesAroundTheUnknownNode)
{
    // P, ABB and R in a row 84 nm apart: ABB is in range of both, ABA (beyond
    // R) of R only, ABQ (off beside P) of P only. No node is named ATL or PHX.
    ASSERT_TRUE(load_in_memory(nodes_bin({{"ABA", 1800, 0, 357},
                                          {"ABB", 600, 0, 357},
                                          {"ABQ", 0, 600, 357},
                                          {"P", 0, 0, 357},
                                          {"R", 1200, 0, 357}}),
                               full_routes_bin()))
        << memory_err;
    struct Case {
        const char* what;
        std::string plan;
        std::string help;
    } cases[] = {
        {"in range of the node after it", "ROUTE ATL-PHX\nDIRECT\nABC 10\nP 10\n",
         "closest names in NODES.BIN: ABB, ABQ, ABA"},
        {"in range of both sides first, then of one", "ROUTE ATL-PHX\nDIRECT\nP 10\nABC 10\nR 10\n",
         "closest names in NODES.BIN: ABB, ABA, ABQ"},
        {"in range before nearer", "ROUTE ATL-PHX\nDIRECT\nP 10\nQBA 10\nR 10\n",
         "closest names in NODES.BIN: ABB, ABA, ABQ"},
        {"two letters swapped are one edit", "ROUTE ATL-PHX\nDIRECT\nBAB 10\n", "closest names in NODES.BIN: ABB, ABA, ABQ"},
        {"the first node: the origin's node first, out of range of the next", "ROUTE ABQ-PHX\nDIRECT\nABC 10\nR 10\n",
         "closest names in NODES.BIN: ABQ, ABA, ABB"},
        {"the last node: the destination's node first", "ROUTE PHX-ABQ\nDIRECT\nR 10\nABC 10\n",
         "closest names in NODES.BIN: ABQ, ABA, ABB"},
        {"the origin's node in range of the first node", "ROUTE ABQ-PHX\nAIRWAY V1\nAXC 10\nP 10\n",
         "closest names in NODES.BIN: ABQ, ABB, ABA"},
        {"two slips from the origin's name: by range and name", "ROUTE ABQ-PHX\nDIRECT\nAXC 10\nR 10\n",
         "closest names in NODES.BIN: ABA, ABB, ABQ"},
        {"an inner node is no end of the route", "ROUTE ABQ-PHX\nDIRECT\nP 10\nABC 10\nR 10\n",
         "closest names in NODES.BIN: ABB, ABA, ABQ"},
        {"the nodes after it in the next leg", "ROUTE ATL-PHX\nDIRECT\nP 10\nABC 10\nAIRWAY V1\nR 10\n",
         "closest names in NODES.BIN: ABB, ABA, ABQ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Finding> findings = lint_plan_text(c.plan);
        ASSERT_EQ(findings.size(), 1u) << c.plan;
        ASSERT_EQ(findings[0].notes.size(), 1u) << c.plan;
        EXPECT_EQ(findings[0].notes[0].message, c.help) << c.plan;
    }
}

} // namespace
