#include "platform/text_input.h"

#include <gtest/gtest.h>

namespace {

std::string decode(const std::string& raw)
{
    TextInput input;
    start_text_from_bytes(input, raw);
    std::string text;
    for (int c = next_text_char(input); c != text_end; c = next_text_char(input))
        text.push_back(static_cast<char>(c));
    return text;
}

TEST(TextInput, AppliesTextModeRules)
{
    struct Case {
        const char* why;
        std::string raw;
        std::string text;
    } cases[] = {
        {"CR LF becomes LF", "A\r\nB\r\n", "A\nB\n"},
        {"a stray CR stays", "A\rB\n", "A\rB\n"},
        {"CR CR LF keeps the first CR", "90\r\r\n", "90\r\n"},
        {"CR at the very end stays", "A\r", "A\r"},
        {"Ctrl-Z ends the text mid-line", std::string("AB\x1A" "CD\n", 6), "AB"},
        {"CR before Ctrl-Z stays", std::string("A\r\x1A\n", 4), "A\r"},
        {"NUL bytes pass through", std::string("A\0B", 3), std::string("A\0B", 3)},
        {"LF CR is not a line end pair", "A\n\rB", "A\n\rB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.raw), c.text) << c.why;
}

TEST(TextInput, NothingIsReadAfterCtrlZ)
{
    TextInput input;
    start_text_from_bytes(input, "A\x1A" "B");
    EXPECT_EQ(next_text_char(input), 'A');
    EXPECT_EQ(next_text_char(input), text_end);
    EXPECT_EQ(next_text_char(input), text_end);
}

} // namespace
