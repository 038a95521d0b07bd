#include "text/text_input.h"

#include <cstdint>
#include <cstring>

#include "output/process_output.h"
#include "text/text_case.h"

namespace {

constexpr char ctrl_z = 0x1A;

constexpr std::uint64_t each_byte(unsigned char c)
{
    return 0x0101010101010101u * c;
}

// upper_case_letter on each byte of `word`: only a to z change.
std::uint64_t upper_cased_word(std::uint64_t word)
{
    std::uint64_t low_seven = word & each_byte(0x7F);
    std::uint64_t from_a = low_seven + each_byte(0x80 - 'a');
    std::uint64_t after_z = low_seven + each_byte(0x80 - 'z' - 1);
    std::uint64_t letters = from_a & ~after_z & ~word & each_byte(0x80);
    return word - (letters >> 2);
}

// Upper-cases a block as it comes in, eight bytes at a time, so that lines
// are taken from it as they stand.
void upper_case_block(char* bytes, std::size_t size)
{
    std::size_t at = 0;
    for (; size - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        word = upper_cased_word(word);
        std::memcpy(bytes + at, &word, 8);
    }
    for (; at < size; ++at)
        bytes[at] = upper_case_letter(bytes[at]);
}

// Where the next carriage return or Ctrl-Z stands, from `position` on.
void find_special(TextInput& input)
{
    const char* from = input.block.data() + input.position;
    std::size_t left = input.filled - input.position;
    const void* cr = std::memchr(from, '\r', left);
    std::size_t end = cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - from) : left;
    const void* z = std::memchr(from, ctrl_z, end);
    if (z != nullptr)
        end = static_cast<std::size_t>(static_cast<const char*>(z) - from);
    input.special_at = input.position + end;
}

void take_bytes(TextInput& input, std::size_t size)
{
    if (input.upper_case)
        upper_case_block(input.block.data(), size);
    input.position = 0;
    input.filled = size;
    find_special(input);
}

// Makes at least one byte available. false at the end; sets `failed` on a read error.
bool fill(TextInput& input, bool* failed)
{
    if (input.position < input.filled)
        return true;
    input.position = 0;
    input.filled = 0;
    input.special_at = 0;
    if (input.file == nullptr)
        return false;
    // What a plan typed at a terminal asked for is shown before it waits for more.
    flush_output();
    input.block.resize(text_block_size + text_piece_slack);
    long got = platform.read(input.file, input.block.data(), text_block_size);
    if (got < 0) {
        *failed = true;
        return false;
    }
    take_bytes(input, static_cast<std::size_t>(got));
    return got > 0;
}

} // namespace

void start_text_input(TextInput& input, PlatformFile* file, bool upper_case)
{
    input.file = file;
    input.position = 0;
    input.filled = 0;
    input.special_at = 0;
    input.ended = false;
    input.upper_case = upper_case;
    input.dropped_carriage_return = false;
}

void start_text_from_bytes(TextInput& input, const std::string& text, bool upper_case)
{
    start_text_input(input, nullptr, upper_case);
    input.block.assign(text.begin(), text.end());
    input.block.resize(text.size() + text_piece_slack);
    take_bytes(input, text.size());
}

int next_text_char(TextInput& input)
{
    if (input.ended)
        return text_end;
    bool failed = false;
    if (!fill(input, &failed)) {
        if (failed)
            return text_read_error;
        input.ended = true;
        return text_end;
    }
    char c = input.block[input.position++];
    if (input.position > input.special_at)
        find_special(input);  // it was this byte
    if (c == ctrl_z) {
        input.ended = true;
        return text_end;
    }
    if (c != '\r')
        return static_cast<unsigned char>(c);
    if (!fill(input, &failed))
        return failed ? text_read_error : '\r';
    if (input.block[input.position] != '\n')
        return '\r';
    ++input.position;
    input.dropped_carriage_return = true;
    return '\n';
}

int read_text_piece_slowly(TextInput& input, char* piece, int max_length)
{
    int length = 0;
    while (length < max_length) {
        if (input.special_at < input.position)
            find_special(input);
        // Plain bytes already read are copied from the block, up to a line feed.
        std::size_t at = input.position;
        std::size_t plain = input.ended ? 0 : input.special_at - at;
        std::size_t room = static_cast<std::size_t>(max_length - length);
        std::size_t run = plain < room ? plain : room;
        if (run > 0) {
            const char* from = input.block.data() + at;
            const void* line_feed = std::memchr(from, '\n', run);
            std::size_t taken =
                line_feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - from) + 1 : run;
            std::memcpy(piece + length, from, taken);
            length += static_cast<int>(taken);
            input.position = at + taken;
            if (line_feed != nullptr || length == max_length)
                break;
        }
        // A carriage return, Ctrl-Z, or the block used up.
        int c = next_text_char(input);
        if (c == text_read_error)
            return text_read_error;
        if (c == text_end)
            break;
        piece[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return length;
}
