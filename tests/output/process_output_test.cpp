#include "output/process_output.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

std::string decimal(std::uint64_t value)
{
    char text[24];
    return std::string(text, put_decimal(text, value));
}

TEST(ProcessOutput, PutDecimalWritesWhatPrintfWrites)
{
    // Every edge of a digit count and of the pairs of digits, up to the largest value.
    std::uint64_t values[] = {0, 1, 9, 10, 11, 99, 100, 101, 999, 1000, 10000, 12345, 4294967295u, 4294967296u,
                              9999999999999999999u, 10000000000000000000u, 18446744073709551615u};
    for (std::uint64_t value : values) {
        char expected[24];
        std::snprintf(expected, sizeof expected, "%" PRIu64, value);
        EXPECT_EQ(decimal(value), expected);
    }
    for (std::uint64_t value = 0; value < 100000; ++value)
        ASSERT_EQ(decimal(value), std::to_string(value));
    // The count of digits at every power of ten and of two.
    for (std::uint64_t power = 10; power <= 10000000000000000000u; power *= 10) {
        for (std::uint64_t value : {power - 1, power, power + 1})
            EXPECT_EQ(decimal(value), std::to_string(value));
        if (power == 10000000000000000000u)
            break;
    }
    for (int bit = 0; bit < 64; ++bit) {
        std::uint64_t power = std::uint64_t{1} << bit;
        for (std::uint64_t value : {power - 1, power, power + 1})
            EXPECT_EQ(decimal(value), std::to_string(value));
    }
}

} // namespace
