#include "database/node_database.h"

#include <cstring>
#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace {

TEST(NodeDatabase, ConvertsRangesToRoundedNauticalMiles)
{
    struct Case {
        std::uint16_t raw;
        int miles;
    } cases[] = {
        {0, 0}, {4, 1}, {3, 0}, {357, 50}, {1000, 140},
        {1825, 255},  // 255.97 rounds to 255.47 + 0.5 -> 255
        {1826, 0},    // 256.1 keeps its low 8 bits
        {65535, static_cast<int>(static_cast<long>(65535 * 0.1399822222222222 + 0.5) & 0xFF)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convert_range(c.raw), c.miles) << c.raw;
}

TEST(NodeDatabase, DecodesNameCoordinatesAndRange)
{
    struct Case {
        std::string field;
        const char* name;
    } cases[] = {
        {"AB CD", "AB"}, {"ABC  ", "ABC"}, {std::string("AB\0CD", 5), "AB"}, {"ABCDE", "ABCDE"},
        {" ABCD", ""},
    };
    for (const Case& c : cases) {
        std::string file = nodes_bin({{c.field, 0x1234, 0xABCD, 1000}});
        NodeRecord node = decode_node(reinterpret_cast<const unsigned char*>(file.data()));
        EXPECT_STREQ(node.name, c.name);
        EXPECT_EQ(node.coord_a, 0x1234);  // from offset 9
        EXPECT_EQ(node.coord_b, 0xABCD);  // from offset 7
        EXPECT_EQ(node.range_nm, 140);
    }
}

TEST(NodeDatabase, FindsByBinarySearch)
{
    set_node_database("");
    EXPECT_EQ(find_node("ABQ"), -1) << "empty file";

    set_node_database(nodes_bin({{"ABQ", 0, 0, 0}}));
    EXPECT_EQ(find_node("ABQ"), 1) << "one record";
    EXPECT_EQ(find_node("AB"), -1);
    EXPECT_EQ(find_node("ABQX"), -1);

    set_node_database(nodes_bin({{"A", 0, 0, 0}, {"B", 0, 0, 0}, {"C", 0, 0, 0}, {"D", 0, 0, 0}, {"E", 0, 0, 0}}));
    EXPECT_EQ(find_node("A"), 1) << "first";
    EXPECT_EQ(find_node("E"), 5) << "last";
    EXPECT_EQ(find_node("C"), 3);
    EXPECT_EQ(find_node("0"), -1);
    EXPECT_EQ(find_node("F"), -1);
    EXPECT_EQ(find_node("c"), -1) << "case counts";

    // Unsigned bytes: a name with a high byte sorts after Z.
    set_node_database(nodes_bin({{"A", 0, 0, 0}, {"Z", 0, 0, 0}, {"\xC9", 0, 0, 0}}));
    EXPECT_EQ(find_node("\xC9"), 3);
}

TEST(NodeDatabase, DuplicateNamesGiveTheFirstMidpointReached)
{
    // Midpoints for 4 nodes: 2 (B) first.
    set_node_database(nodes_bin({{"A", 1, 0, 0}, {"B", 2, 0, 0}, {"B", 3, 0, 0}, {"C", 4, 0, 0}}));
    EXPECT_EQ(find_node("B"), 2);
    // Midpoints for 5 nodes: 3 (A), then 1.
    set_node_database(nodes_bin({{"A", 1, 0, 0}, {"A", 2, 0, 0}, {"A", 3, 0, 0}, {"B", 4, 0, 0}, {"C", 5, 0, 0}}));
    EXPECT_EQ(find_node("A"), 3);
    EXPECT_EQ(find_node("B"), 4);
}

} // namespace
