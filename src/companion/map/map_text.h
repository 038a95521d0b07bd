#pragma once
// The map's text: parts appended in turn, numbers with one decimal, words
// made safe for XML.

#include <cstddef>
#include <cstring>
#include <string>

// `text` made safe for XML and HTML: markup characters escaped, bytes above
// 127 taken as Latin-1, control characters replaced.
std::string xml_text(const std::string& text);

// `value` with one decimal, as "%.1f" writes it (but for ties, which round away from zero).
void append_decimal(std::string& out, double value);

// The same text at `at` (room for decimal_room bytes); returns its length.
constexpr std::size_t decimal_room = 24;
std::size_t put_decimal(char* at, double value);

// A number written with one decimal, and one written whole.
struct Num {
    double value;
};
struct Int {
    long value;
};

// The parts of a line gathered on the stack and appended to `out` at once:
// a map has a hundred thousand lines of a dozen parts each, and one append
// a part costs more than the copy.
struct PartBuffer {
    std::string* out;
    std::size_t length;
    char bytes[256];
};

inline void flush_parts(PartBuffer& buffer)
{
    if (buffer.length == 0)
        return;
    buffer.out->append(buffer.bytes, buffer.length);
    buffer.length = 0;
}

inline void add_bytes(PartBuffer& buffer, const char* text, std::size_t size)
{
    if (size > sizeof buffer.bytes - buffer.length) {
        flush_parts(buffer);
        if (size > sizeof buffer.bytes) {
            buffer.out->append(text, size);
            return;
        }
    }
    std::memcpy(buffer.bytes + buffer.length, text, size);
    buffer.length += size;
}

inline void add_part(PartBuffer& buffer, const char* text)
{
    add_bytes(buffer, text, std::strlen(text));
}

inline void add_part(PartBuffer& buffer, const std::string& text)
{
    add_bytes(buffer, text.data(), text.size());
}

inline void add_part(PartBuffer& buffer, Num number)
{
    if (decimal_room > sizeof buffer.bytes - buffer.length)
        flush_parts(buffer);
    buffer.length += put_decimal(buffer.bytes + buffer.length, number.value);
}

inline void add_part(PartBuffer& buffer, Int number)
{
    add_part(buffer, std::to_string(number.value));
}

// Appends each part to `out` in turn.
template <typename... Parts>
void emit(std::string& out, const Parts&... parts)
{
    // Its bytes are left as they are, not cleared: each is written before it is read.
    PartBuffer buffer;
    buffer.out = &out;
    buffer.length = 0;
    (add_part(buffer, parts), ...);
    flush_parts(buffer);
}
