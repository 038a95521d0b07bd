/*
 * Checks the decoding of raw plan text: line ends, the Ctrl-Z end mark and upper-casing. The text
 * is read in two ways, one character at a time from bytes in memory and in pieces from a file
 * whose reads are cut short on purpose, and both must give the same characters. The piece reader
 * goes through the global platform, which is swapped for an in-memory one and put back after each
 * text. The read size is shared state too: tests that change it set it back to 1.
 */
#include "platform/text_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "platform/text_case.h"

#include "support/memory_platform.h"

namespace {

std::uint32_t random_state = 1;

// A linear congruential generator giving 0 to bound - 1; the bound must be positive. The state
// wraps at 32 bits, and its low eight bits are dropped because they repeat with short periods.
int random_below(int bound)
{
    random_state = random_state * 1664525u + 1013904223u;
    return static_cast<int>((random_state >> 8) % static_cast<std::uint32_t>(bound));
}

// Bytes per read: 1 puts every byte of the text at the edge of a block; 0 a
// random amount from 1 to 7 each time.
int read_size = 1;

// Stands in for the platform's read and hands on at most the chosen number of bytes, so the reader
// has to cope with short reads before the end of the file.
long read_some(PlatformFile* file, void* buffer, std::size_t size)
{
    std::size_t most = static_cast<std::size_t>(read_size > 0 ? read_size : 1 + random_below(7));
    return memory_platform().read(file, buffer, std::min(size, most));
}

// The text read in pieces of at most `max_length`, from a file read read_size bytes at a time.
std::string decode_in_pieces(const std::string& raw, int max_length, bool upper_case = false)
{
    // The global platform is replaced for the whole decoding, including the close, and restored
    // last. The checks inside are EXPECTs, which do not return early and so cannot skip the
    // restore.
    Platform saved = platform;
    platform = memory_platform();
    platform.read = read_some;
    memory_files["text"] = raw;
    TextInput input{};
    start_text_input(input, platform.open_for_reading("text", false), upper_case);
    std::string text;
    // The buffer is sized for pieces of up to 127 characters plus the slack, so max_length must
    // not be larger.
    char piece[127 + text_piece_slack];
    // Set once a piece is both shorter than asked and without a line feed. That is allowed for the
    // last piece only, so any piece after it fails the check.
    bool short_piece_seen = false;
    for (int length; (length = read_text_piece(input, piece, max_length)) > 0;) {
        std::string got(piece, static_cast<std::size_t>(length));
        // A line feed ends a piece, and only the last piece may be short without one.
        EXPECT_EQ(got.find('\n'), got.back() == '\n' ? got.size() - 1 : std::string::npos);
        EXPECT_FALSE(short_piece_seen) << "a short piece before the end";
        short_piece_seen = length < max_length && got.back() != '\n';
        text += got;
    }
    platform.close_read(input.file);
    platform = saved;
    return text;
}

// The reference reading, character by character. The result is kept as an int until it has been
// compared with text_end, so a byte such as 0xE1 is not taken for the end.
std::string decode(const std::string& raw)
{
    TextInput input;
    start_text_from_bytes(input, raw);
    std::string text;
    for (int c = next_text_char(input); c != text_end; c = next_text_char(input))
        text.push_back(static_cast<char>(c));
    return text;
}

// Each text is decoded by the character reader and then in pieces of several lengths. read_size is
// 1 here, so a CR and its LF arrive in separate reads, and the CR must be held until the next byte
// is known. The literals are split after \x1A because a following C or D would be read as part of
// the hex escape.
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
        for (int max_length : {1, 2, 3, 7, 8, 9, 127})
            EXPECT_EQ(decode_in_pieces(c.raw, max_length), c.text) << c.why << ", pieces of " << max_length;
    }
}

// The end is final: the second call after Ctrl-Z must return text_end again and not the B behind
// it.
TEST(TextInput, NothingIsReadAfterCtrlZ)
{
    TextInput input;
    start_text_from_bytes(input, "A\x1A" "B");
    EXPECT_EQ(next_text_char(input), 'A');
    EXPECT_EQ(next_text_char(input), text_end);
    EXPECT_EQ(next_text_char(input), text_end);
}

TEST(TextInput, PiecesGiveTheCharactersOfTheTextWhateverTheReads)
{
    // Long plain runs too, which are taken eight bytes at a time.
    const char alphabet[] = {'A', 'a', 'z', ' ', '\r', '\n', '\x1A', '\0', ',', 'q', 'Q', '\xE1', '{', '`'};
    // Lengths just below, at and above 8 and 16 put the end of a piece on either side of a word
    // boundary.
    const int max_lengths[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 127};
    random_state = 5;
    for (int text = 0; text < 3000; ++text) {
        std::string raw;
        int plain = 2 + random_below(12);  // the first letters are the common ones
        // Three draws in four use only the first `plain` letters, the fourth the whole alphabet. A
        // small `plain` thus gives long runs of letters with a few special bytes between them. The
        // length may be 0, which covers empty text.
        for (int length = random_below(text % 2 == 0 ? 40 : 200); length > 0; --length)
            raw += alphabet[random_below(random_below(4) == 0 ? static_cast<int>(sizeof alphabet) : plain)];
        int reads = random_below(3);
        // Picks one of three kinds of read: random sizes, a fixed size of 1 to 3 bytes, or 64
        // bytes.
        read_size = reads == 0 ? 0 : reads == 1 ? 1 + random_below(3) : 64;
        int max_length = max_lengths[random_below(static_cast<int>(std::size(max_lengths)))];
        ASSERT_EQ(decode_in_pieces(raw, max_length), decode(raw))
            << "text " << text << ", reads of " << read_size << ", pieces of " << max_length;
        ASSERT_EQ(decode_in_pieces(raw, max_length, true), upper_cased(decode(raw)))
            << "upper-cased: text " << text << ", reads of " << read_size << ", pieces of " << max_length;
    }
    read_size = 1;
}

TEST(TextInput, UpperCasingChangesOnlyTheLettersAToZ)
{
    // Line feed, CR and Ctrl-Z are left out because they would end a piece, join a line end or end
    // the text. The remaining bytes decode to themselves, so the result can be compared with the
    // raw text upper-cased.
    std::string every_byte;
    for (int c = 0; c < 256; ++c)
        if (c != '\n' && c != '\r' && c != 0x1A)
            every_byte += static_cast<char>(c);
    read_size = 64;
    // At every alignment to the eight-byte words.
    for (int shift = 0; shift < 8; ++shift) {
        std::string raw = std::string(static_cast<std::size_t>(shift), 'x') + every_byte + "\n";
        EXPECT_EQ(decode_in_pieces(raw, 127, true), upper_cased(raw)) << "shifted by " << shift;
    }
    read_size = 1;
}

} // namespace
