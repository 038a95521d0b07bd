#include "platform/text_input.h"

#include "platform/process_output.h"

namespace {

constexpr int ctrl_z = 0x1A;
constexpr std::size_t chunk_size = 4096;

// Makes at least one raw byte available. false at the end; sets `failed` on a read error.
bool fill(TextInput& input, bool* failed)
{
    if (input.position < input.pending.size())
        return true;
    input.pending.clear();
    input.position = 0;
    if (input.file == nullptr)
        return false;
    // What a plan typed at a terminal asked for is shown before it waits for more.
    flush_output();
    char chunk[chunk_size];
    long got = platform.read(input.file, chunk, chunk_size);
    if (got < 0) {
        *failed = true;
        return false;
    }
    if (got == 0)
        return false;
    input.pending.assign(chunk, static_cast<std::size_t>(got));
    return true;
}

// The next raw byte, text_end or text_read_error.
int next_raw(TextInput& input)
{
    bool failed = false;
    if (!fill(input, &failed))
        return failed ? text_read_error : text_end;
    return static_cast<unsigned char>(input.pending[input.position++]);
}

} // namespace

void start_text_input(TextInput& input, PlatformFile* file)
{
    input.file = file;
    input.pending.clear();
    input.position = 0;
    input.ended = false;
}

void start_text_from_bytes(TextInput& input, const std::string& text)
{
    start_text_input(input, nullptr);
    input.pending = text;
}

int next_text_char(TextInput& input)
{
    if (input.ended)
        return text_end;
    int c = next_raw(input);
    if (c == text_read_error)
        return c;
    if (c == text_end || c == ctrl_z) {
        input.ended = true;
        return text_end;
    }
    if (c != '\r')
        return c;
    bool failed = false;
    if (!fill(input, &failed))
        return failed ? text_read_error : '\r';
    if (input.pending[input.position] != '\n')
        return '\r';
    ++input.position;
    return '\n';
}
