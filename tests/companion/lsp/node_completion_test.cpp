// Node names offered on a node line: never the previous node itself; those in
// range of it first, the ones that leave the route nearest its destination
// first; those out of range after, nearest first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/plan_outline.h"
#include "companion/lsp/plan_features.h"
#include "companion/store/sample_database.h"
#include "database/data_file_names.h"
#include "database/node_database.h"
#include "plan/vor_range.h"
#include "support/memory_platform.h"

namespace {

// Checks the order in which node names are completed, using the sample database read from memory.
// load_sample_nodes fills the global node table, which nodes_offered, apart and the tests then
// read, so a test calls it first. The ranking is checked in two ways: a few expected names at the
// top, and a walk over the whole list that works out range and distance again for each entry.
void load_sample_nodes()
{
    static const SampleDatabase sample = make_sample_database();
    memory_files = {{"NODES.BIN", sample.nodes}, {"ROUTES.BIN", sample.routes}};
    // A listing kept from before saw other files.
    forget_folder_listing();
    // load_nodes reads through the global platform, so the one in memory is swapped in for this
    // call only and put back for the tests that follow.
    Platform saved = platform;
    platform = memory_platform();
    load_nodes("");
    platform = saved;
}

// Column 4 is where a name starts on a node line. The keywords are left out, and the nodes keep
// the order in which they were offered.
std::vector<CompletionEntry> nodes_offered(const std::string& plan, std::size_t line)
{
    std::vector<CompletionEntry> nodes;
    for (const CompletionEntry& entry : plan_completion(plan, outline_plan(plan), line, 4, {true, false, nullptr}))
        if (entry.kind == CompletionKind::node)
            nodes.push_back(entry);
    return nodes;
}

// Both names have to be in the loaded database, as the result of find_node goes straight to
// node_at.
double apart(const std::string& a, const std::string& b)
{
    return node_distance(node_at(find_node(a.c_str())), node_at(find_node(b.c_str())));
}

TEST(NodeCompletion, InRangeNodesByHowNearTheyBringTheRouteToItsDestination)
{
    load_sample_nodes();
    struct Case {
        const char* what;
        std::string plan;
        std::size_t line;
        const char* previous;
        const char* destination;
        std::vector<std::string> first;  // the first names offered
    } cases[] = {
        {"the node named like the destination airport", "ROUTE ABQ-PHX\n  DIRECT\n    ABQ 252\n    \n", 3, "ABQ",
         "PHX", {"CQKK", "SDYT", "ASJ"}},
        {"without a destination airport, the block's last node", "ROUTE ABQ XXX\n  DIRECT\n    ABQ 252\n    \n"
         "  AIRWAY V1\n    PHX 2\n", 3, "ABQ", "PHX", {"CQKK", "SDYT", "ASJ"}},
        {"a comment between, toward Atlanta", "ROUTE ABQ-ATL\n  DIRECT\n    ABQ 42\n    ; next\n    \n", 4, "ABQ", "ATL",
         {"VEV", "PRF", "TDC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CompletionEntry> nodes = nodes_offered(c.plan, c.line);
        ASSERT_GT(nodes.size(), c.first.size());
        for (std::size_t k = 0; k < c.first.size(); ++k)
            EXPECT_EQ(nodes[k].label, c.first[k]) << nodes[k].detail;
        EXPECT_NE(nodes[0].detail.find(" nm to " + std::string(c.destination)), std::string::npos) << nodes[0].detail;
        // Tells whether the entry before was out of range. Once true it has to stay true, so the
        // list is one run of a entries followed by one run of b entries.
        bool out = false;
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const CompletionEntry& node = nodes[k];
            EXPECT_NE(node.label, c.previous) << "the node the route is at";
            unsigned amount = 0;
            bool node_out = out_of_range(node_at(find_node(c.previous)), node_at(find_node(node.label.c_str())), &amount);
            EXPECT_EQ(node.sort_text[0], node_out ? 'b' : 'a') << node.label;
            EXPECT_TRUE(node_out || !out) << node.label << ": in range after one out of range";
            out = node_out;
            // Distances are compared only within a run. The first entry has none before it, and
            // the first one out of range may well be nearer than the last one in range.
            if (k == 0 || node_out != (nodes[k - 1].sort_text[0] == 'b'))
                continue;
            const std::string& before = nodes[k - 1].label;
            if (node_out)
                EXPECT_LE(apart(c.previous, before), apart(c.previous, node.label)) << node.label << ", nearest first";
            else
                EXPECT_LE(apart(before, c.destination), apart(node.label, c.destination))
                    << node.label << ", nearest the destination first";
        }
        // out now holds the state of the last entry, so this makes sure that the second run was
        // not empty and its order really was checked.
        EXPECT_TRUE(out) << "some out of range";
    }
}

// Without a previous node there is nothing to rank by: node order, every one offered.
TEST(NodeCompletion, TheFirstNodeOfABlockIsOfferedEveryName)
{
    load_sample_nodes();
    std::vector<CompletionEntry> nodes = nodes_offered("ROUTE ABQ-PHX\n  DIRECT\n    \n", 2);
    int findable = 0;
    // Indexes start at 1. A node counts only if looking up its name leads back to it, so of
    // several nodes with one name just the one that find_node returns is expected in the list.
    for (int k = 1; k <= node_database.count; ++k)
        findable += find_node(node_at(k).name) == k;
    ASSERT_EQ(nodes.size(), static_cast<std::size_t>(findable));
    EXPECT_EQ(nodes[0].label, node_at(1).name);
}

} // namespace
