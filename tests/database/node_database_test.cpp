#include "database/node_database.h"

#include <algorithm>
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

// The binary search over the table, as plainly as it can be written.
int searched_index(const std::string& name)
{
    int lo = 0;
    int hi = node_database.count + 1;
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        int order = std::string(name).compare(node_database.nodes[mid].name);
        if (order == 0)
            return mid;
        (order > 0 ? lo : hi) = mid;
    }
    return -1;
}

TEST(NodeDatabase, AnswersWhatTheBinarySearchAnswersOnAnyTable)
{
    std::uint32_t state = 11;
    auto below = [&state](int bound) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(bound));
    };
    // Names from a small alphabet, so that duplicates are common; a few with a high byte.
    auto random_name = [&below]() {
        std::string name;
        for (int length = 1 + below(3); length > 0; --length)
            name += "ABC\xC9"[below(4)];
        return name;
    };
    for (int table = 0; table < 200; ++table) {
        std::vector<NodeRow> rows(static_cast<std::size_t>(1 + below(599)));
        for (NodeRow& row : rows)
            row.name = random_name();
        if (below(2) == 0)  // sorted, as real files are, or as it comes
            std::sort(rows.begin(), rows.end(),
                      [](const NodeRow& a, const NodeRow& b) { return a.name < b.name; });
        set_node_database(nodes_bin(rows));
        for (int query = 0; query < 100; ++query) {
            std::string name = below(2) ? rows[static_cast<std::size_t>(below(static_cast<int>(rows.size())))].name
                                        : random_name();
            ASSERT_EQ(find_node(name.c_str()), searched_index(name)) << "table " << table << ", " << name;
            // As the plan parser asks: the name at the start of a word, whatever follows it.
            char word[8] = {'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
            std::memcpy(word, name.data(), name.size());
            ASSERT_EQ(find_node_in_word(word, name.size()), searched_index(name)) << "in a word: " << name;
        }
    }
}

} // namespace
