#include "platform/text_input.h"

#include "platform/process_output.h"

namespace {

constexpr char ctrl_z = 0x1A;
constexpr std::size_t block_size = 65536;

// Makes at least one raw byte available. false at the end; sets `failed` on a read error.
bool fill(TextInput& input, bool* failed)
{
    if (input.position < input.filled)
        return true;
    input.position = 0;
    input.filled = 0;
    if (input.file == nullptr)
        return false;
    // What a plan typed at a terminal asked for is shown before it waits for more.
    flush_output();
    input.block.resize(block_size);
    long got = platform.read(input.file, input.block.data(), block_size);
    if (got < 0) {
        *failed = true;
        return false;
    }
    input.filled = static_cast<std::size_t>(got);
    return got > 0;
}

} // namespace

void start_text_input(TextInput& input, PlatformFile* file)
{
    input.file = file;
    input.position = 0;
    input.filled = 0;
    input.ended = false;
}

void start_text_from_bytes(TextInput& input, const std::string& text)
{
    start_text_input(input, nullptr);
    input.block.assign(text.begin(), text.end());
    input.filled = text.size();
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
    return '\n';
}

namespace {

// The bytes that end a run of plain text: line feed, carriage return, Ctrl-Z.
struct RunEnds {
    bool ends[256] = {};
    RunEnds()
    {
        ends[static_cast<unsigned char>('\n')] = true;
        ends[static_cast<unsigned char>('\r')] = true;
        ends[static_cast<unsigned char>(ctrl_z)] = true;
    }
};
const RunEnds run_ends;

} // namespace

int read_text_piece(TextInput& input, char* piece, int max_length, const char* translate)
{
    int length = 0;
    while (length < max_length) {
        // Plain bytes already read are taken straight from the block, one test each.
        const unsigned char* block = reinterpret_cast<const unsigned char*>(input.block.data());
        std::size_t at = input.position;
        std::size_t stop = input.ended ? at : input.filled;
        std::size_t room = static_cast<std::size_t>(max_length - length);
        std::size_t run = stop - at < room ? stop - at : room;
        std::size_t i = 0;
        while (i < run && !run_ends.ends[block[at + i]]) {
            piece[length + static_cast<int>(i)] = translate[block[at + i]];
            ++i;
        }
        length += static_cast<int>(i);
        at += i;
        if (i < run && block[at] == '\n') {
            piece[length++] = translate[static_cast<unsigned char>('\n')];
            input.position = at + 1;
            return length;
        }
        input.position = at;
        if (length == max_length)
            break;
        // A carriage return, Ctrl-Z, or the block used up.
        int c = next_text_char(input);
        if (c == text_read_error)
            return text_read_error;
        if (c == text_end)
            break;
        piece[length++] = translate[c];
        if (c == '\n')
            break;
    }
    return length;
}
