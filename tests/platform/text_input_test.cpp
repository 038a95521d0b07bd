#include "platform/text_input.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/memory_platform.h"

namespace {

// The memory platform, but each read hands out a single byte, so that every
// byte of the text stands at the edge of a block.
long read_one_byte(PlatformFile* file, void* buffer, std::size_t size)
{
    return memory_platform().read(file, buffer, std::min<std::size_t>(size, 1));
}

// The text read in pieces of at most `max_length`, from a file read a byte at a time.
std::string decode_in_pieces(const std::string& raw, int max_length)
{
    Platform saved = platform;
    platform = memory_platform();
    platform.read = read_one_byte;
    memory_files["text"] = raw;
    TextInput input{};
    start_text_input(input, platform.open_for_reading("text"));
    std::string text;
    char piece[8];
    char same[256];
    for (int c = 0; c < 256; ++c)
        same[c] = static_cast<char>(c);
    for (int length; (length = read_text_piece(input, piece, max_length, same)) > 0;) {
        std::string got(piece, static_cast<std::size_t>(length));
        // A line feed ends a piece.
        EXPECT_EQ(got.find('\n'), got.back() == '\n' ? got.size() - 1 : std::string::npos);
        text += got;
    }
    platform.close_read(input.file);
    platform = saved;
    return text;
}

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
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.raw), c.text) << c.why;
        for (int max_length : {1, 2, 3, 7})
            EXPECT_EQ(decode_in_pieces(c.raw, max_length), c.text) << c.why << ", pieces of " << max_length;
    }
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
