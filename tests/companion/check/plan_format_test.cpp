// The canonical layout: what changes, what is kept, and that a second pass
// changes nothing.
#include <gtest/gtest.h>

#include "companion/check/plan_format.h"

namespace {

TEST(PlanFormat, CanonicalLayoutTable)
{
    struct Case {
        std::string before;
        std::string after;
    } cases[] = {
        {"route abq,phx\ndirect\nprf\t246\n", "ROUTE ABQ-PHX\n  DIRECT\n    PRF 246\n"},
        {"   report phx abq\n", "REPORT PHX-ABQ\n"},
        {"ROUTE ABQ-PHX\r\n airway v185\r\n  sdyt-238  note\r\n", "ROUTE ABQ-PHX\r\n  AIRWAY V185\r\n    SDYT 238 note\r\n"},
        {"; a comment, Kept\n\n   \nroute abq-phx ; why\n", "; a comment, Kept\n\n   \nROUTE ABQ-PHX ; why\n"},
        // A keyword glued to a word stays glued: kesp reads the word whole.
        {"ROUTEABQ-PHX\n  DIRECTX 10\n", "ROUTEABQ PHX\n  DIRECTX 10\n"},
        // Lines kesp might read otherwise stay as they are.
        {"\xEF\xBB\xBFroute abq-phx\n", "\xEF\xBB\xBFroute abq-phx\n"},
        {std::string("prf\0 246\n", 9), std::string("prf\0 246\n", 9)},
        {"x\x1A y\n", "x\x1A y\n"},
        {"prf " + std::string(130, 'a') + "\n", "prf " + std::string(130, 'a') + "\n"},
        {"  prf 246", "    PRF 246"},
        {"", ""},
        // Indented past 120 characters, a line stays; at 120 it is formatted.
        {"prf 1 " + std::string(111, 'b') + "\n", "prf 1 " + std::string(111, 'b') + "\n"},
        {"prf 1 " + std::string(110, 'b') + "\n", "    PRF 1 " + std::string(110, 'b') + "\n"},
        // The first change is the last line, or one that only loses a separator.
        {"ROUTE ABQ-PHX\n  DIRECT\nprf 246", "ROUTE ABQ-PHX\n  DIRECT\n    PRF 246"},
        {"ROUTE ABQ-PHX\r\n  DIRECT \r\n", "ROUTE ABQ-PHX\r\n  DIRECT\r\n"},
        {"route\n  airway\nroute abq\n", "ROUTE\n  AIRWAY\nROUTE ABQ\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_plan(c.before), c.after) << c.before;
        EXPECT_EQ(format_plan(c.after), c.after) << "idempotent: " << c.after;
        EXPECT_EQ(plan_is_formatted(c.before), c.before == c.after) << c.before;
        EXPECT_TRUE(plan_is_formatted(c.after)) << c.after;
    }
}

} // namespace
