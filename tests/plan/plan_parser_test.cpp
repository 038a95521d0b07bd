// Node lines as parse_legs() files them: the plain ones that one look at
// sixteen bytes settles, and every kind that must be read a token at a time,
// on either side of that edge.
#include "plan/plan_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "database/flight_plan.h"
#include "database/node_database.h"
#include "plan/plan_reader.h"
#include "output/process_output.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/memory_platform.h"

namespace {

// The nodes parse_legs() files from the node lines `lines` of one DIRECT
// leg, as "NAME RADIAL@LINE:FIRST-END" (the radial as stored), or the message
// the run ends with.
std::string filed(const std::string& lines)
{
    // The names cover one, two, three and five letters. RX shares its first letter with ROUTE, so
    // a keyword test on that letter alone would take it wrongly.
    set_node_database(nodes_bin({{"A", 0, 0, 71}, {"AB", 0, 0, 71}, {"ABCDE", 0, 0, 71}, {"ABQ", 0, 0, 357},
                                 {"RX", 0, 0, 357}}));
    memory_err.clear();
    int status = status_of(memory_platform(), [&] {
        start_plan_from_bytes("ROUTE ABQ ATL\r\nDIRECT\n" + lines);
        const char* pair = nullptr;
        // The header must be read before parse_legs(), which starts at the lines below ROUTE.
        read_block_header(&pair);
        parse_legs();
    });
    reset_output();
    // A status of 0 or more means the run ended early, so the message is the result and the nodes
    // filed up to then are ignored.
    if (status >= 0)
        return memory_err;
    std::string out;
    // Radials are stored halved, so doubling them shows what was kept: 91 is stored as 45 and
    // printed as 90, and 359 comes out as 358. An odd radial in a case therefore reads one lower
    // in its result.
    for (int k = 0; k < flight_plan.node_count; ++k) {
        const PlanNode& node = flight_plan.nodes[k];
        out += std::string(node_at(node.node_index).name) + " " + std::to_string(2 * node.half_radial) + "@" +
               std::to_string(node.span.line) + ":" + std::to_string(node.span.first_column) + "-" +
               std::to_string(node.span.end_column) + " ";
    }
    return out;
}

// Each case gives the node lines and what filed() must return for them. Columns count from 0 and
// the end column is one past the name: four spaces and "abq" give 4-7. The edge cases count bytes
// from the start of the line: six spaces, ABCDE, a space and 359 fill bytes 0 to 14, which puts
// the line end at byte 15, and one more space moves it to 16. The text with a NUL needs its
// explicit length of 7, or the string would stop at the NUL.
TEST(PlanParser, NodeLinesFileTheSameOnEitherSideOfSixteenBytes)
{
    struct Case {
        const char* why;
        std::string lines;
        std::string filed;
    } cases[] = {
        {"plain", "ABQ 90\n", "ABQ 90@3:0-3 "},
        {"indented", "    abq 91\n", "ABQ 90@3:4-7 "},
        {"one letter, one digit", "A 0\n", "A 0@3:0-1 "},
        {"every separator", " \t,-ABCDE,-\t 359\n", "ABCDE 358@3:4-9 "},
        {"leading zeros", "AB 9\nAB 09\nAB 009\n", "AB 8@3:0-2 AB 8@4:0-2 AB 8@5:0-2 "},
        {"line end at byte 15", "      ABCDE 359\n", "ABCDE 358@3:6-11 "},
        {"line end at byte 16", "       ABCDE 359\n", "ABCDE 358@3:7-12 "},
        {"CR LF across byte 16", "      ABCDE 359\r\n", "ABCDE 358@3:6-11 "},
        {"line end past byte 16", "            ABCDE 359\n", "ABCDE 358@3:12-17 "},
        {"radial up to byte 16 of the name", "ABCDE        359\n", "ABCDE 358@3:0-5 "},
        {"radial past byte 16 of the name", "ABCDE           359\n", "ABCDE 358@3:0-5 "},
        {"words after the radial", "ABQ 90 extra words\nABQ 9 0\n", "ABQ 90@3:0-3 ABQ 8@4:0-3 "},
        {"separators after the radial", "ABQ 90 ,- \t\n", "ABQ 90@3:0-3 "},
        {"tab and CR LF", "ABQ\t90\r\n\tAB 2\r\n", "ABQ 90@3:0-3 AB 2@4:1-3 "},
        {"comments and blank lines between", "ABQ 2\n  ; c\n \t \n\nAB 4\n", "ABQ 2@3:0-3 AB 4@7:0-2 "},
        {"no line end at the end", "ABQ 2\nAB 4", "ABQ 2@3:0-3 AB 4@4:0-2 "},
        {"a name starting as a keyword does", "RX 2\nAB 4\n", "RX 2@3:0-2 AB 4@4:0-2 "},
        {"ROUTE ends the leg, given back", "AB 4\nROUTE 1\n", "AB 4@3:0-2 "},
        {"AIRWAY ends it too", "AB 4\n  AIRWAY 1\nAB 6\n", "AB 4@3:0-2 AB 6@5:0-2 "},
        {"radial 360", "ABQ 360\n", "kesp: line 3: invalid radial '360'\n"},
        {"four digits", "ABQ 0359\n", "kesp: line 3: expected 1- to 3-character radial\n"},
        {"radial not digits", "ABQ 3a0\n", "kesp: line 3: invalid radial '3A0'\n"},
        {"radial with a semicolon", "ABQ 1;\n", "kesp: line 3: invalid radial '1;'\n"},
        {"radial with a stray CR", "ABQ 90\r\r\n", "kesp: line 3: invalid radial '90\r'\n"},
        {"radial with a NUL", std::string("ABQ 9\0\n", 7), "ABQ 8@3:0-3 "},
        {"radial missing", "ABQ\n", "kesp: line 3: expected 1- to 3-character radial\n"},
        {"radial missing, separators after", "ABQ  \n", "kesp: line 3: expected 1- to 3-character radial\n"},
        {"unknown name", "XYZ 1\n", "kesp: line 3: node XYZ not found in database\n"},
        {"six letters", "ABCDEF 1\n", "kesp: line 3: node ABCDEF not found in database\n"},
        {"seven letters", "ABCDEFG 1\n", "kesp: line 3: expected 1- to 6-character node name\n"},
    };
    // The cases share the global plan and error text, which filed() sets up afresh on each call,
    // so their order does not matter.
    for (const Case& c : cases)
        EXPECT_EQ(filed(c.lines), c.filed) << c.why;
}

TEST(PlanParser, TheHundredAndFirstNodeIsOneTooMany)
{
    std::string lines;
    for (int k = 0; k < max_plan_nodes; ++k)
        lines += "AB 2\n";
    EXPECT_EQ(filed(lines + "AB 2\n"), "kesp: line 103: too many nodes (max=100)\n");
}

} // namespace
