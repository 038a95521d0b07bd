// The language server's features from plan text on a small database, as
// records: completion and its ranking, hover texts, symbols and folds, code
// actions (the chain fix among them) and formatting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/check/plan_lint.h"
#include "companion/lsp/plan_features.h"
#include "support/fixtures.h"
#include "support/memory_platform.h"

namespace {

// The standard nodes (by index: AB 1, ABCDE 2, ABQ 3, ATL 4, FAR 5, TCC 6,
// ZUN 7) with a route for every pair; two of them with a frequency.
const std::vector<std::string> frequencies = {"", "", "", "113.20", "", "", "", "116.40"};

DatabaseView load_standard()
{
    EXPECT_TRUE(load_in_memory(standard_nodes_bin(), full_routes_bin())) << memory_err;
    return {true, true, &frequencies};
}

const std::string plan = "ROUTE ABQ-PHX\n"     // 0
                         "  DIRECT\n"          // 1
                         "    ABQ 11\n"        // 2
                         "    \n"              // 3
                         "    ZUN 20\n"        // 4
                         "REPORT ABQ-PHX\n"    // 5
                         "; note\n";           // 6

std::vector<std::string> labels(const std::vector<CompletionEntry>& entries)
{
    std::vector<std::string> shown;
    for (const CompletionEntry& entry : entries)
        shown.push_back(entry.label);
    return shown;
}

std::vector<CompletionEntry> complete(const std::string& text, std::size_t line, std::uint32_t column,
                                      const DatabaseView& database)
{
    return plan_completion(text, outline_plan(text), line, column, database);
}

TEST(PlanCompletion, WhatIsOfferedWhere)
{
    DatabaseView database = load_standard();
    const std::vector<std::string> keywords = {"ROUTE", "REPORT", "DIRECT", "AIRWAY"};
    std::vector<std::string> nodes_then_keywords = {"ZUN", "AB", "ABCDE", "TCC", "ATL", "FAR"};
    nodes_then_keywords.insert(nodes_then_keywords.end(), keywords.begin(), keywords.end());
    struct Case {
        std::size_t line;
        std::uint32_t column;
        std::size_t count;               // entries offered
        std::vector<std::string> first;  // the labels they start with
    } cases[] = {
        // A node line in a leg: every node kesp finds, then the keywords.
        {3, 4, 10, nodes_then_keywords},
        // The origin of a ROUTE or REPORT: every primary airport, in index order.
        {0, 6, 26, {"ABQ", "ATL", "BOS"}},
        {5, 8, 26, {"ABQ", "ATL", "BOS"}},
        // The destination: the others.
        {0, 10, 25, {"ATL", "BOS", "ORD"}},
        // Past the pair, past a node line's first word, and in a comment: nothing.
        {0, 14, 0, {}},
        {2, 9, 0, {}},
        {6, 3, 0, {}},
        // A leg line is no node line: the keywords alone.
        {1, 2, 4, keywords},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shown = labels(complete(plan, c.line, c.column, database));
        EXPECT_EQ(shown.size(), c.count) << c.line << ":" << c.column;
        shown.resize(std::min(shown.size(), c.first.size()));
        EXPECT_EQ(shown, c.first) << c.line << ":" << c.column;
    }
    // Without NODES.BIN a node line is offered the keywords alone.
    EXPECT_EQ(labels(complete(plan, 3, 4, {false, false, &frequencies})), keywords);
}

TEST(PlanCompletion, NodesInRangeOfThePreviousNodeComeFirstNearestTheDestinationFirst)
{
    DatabaseView database = load_standard();
    struct Expected {
        const char* label;
        const char* detail;
        const char* sort_text;
    } expected[] = {
        // The previous node, ABQ, is left out; the block's last node, ZUN, is
        // where the route goes: in range of ABQ, nearest to ZUN first, equal
        // distances in the file's order.
        {"ZUN", "116.40 MHz, range 50 nm, 14.0 nm from ABQ, in range, 0.0 nm to ZUN", "a00000"},
        {"AB", "no frequency, range 10 nm, 0.0 nm from ABQ, in range, 14.0 nm to ZUN", "a00001"},
        {"ABCDE", "no frequency, range 10 nm, 0.0 nm from ABQ, in range, 14.0 nm to ZUN", "a00002"},
        {"TCC", "no frequency, range 50 nm, 70.0 nm from ABQ, in range, 62.6 nm to ZUN", "a00003"},
        // Out of range after every node in range, nearest the previous node first.
        {"ATL", "no frequency, fix, 70.0 nm from ABQ, appx 19 nm out of range, 62.6 nm to ZUN", "b00004"},
        {"FAR", "no frequency, range 20 nm, 2798.9 nm from ABQ, appx 2728 nm out of range, 2784.9 nm to ZUN",
         "b00005"},
    };
    std::vector<CompletionEntry> entries = complete(plan, 3, 4, database);
    ASSERT_GE(entries.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(entries[i].label, expected[i].label);
        EXPECT_EQ(entries[i].detail, expected[i].detail);
        EXPECT_EQ(entries[i].sort_text, expected[i].sort_text);
        EXPECT_EQ(entries[i].kind, CompletionKind::node);
    }
    EXPECT_EQ(entries[6].sort_text, "cROUTE") << "the keywords sort after the nodes";
    // The previous node is the nearest known one before in the block: past ZUN, ranked from ZUN, ZUN left out.
    std::string after_zun = plan.substr(0, plan.find("REPORT")) + "    \n";
    std::vector<CompletionEntry> from_zun = complete(after_zun, 5, 4, database);
    ASSERT_GE(from_zun.size(), 1u);
    EXPECT_EQ(from_zun[0].label, "AB");
    EXPECT_EQ(from_zun[0].detail, "no frequency, range 10 nm, 14.0 nm from ZUN, in range, 14.0 nm to ZUN");
    // A destination says whether its pair has a route stored.
    std::vector<CompletionEntry> destinations = complete(plan, 0, 10, database);
    EXPECT_EQ(destinations[0].detail, "route stored for ABQ-ATL");
    EXPECT_EQ(destinations[0].kind, CompletionKind::airport);
}

TEST(PlanHover, TextsAndWords)
{
    DatabaseView database = load_standard();
    struct Case {
        std::size_t line;
        std::uint32_t column;
        std::string text;
        Word word;
    } cases[] = {
        // A node: what it is, and its stretches to the nodes before and after.
        {2, 5, "**ABQ**, node 3: station, 113.20 MHz, range 50 nm, map 0, 0\n\nnext, ZUN: 14.0 nm from ABQ, in range", {4, 7}},
        {4, 5, "**ZUN**, node 7: station, 116.40 MHz, range 50 nm, map 100, 0\n\nprevious: 14.0 nm from ABQ, in range", {4, 7}},
        // A radial: what kesp stores, and the bearing kesp's map takes to the next node.
        {2, 9, "radial 11: stored as 10\n\nmap bearing to ZUN: 90", {8, 10}},
        {4, 9, "radial 20: stored as 20", {8, 10}},
        // The pair of a ROUTE: what is stored for it.
        {0, 8, "ABQ-PHX: a route is stored, 1 nodes", {6, 9}},
        // The pair of a REPORT: the report kesp prints.
        {5, 8, "```\n\n; Clearance data for ABQ-PHX\n;\nROUTE ABQ-PHX\n  AIRWAY V1\n    ABQ 90\n\n```", {7, 10}},
        // Keywords, blanks and comments say nothing.
        {0, 1, "", {0, 0}},
        {1, 3, "", {0, 0}},
        {3, 2, "", {0, 0}},
        {6, 3, "", {0, 0}},
        {99, 0, "", {0, 0}},
    };
    for (const Case& c : cases) {
        Word word{0, 0};
        EXPECT_EQ(plan_hover(plan, outline_plan(plan), c.line, c.column, database, &word), c.text)
            << c.line << ":" << c.column;
        if (!c.text.empty()) {
            EXPECT_EQ(word.first, c.word.first) << c.line << ":" << c.column;
            EXPECT_EQ(word.end, c.word.end) << c.line << ":" << c.column;
        }
    }
    const std::string unknown = "ROUTE ABQ-PHX\n  DIRECT\n    qqq 10\n";
    Word word{0, 0};
    EXPECT_EQ(plan_hover(unknown, outline_plan(unknown), 2, 5, database, &word), "**QQQ**: not in NODES.BIN");
}

// The symbols as "name first-last {children}", one after another.
void add_symbol(void* context, const PlanSymbol& symbol)
{
    std::string& shown = *static_cast<std::string*>(context);
    shown += (shown.empty() ? "" : "; ") + symbol.name + " " + std::to_string(symbol.first_line) + "-" +
             std::to_string(symbol.last_line) + " {";
    for (const PlanSymbol& child : symbol.children)
        shown += (&child == &symbol.children[0] ? "" : ", ") + child.name + " " + std::to_string(child.first_line) +
                 "-" + std::to_string(child.last_line);
    shown += "}";
}

TEST(PlanOutlineFeatures, SymbolsAndFolds)
{
    struct Case {
        std::string plan;
        std::string symbols;
        std::vector<std::pair<std::size_t, std::size_t>> folds;
    } cases[] = {
        {plan, "ROUTE ABQ-PHX 0-4 {DIRECT 1-4}; REPORT ABQ-PHX 5-5 {}", {{0, 4}}},
        {"ROUTE ABQ-PHX\n  DIRECT\n    PRF 246\n  AIRWAY V185\n    SDYT 238\n",
         "ROUTE ABQ-PHX 0-4 {DIRECT 1-2, AIRWAY V185 3-4}", {{0, 4}}},
        // Names as kesp reads them; a pair with one airport is named by it.
        {"route abq,phx\n airway\n", "ROUTE ABQ-PHX 0-1 {AIRWAY 1-1}", {{0, 1}}},
        {"ROUTE ABQ\n", "ROUTE ABQ 0-0 {}", {}},
        // Legs outside a ROUTE block are no symbols.
        {"  DIRECT\n    PRF 246\nREPORT PHX-ABQ\n  DIRECT\n", "REPORT PHX-ABQ 2-2 {}", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        std::string shown;
        walk_plan_symbols(c.plan, add_symbol, &shown);
        EXPECT_EQ(shown, c.symbols) << c.plan;
        EXPECT_EQ(plan_folds(outline_plan(c.plan)), c.folds) << c.plan;
    }
}

// An action as "title (safe|unsafe, preferred) [code line] edits...".
std::string action_text(const CodeAction& action)
{
    std::string shown = action.title + (action.safe ? " (safe" : " (unsafe") + (action.preferred ? ", preferred)" : ")") +
                        " [" + finding_code(action.finding.kind) + " " + std::to_string(action.finding.span.line) + "]";
    for (const LineEdit& edit : action.edits)
        shown += " " + std::to_string(edit.first_line) + ":" + std::to_string(edit.first_column) + "-" +
                 std::to_string(edit.end_line) + ":" + std::to_string(edit.end_column) + " \"" + edit.text + "\"";
    EXPECT_STREQ(action.kind, "quickfix");
    EXPECT_TRUE(action.finding.fixes.empty()) << "the finding goes without its fixes";
    return shown;
}

std::vector<std::string> actions(const std::string& text, std::size_t first_line, std::size_t last_line)
{
    // The findings as the server keeps them from its diagnostics: without chains.
    std::vector<std::string> shown;
    for (const CodeAction& action : plan_code_actions(text, lint_plan_text(text, no_chain_fix), first_line, last_line))
        shown.push_back(action_text(action));
    return shown;
}

TEST(PlanCodeActions, TheFixesOfTheFindingsOnTheLinesAsked)
{
    load_standard();
    const std::string fixes = "ROUTE ABQ-PHX\n  DIRECT\n    ABX 11\n    ABQ 11 extra\n";
    const std::vector<std::string> on_line_2 = {
        "replace with ABQ (unsafe) [unknown-node 3] 2:4-2:7 \"ABQ\"",
        "replace with AB (unsafe) [unknown-node 3] 2:4-2:7 \"AB\"",
        "replace with ATL (unsafe) [unknown-node 3] 2:4-2:7 \"ATL\"",
        // The radial of an unknown node is checked too.
        "write 10 (safe, preferred) [odd-radial 3] 2:8-2:10 \"10\"",
    };
    const std::vector<std::string> on_line_3 = {
        "write 10 (safe, preferred) [odd-radial 4] 3:8-3:10 \"10\"",
        // Only a finding's first fix is preferred.
        "delete the words kesp ignores (safe, preferred) [ignored-words 4] 3:10-3:16 \"\"",
    };
    std::vector<std::string> both = on_line_2;
    both.insert(both.end(), on_line_3.begin(), on_line_3.end());
    struct Case {
        std::size_t first;
        std::size_t last;
        std::vector<std::string> actions;
    } cases[] = {
        // Lines from 0, both ends included.
        {2, 2, on_line_2},
        {3, 3, on_line_3},
        {0, 9, both},
        {0, 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(actions(fixes, c.first, c.last), c.actions) << c.first << "-" << c.last;
}

TEST(PlanCodeActions, TheChainFixIsSearchedOnlyWhenAStretchOutOfRangeIsAsked)
{
    ASSERT_TRUE(load_in_memory(nodes_bin({{"EAST", 1200, 0, 357}, {"MID", 600, 0, 357}, {"WEST", 0, 0, 357}}),
                               full_routes_bin()))
        << memory_err;
    // Two legs, each with a stretch out of range that MID bridges.
    const std::string chain = "ROUTE ABQ-PHX\n  AIRWAY V1\n    WEST 90\n    EAST 91\n"
                              "  AIRWAY V2\n    MID 90\n    WEST 270\n    EAST 90\n";
    std::vector<Finding> findings = lint_plan_text(chain, no_chain_fix);
    const std::string first = "bridge WEST to EAST in radio range through MID (unsafe) [out-of-vor-range 4] 3:0-3:0 \"    MID 90\n\"";
    const std::string odd = "write 90 (safe, preferred) [odd-radial 4] 3:9-3:11 \"90\"";
    const std::string second = "bridge WEST to EAST in radio range through MID (unsafe) [out-of-vor-range 8] 7:0-7:0 \"    MID 90\n\"";
    struct Case {
        std::size_t first;
        std::size_t last;
        bool searched;
        std::vector<std::string> actions;
    } cases[] = {
        // The chain of the stretch asked, beside the other fixes of its line.
        {3, 3, true, {first, odd}},
        {7, 7, true, {second}},
        {0, 9, true, {first, odd, second}},
        // No stretch out of range on the lines asked: no search, nothing to fix.
        {4, 6, false, {}},
        {0, 2, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wants_chain_fixes(findings, c.first, c.last), c.searched) << c.first << "-" << c.last;
        EXPECT_EQ(actions(chain, c.first, c.last), c.actions) << c.first << "-" << c.last;
    }
}

TEST(PlanFormatting, OneEditOfTheWholeTextOrNone)
{
    struct Case {
        std::string text;
        std::vector<std::string> edits;  // "line:column-line:column newText"
    } cases[] = {
        {"ROUTE ABQ-PHX\n  DIRECT\n", {}},
        {"", {}},
        // It ends on the empty line after the last line feed.
        {"route abq-phx\n", {"0:0-1:0 ROUTE ABQ-PHX\n"}},
        // Without a final line feed it ends at the end of the last line, its CR
        // included (a CR without its LF: a line kesp might read otherwise stays).
        {"route abq-phx\r\ndirect\r", {"0:0-1:7 ROUTE ABQ-PHX\r\ndirect\r"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        for (const LineEdit& edit : plan_formatting(c.text))
            shown.push_back(std::to_string(edit.first_line) + ":" + std::to_string(edit.first_column) + "-" +
                            std::to_string(edit.end_line) + ":" + std::to_string(edit.end_column) + " " + edit.text);
        EXPECT_EQ(shown, c.edits) << c.text;
    }
}

} // namespace
