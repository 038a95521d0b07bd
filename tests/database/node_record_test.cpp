/*
 * Compares the NODES.BIN record codec with fixture bytes written independently, then sends the
 * same kind of fields through it and back. Encoding is checked first against those outside bytes,
 * because a round trip alone would also pass if both directions shared a wrong offset. Each
 * decoded record is also read by decode_node, which must agree with the field decoder on name and
 * coordinates.
 */
#include "database/node_record.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "support/fixtures.h"

namespace {

std::string encoded(const NodeFields& fields)
{
    unsigned char bytes[node_record_size];
    std::memset(bytes, 0xEE, sizeof bytes);  // every byte must be written
    encode_node(fields, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The fixtures write NODES.BIN by hand, byte by byte: the codec must agree with them.
TEST(NodeRecord, EncodesEveryFieldAtItsOffset)
{
    struct Case {
        NodeFields fields;
        NodeRow row;
    } cases[] = {
        {{"ABQ", 0x15, 0x15, 0x1234, 0xABCD, 357}, {"ABQ", 0x1234, 0xABCD, 357}},
        {{"ABCDE", 0x15, 0x15, 0, 0, 0}, {"ABCDE", 0, 0, 0}},    // a full name has no terminator
        {{"A", 0x15, 0x15, 65535, 1, 65535}, {"A", 65535, 1, 65535}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(encoded(c.fields)), hex(nodes_bin({c.row}))) << c.fields.name;

    // The table above uses 0x15 for both of these bytes, so swapping them would go unseen there;
    // two different values pin hundredths to offset 5 and whole_mhz to offset 6.
    NodeFields frequency = {"X", 0x47, 0xC3, 0, 0, 0};
    std::string bytes = encoded(frequency);
    EXPECT_EQ(static_cast<unsigned char>(bytes[5]), 0x47);
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 0xC3);
}

TEST(NodeRecord, DecodingGivesBackWhatWasEncoded)
{
    const NodeFields cases[] = {
        {"ABQ", 0x15, 0x15, 0x1234, 0xABCD, 357},
        {"ABCDE", 0, 0x40, 1, 2, 3},
        {"Z", 0x99, 0xFF, 65535, 65535, 65535},
        {"", 0, 0, 0, 0, 0},
    };
    for (const NodeFields& fields : cases) {
        std::string bytes = encoded(fields);
        NodeFields back = decode_node_fields(reinterpret_cast<const unsigned char*>(bytes.data()));
        EXPECT_STREQ(back.name, fields.name);
        EXPECT_EQ(back.hundredths, fields.hundredths) << fields.name;
        EXPECT_EQ(back.whole_mhz, fields.whole_mhz) << fields.name;
        EXPECT_EQ(back.coord_a, fields.coord_a) << fields.name;
        EXPECT_EQ(back.coord_b, fields.coord_b) << fields.name;
        EXPECT_EQ(back.raw_range, fields.raw_range) << fields.name;

        // decode_node gives the range already converted, so it is compared through convert_range:
        // a raw 357 comes back as 50, not 357.
        NodeRecord node = decode_node(reinterpret_cast<const unsigned char*>(bytes.data()));
        EXPECT_STREQ(node.name, fields.name);
        EXPECT_EQ(node.coord_a, fields.coord_a);
        EXPECT_EQ(node.coord_b, fields.coord_b);
        EXPECT_EQ(node.range_nm, convert_range(fields.raw_range));
    }
}

} // namespace
