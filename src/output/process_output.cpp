/*
 * Gathers the bytes bound for descriptors 1 and 2 in one fixed buffer each and hands them to
 * platform.write_stream in blocks. put_text and print_text copy into a buffer, while output_room
 * lends out its free end, which the caller fills and then counts with output_made. An append first
 * empties the other stream's buffer, so at most one of the two holds bytes at a time. The buffers
 * and the failure flag are shared by the whole process and used without a lock.
 */
#include "output/process_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

constexpr std::size_t buffer_size = 64 * 1024;

struct OutputBuffer {
    char bytes[buffer_size];
    // Stays at or below buffer_size, so that buffer_size - length cannot wrap.
    std::size_t length;
};

OutputBuffer buffers[2];
bool out_failed = false;

OutputBuffer& buffer_of(Stream stream)
{
    return buffers[stream == Stream::out ? 0 : 1];
}

void write_pending(Stream stream)
{
    OutputBuffer& buffer = buffer_of(stream);
    if (buffer.length == 0)
        return;
    bool written = platform.write_stream(stream == Stream::out ? 1 : 2, buffer.bytes, buffer.length);
    if (!written && stream == Stream::out)
        out_failed = true;
    // Emptied after a failed write too: the bytes are dropped, not retried, and callers can count
    // on having room again.
    buffer.length = 0;
}

Stream other(Stream stream)
{
    return stream == Stream::out ? Stream::err : Stream::out;
}

} // namespace

void put_text(Stream stream, const char* text, std::size_t size)
{
    OutputBuffer& buffer = buffer_of(stream);
    // Most text goes on after text of the same stream, with room for it.
    if (buffer_of(other(stream)).length == 0 && size <= buffer_size - buffer.length) {
        std::memcpy(buffer.bytes + buffer.length, text, size);
        buffer.length += size;
        return;
    }
    write_pending(other(stream));
    // A large text (a whole map) goes straight through after what is pending
    // rather than copied buffer by buffer: the same bytes, in the same order.
    if (size >= buffer_size) {
        write_pending(stream);
        bool written = platform.write_stream(stream == Stream::out ? 1 : 2, text, size);
        if (!written && stream == Stream::out)
            out_failed = true;
        return;
    }
    // With 65000 bytes pending and 1000 to add, 536 fill the buffer; the next pass writes all
    // 65536 and copies the other 464.
    while (size > 0) {
        if (buffer.length == buffer_size)
            write_pending(stream);
        std::size_t room = buffer_size - buffer.length;
        std::size_t part = size < room ? size : room;
        std::memcpy(buffer.bytes + buffer.length, text, part);
        buffer.length += part;
        text += part;
        size -= part;
    }
}

void put_text(Stream stream, const char* text)
{
    put_text(stream, text, std::strlen(text));
}

void print_text(Stream stream, const char* format, ...)
{
    char small[512];
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The first vsnprintf uses up its argument list, so a second pass needs its own copy.
    va_copy(again, arguments);
    int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return;
    }
    // A length of 511 still fits with its NUL; 512 takes the second pass, into 513 bytes. The NUL
    // is never passed on.
    if (static_cast<std::size_t>(length) < sizeof small) {
        put_text(stream, small, static_cast<std::size_t>(length));
    } else {
        std::string large(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(&large[0], large.size(), format, again);
        put_text(stream, large.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
}

void flush_output()
{
    write_pending(Stream::out);
    write_pending(Stream::err);
}

bool standard_output_failed()
{
    return out_failed;
}

bool write_output_now(Stream stream, const void* bytes, std::size_t size)
{
    flush_output();
    return platform.write_stream(stream == Stream::out ? 1 : 2, bytes, size);
}

void reset_output()
{
    buffers[0].length = 0;
    buffers[1].length = 0;
    out_failed = false;
}

namespace {

[[gnu::noinline]] char* output_room_after_writing(Stream stream, std::size_t size)
{
    if (size > buffer_size)
        return nullptr;
    write_pending(other(stream));
    OutputBuffer& buffer = buffer_of(stream);
    // Writing empties the whole buffer, so even a request of exactly buffer_size fits afterwards.
    if (buffer_size - buffer.length < size)
        write_pending(stream);
    return buffer.bytes + buffer.length;
}

} // namespace

char* output_room(Stream stream, std::size_t size)
{
    // Most text goes on after text of the same stream, with room for it: nothing to write first.
    OutputBuffer& buffer = buffer_of(stream);
    if (buffer_of(other(stream)).length == 0 && size <= buffer_size - buffer.length)
        return buffer.bytes + buffer.length;
    return output_room_after_writing(stream, size);
}

// Unchecked: `size` must not exceed what output_room was asked for, with no other output in
// between, as that could move the end.
void output_made(Stream stream, std::size_t size)
{
    buffer_of(stream).length += size;
}
