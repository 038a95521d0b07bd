#pragma once
// The map's text: parts appended in turn, numbers with one decimal, words
// made safe for XML.

#include <string>

// `text` made safe for XML and HTML: markup characters escaped, bytes above
// 127 taken as Latin-1, control characters replaced.
std::string xml_text(const std::string& text);

// `value` with one decimal, as "%.1f" writes it (but for ties, which round away from zero).
void append_decimal(std::string& out, double value);

// A number written with one decimal, and one written whole.
struct Num {
    double value;
};
struct Int {
    long value;
};

inline void append_part(std::string& out, const char* text)
{
    out += text;
}

inline void append_part(std::string& out, const std::string& text)
{
    out += text;
}

inline void append_part(std::string& out, Num number)
{
    append_decimal(out, number.value);
}

inline void append_part(std::string& out, Int number)
{
    out += std::to_string(number.value);
}

// Appends each part to `out` in turn.
template <typename... Parts>
void emit(std::string& out, const Parts&... parts)
{
    (append_part(out, parts), ...);
}
