#include "text/text_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "text/text_case.h"

#include "support/memory_platform.h"

namespace {

std::uint32_t random_state = 1;

int random_below(int bound)
{
    random_state = random_state * 1664525u + 1013904223u;
    return static_cast<int>((random_state >> 8) % static_cast<std::uint32_t>(bound));
}

// Bytes per read: 1 puts every byte of the text at the edge of a block; 0 a
// random amount from 1 to 7 each time.
int read_size = 1;

long read_some(PlatformFile* file, void* buffer, std::size_t size)
{
    std::size_t most = static_cast<std::size_t>(read_size > 0 ? read_size : 1 + random_below(7));
    return memory_platform().read(file, buffer, std::min(size, most));
}

// The text read in pieces of at most `max_length`, from a file read read_size bytes at a time.
// `dropped`, when given, says whether the input noted a CR LF read as LF.
std::string decode_in_pieces(const std::string& raw, int max_length, bool upper_case = false, bool* dropped = nullptr)
{
    Platform saved = platform;
    platform = memory_platform();
    platform.read = read_some;
    memory_files["text"] = raw;
    TextInput input{};
    start_text_input(input, platform.open_for_reading("text", false), upper_case);
    std::string text;
    char piece[127 + text_piece_slack];
    bool short_piece_seen = false;
    for (int length; (length = read_text_piece(input, piece, max_length)) > 0;) {
        EXPECT_LE(length, max_length);
        std::string got(piece, static_cast<std::size_t>(length));
        // A line feed ends a piece, and only the last piece may be short without one.
        EXPECT_EQ(got.find('\n'), got.back() == '\n' ? got.size() - 1 : std::string::npos);
        EXPECT_FALSE(short_piece_seen) << "a short piece before the end";
        short_piece_seen = length < max_length && got.back() != '\n';
        text += got;
    }
    platform.close_read(input.file);
    platform = saved;
    if (dropped != nullptr)
        *dropped = input.dropped_carriage_return;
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
        for (int max_length : {1, 2, 3, 7, 8, 9, 127})
            EXPECT_EQ(decode_in_pieces(c.raw, max_length), c.text) << c.why << ", pieces of " << max_length;
    }
}

// The rules stated plainly: the text ends at the first Ctrl-Z, and each CR
// directly before a LF goes.
std::string model(const std::string& raw, bool* dropped)
{
    std::string before_z = raw.substr(0, raw.find('\x1A'));
    std::string text;
    *dropped = false;
    for (std::size_t i = 0; i < before_z.size(); ++i) {
        if (before_z[i] == '\r' && i + 1 < before_z.size() && before_z[i + 1] == '\n') {
            *dropped = true;
            continue;
        }
        text += before_z[i];
    }
    return text;
}

// Lines are taken sixteen bytes at a time: a carriage return, a CR LF or a
// Ctrl-Z at each place in the first three of them, each piece length around
// it, with the file read whole or a few bytes at a time.
TEST(TextInput, SpecialBytesAtEveryPlaceOfTheSixteen)
{
    struct Kind {
        const char* why;
        std::string bytes;
    } kinds[] = {
        {"CR LF", "\r\n"},
        {"a lone CR", "\rB\n"},
        {"CR CR LF", "\r\r\n"},
        {"Ctrl-Z", "\x1A" "B\n"},
        {"CR then Ctrl-Z", "\r\x1A\n"},
        {"LF CR LF", "\n\r\n"},
        {"a tab before LF", "\t\n"},
        {"Ctrl-Z before LF", "\x1A\n"},
        {"a tab, then CR LF", "\t\r\n"},
    };
    for (const Kind& kind : kinds)
        for (int at = 0; at < 48; ++at) {
            std::string line = std::string(static_cast<std::size_t>(at), 'a') + kind.bytes;
            // After a first line (a CR LF one too), and followed by more, so that a piece ends mid-block.
            for (const std::string& raw : {line + "next\r\n", "x\n" + line + "y\r\n", "x\r\n" + line + "y\n", line}) {
                bool expected_dropped = false;
                std::string expected = model(raw, &expected_dropped);
                for (int max_length : {at - 1, at, at + 1, at + 2, at + 3, 127}) {
                    if (max_length < 1 || max_length > 127)
                        continue;
                    for (int reads : {1 << 20, 5}) {
                        read_size = reads;
                        bool dropped = false;
                        EXPECT_EQ(decode_in_pieces(raw, max_length, false, &dropped), expected)
                            << kind.why << " at " << at << ", pieces of " << max_length << ", reads of " << reads;
                        EXPECT_EQ(dropped, expected_dropped) << kind.why << " at " << at << ", pieces of " << max_length;
                    }
                }
                EXPECT_EQ(decode(raw), expected) << kind.why << " at " << at;
            }
        }
    read_size = 1;
}

// The file is read in blocks of text_block_size bytes: short lines whose CR LF, lone
// CR or Ctrl-Z falls on each side of a block's edge.
TEST(TextInput, SpecialBytesAtTheEdgeOfABlock)
{
    const std::string endings[] = {"\r\n", "\r.\n", "\x1A\n"};
    read_size = 1 << 20;
    for (const std::string& ending : endings)
        for (int shift = 0; shift < 14; ++shift) {
            std::string raw(static_cast<std::size_t>(shift), 'x');
            raw += "\r\n";
            while (raw.size() < text_block_size - 40)
                raw += "ABCDEFGHIJ\r\n";
            // The edge falls in these lines, at each of their bytes as `shift` goes.
            for (int line = 0; line < 8; ++line)
                raw += "abcdefghij" + ending;
            raw += "end\r\n";
            bool expected_dropped = false;
            std::string expected = model(raw, &expected_dropped);
            for (int max_length : {9, 10, 11, 127}) {
                bool dropped = false;
                ASSERT_EQ(decode_in_pieces(raw, max_length, false, &dropped), expected)
                    << "shift " << shift << ", pieces of " << max_length;
                EXPECT_EQ(dropped, expected_dropped);
            }
        }
    read_size = 1;
}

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
    const int max_lengths[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 127};
    random_state = 5;
    for (int text = 0; text < 3000; ++text) {
        std::string raw;
        int plain = 2 + random_below(12);  // the first letters are the common ones
        for (int length = random_below(text % 2 == 0 ? 40 : 200); length > 0; --length)
            raw += alphabet[random_below(random_below(4) == 0 ? static_cast<int>(sizeof alphabet) : plain)];
        int reads = random_below(3);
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
