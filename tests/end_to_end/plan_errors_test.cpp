/*
 * Runs kesp on small plan texts and compares its exit status, its error text and the routes file
 * with what is expected. One table holds a broken plan per row. A generator then builds plans of a
 * chosen size to probe the leg and node limits, and a last test covers plans that hold nothing to
 * file. Expected line numbers are counted from the plan text, so adding a line to a plan or to the
 * generator shifts them.
 */
#include "end_to_end/kesp_run.h"

namespace {

TEST_F(KespRun, PlanErrorsAreFatalWithTheirLineAndLeaveRoutesUntouched)
{
    struct Case {
        const char* why;
        std::string plan;
        const char* err;  // after the banner
    } cases[] = {
        {"neither ROUTE nor REPORT", "; c\nAIRWAY V1\n", "kesp: line 2: expected ROUTE or REPORT\n"},
        {"ROUT is no keyword", "ROUT ABQ ATL\n", "kesp: line 1: expected ROUTE or REPORT\n"},
        {"origin not primary", "ROUTE XYZ ATL\n", "kesp: line 1: origin airport XYZ is not a primary\n"},
        {"destination not primary", "ROUTE ABQ AT\n", "kesp: line 1: destination airport AT is not a primary\n"},
        {"same airport", "route abq,abq\n", "kesp: line 1: can't file flight plan for ABQ-ABQ\n"},
        {"ID too long", "ROUTE ABQATL\n", "kesp: line 1: expected 1- to 3-character airport ID\n"},
        {"destination missing", "ROUTE ABQ\n", "kesp: line 1: expected 1- to 3-character airport ID\n"},
        {"no legs, numbered with the line given back",
         "ROUTE ABQ ATL\n; c\n\nROUTE ABQ BOS\n", "kesp: line 4: flight plan ABQ-ATL has no AIRWAYs!\n\n"},
        {"no legs at the end, numbered with the last line even a comment",
         "ROUTE ABQ ATL\n; c\n\n", "kesp: line 3: flight plan ABQ-ATL has no AIRWAYs!\n\n"},
        {"leg without nodes", "ROUTE ABQ ATL\nDIRECT\n; c\nAIRWAY V1\nABQ 1\n",
         "kesp: line 4: leg 1 of flight ABQ-ATL has no nodes!\n"},
        {"last leg without nodes", "ROUTE ABQ ATL\nDIRECT\nABQ 1\nAIRWAY V1\n\n",
         "kesp: line 5: leg 2 of flight ABQ-ATL has no nodes!\n"},
        {"airway name missing", "ROUTE ABQ ATL\nAIRWAY\n", "kesp: line 2: expected 1- to 6-character airway name\n"},
        {"airway name too long", "ROUTE ABQ ATL\nAIRWAY V123456\n",
         "kesp: line 2: expected 1- to 6-character airway name\n"},
        {"node not found", "ROUTE ABQ ATL\nDIRECT\nXYZ 1\n", "kesp: line 3: node XYZ not found in database\n"},
        {"six-character node name is never found", "ROUTE ABQ ATL\nDIRECT\nABCDEF 1\n",
         "kesp: line 3: node ABCDEF not found in database\n"},
        {"DIRECT after a node list is a node", "ROUTE ABQ ATL\nDIRECT\nABQ 1\nDIRECT\nTCC 1\n",
         "kesp: line 4: node DIRECT not found in database\n"},
        {"node name too long", "ROUTE ABQ ATL\nDIRECT\nABCDEFG 1\n", "kesp: line 3: expected 1- to 6-character node name\n"},
        {"radial missing", "ROUTE ABQ ATL\nDIRECT\nABQ\n", "kesp: line 3: expected 1- to 3-character radial\n"},
        {"radial 360", "ROUTE ABQ ATL\nDIRECT\nABQ 360\n", "kesp: line 3: invalid radial '360'\n"},
        {"radial 1000", "ROUTE ABQ ATL\nDIRECT\nABQ 1000\n", "kesp: line 3: expected 1- to 3-character radial\n"},
        {"radial 090;", "ROUTE ABQ ATL\nDIRECT\nABQ 090;\n", "kesp: line 3: expected 1- to 3-character radial\n"},
        {"radial not digits", "ROUTE ABQ ATL\nDIRECT\nABQ 9A\n", "kesp: line 3: invalid radial '9A'\n"},
        {"radial with a stray CR", "ROUTE ABQ ATL\r\nDIRECT\r\nABQ 90\r\r\n", "kesp: line 3: invalid radial '90\r'\n"},
        {"REPORT of an unknown airport", "; c\nREPORT ABQ XYZ\n", "kesp: line 2: airport XYZ is unknown\n"},
        {"REPORT of a missing ID", "REPORT\n", "kesp: line 1: expected 1- to 3-character airport ID\n"},
        {"REPORT of the diagonal", "REPORT ATL ATL\n", "kesp: line 1: can't report route for ATL-ATL\n"},
        {"a node line named ROUTE ends the leg", "ROUTE ABQ ATL\nDIRECT\nABQ 1\nROUTE 1\n",
         "kesp: line 4: origin airport 1 is not a primary\n"},
        {"separator-only last line", "ROUTE ABQ ATL\nDIRECT\nABQ 1\n - ",
         "kesp: line 4: expected 1- to 6-character node name\n"},
        {"error after a filed block", "ROUTE ABQ ATL\nDIRECT\nABQ 1\nROUTE ABQ BOS\nDIRECT\nNOPE 1\n",
         "kesp: line 6: node NOPE not found in database\n"},
    };
    for (const Case& c : cases) {
        // Read again for each row, so a plan that does change the routes fails its own row and not
        // the ones after it.
        std::string before = routes();
        RunResult result = plan(c.plan);
        EXPECT_EQ(result.status, 1) << c.why;
        EXPECT_EQ(result.err, after_banner(c.err)) << c.why;
        // This matters most for the row whose first block is good: an error in a later block must
        // keep the earlier one out of the file too.
        EXPECT_EQ(routes(), before) << c.why;
    }
}

// Needs at least one leg, since it divides by that number. With fewer nodes than legs the last
// legs stay empty, which kesp refuses.
std::string block_with(int legs, int nodes)
{
    std::string text = "ROUTE ABQ ATL\n";
    for (int leg = 1; leg <= legs; ++leg) {
        text += "AIRWAY V" + std::to_string(leg) + "\n";
        // The remainder goes to the first legs, one node each: 7 nodes on 3 legs give 3, 2 and 2.
        int count = nodes / legs + (leg <= nodes % legs ? 1 : 0);
        for (int node = 0; node < count; ++node)
            text += "ABQ 2\n";
    }
    return text;
}

TEST_F(KespRun, LimitsOf20LegsAnd100Nodes)
{
    // Both limits are inclusive: 20 legs of 5 nodes each still file.
    EXPECT_EQ(plan(block_with(20, 100)).status, 0);

    RunResult legs = plan(block_with(21, 21));
    EXPECT_EQ(legs.err, after_banner("kesp: line 42: too many legs (max=20)\n"));
    RunResult nodes = plan(block_with(1, 101));
    EXPECT_EQ(nodes.err, after_banner("kesp: line 103: too many nodes (max=100)\n"));
    // A node line is checked in order: name, lookup, count, then the radial.
    RunResult not_found_first = plan(block_with(1, 100) + "NOPE 2\n");
    EXPECT_EQ(not_found_first.err, after_banner("kesp: line 103: node NOPE not found in database\n"));
    RunResult count_before_radial = plan(block_with(1, 100) + "ABQ 999\n");
    EXPECT_EQ(count_before_radial.err, after_banner("kesp: line 103: too many nodes (max=100)\n"));
    // The airway name is read before the leg is counted.
    RunResult name_before_count = plan(block_with(20, 20) + "AIRWAY\n");
    EXPECT_EQ(name_before_count.err, after_banner("kesp: line 42: expected 1- to 6-character airway name\n"));
}

TEST_F(KespRun, PlansThatFileNothingLeaveRoutesAlone)
{
    // Read once before the loop, so all three plans together must leave the file as it was.
    std::string before = routes();
    for (const char* text : {"", "; only a comment\n\n", "REPORT ABQ ATL\n"}) {
        RunResult result = plan(text);
        EXPECT_EQ(result.status, 0) << text;
        EXPECT_EQ(result.err, after_banner("")) << text;
        EXPECT_EQ(routes(), before) << text;
    }
}

} // namespace
