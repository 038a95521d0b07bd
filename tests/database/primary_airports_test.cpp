/*
 * Checks id lookup and pins the order of the table, because an airport's position, 0 for ABQ to 25
 * for IAD, selects its row and column in the ROUTES.BIN index.
 */
#include "database/primary_airports.h"

#include <gtest/gtest.h>

TEST(PrimaryAirports, FindsExactUpperCaseIdsOnly)
{
    struct Case {
        const char* id;
        int index;
    } cases[] = {
        {"ABQ", 0}, {"ORD", 3}, {"IAD", 25}, {"ord", -1}, {"OR", -1}, {"ORDX", -1}, {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_primary(c.id), c.index) << c.id;
}

TEST(PrimaryAirports, TableOrderIsTheFileFormat)
{
    const char* expected = "ABQATLBOSORDCLEDFWDENDTWIAHMCILASLAXMIAMSPMSYJFKPHLPHXPITSTLSLCSANSFOSEATPAIAD";
    std::string all;
    for (const char* id : PrimaryAirportTable)
        all += id;
    EXPECT_EQ(all, expected);
}
