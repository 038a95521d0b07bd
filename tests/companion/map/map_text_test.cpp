#include "companion/map/map_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

std::string decimal(double value)
{
    std::string out;
    append_decimal(out, value);
    return out;
}

// The tenths rounded half away from zero, written out digit by digit. The
// half is added in long double, where the sum is exact: MinGW's std::round
// adds it in double and rounds 0.49999999999999994 up.
std::string rounded_tenths(double value)
{
    long double tenths = std::floor(static_cast<long double>(std::fabs(value) * 10) + 0.5L);
    auto whole = static_cast<unsigned long long>(tenths);
    std::string sign = value < 0 && whole > 0 ? "-" : "";
    return sign + std::to_string(whole / 10) + "." + std::to_string(whole % 10);
}

} // namespace

TEST(MapText, ADecimalIsRoundedToTenthsHalfAwayFromZero)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0.0"},           {-0.04, "0.0"},        {0.05, "0.1"},        {-0.05, "-0.1"},
        {2.25, "2.3"},        {-2.25, "-2.3"},       {12.34, "12.3"},      {99.96, "100.0"},
        {0.0499999999999999, "0.0"}, {1e15, "1000000000000000.0"}, {-1e17, "-inf"},
        {1e300, "inf"},       {NAN, "nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decimal(c.value), c.text) << c.value;
    // Just under a half tenth, where adding a half and cutting would round up.
    double under_half = std::nextafter(0.5, 0.0) / 10;
    EXPECT_EQ(decimal(under_half), rounded_tenths(under_half));
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> spread(-1e6, 1e6);
    std::uniform_int_distribution<int> tenths(-100000, 100000);
    for (int k = 0; k < 100000; ++k) {
        double value = k % 2 == 0 ? spread(random) : tenths(random) / 10.0 + (k % 4 == 1 ? 0.05 : -0.05);
        ASSERT_EQ(decimal(value), rounded_tenths(value)) << value;
    }
}

TEST(MapText, MarkupIsEscapedAndPlainTextKept)
{
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"ABQ-ATL", "ABQ-ATL"},
        {"", ""},
        {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
        {"tab\tand\nline", "tab\tand\nline"},
        {"bell\a", "bell&#xFFFD;"},
        {"caf\xe9", "caf&#233;"},
        {"&", "&amp;"},
        {"<<x>>", "&lt;&lt;x&gt;&gt;"},
        {"\xff" "end", "&#255;end"},
        {"ABQ TO ATL\n  V12 ONM\n", "ABQ TO ATL\n  V12 ONM\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xml_text(c.text), c.escaped) << c.text;
}

// Parts longer than the buffer a line is gathered in, or that fill it, come
// out whole and in order.
TEST(MapText, EmittedPartsComeOutInOrderWhateverTheirLength)
{
    for (std::size_t length : {0, 1, 200, 255, 256, 257, 1000}) {
        std::string long_part(length, 'x');
        std::string out = "before ";
        emit(out, "<a ", long_part, Num{-2.25}, " ", long_part, Int{-42}, Num{1e300}, "/>");
        EXPECT_EQ(out, "before <a " + long_part + "-2.3 " + long_part + "-42inf/>") << length;
    }
    std::string many;
    std::string expected;
    for (int k = 0; k < 40; ++k) {
        emit(many, "part ", Num{k / 10.0}, ", ", Num{123456.75}, ";");
        expected += "part " + std::to_string(k / 10) + "." + std::to_string(k % 10) + ", 123456.8;";
    }
    EXPECT_EQ(many, expected);
}
