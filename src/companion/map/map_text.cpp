#include "companion/map/map_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "output/process_output.h"

std::size_t put_decimal(char* at, double value)
{
    double scaled = std::fabs(value) * 10;
    if (!(scaled < 1e17)) {
        const char* word = value != value ? "nan" : value < 0 ? "-inf" : "inf";
        std::size_t length = std::strlen(word);
        std::memcpy(at, word, length);
        return length;
    }
    // Rounded half away from zero as std::round does, without its call: the
    // fraction left by the whole part is exact below 1e17. (Converted through
    // a signed integer, which the processor converts in one instruction.)
    auto truncated = static_cast<long long>(scaled);
    auto whole = static_cast<unsigned long long>(truncated);
    whole += scaled - static_cast<double>(truncated) >= 0.5 ? 1 : 0;
    // The whole part written as every number is, then the point and the tenth.
    char* start = at;
    if (value < 0 && whole != 0)
        *at++ = '-';
    at = put_decimal(at, static_cast<std::uint64_t>(whole / 10));
    *at++ = '.';
    *at++ = static_cast<char>('0' + whole % 10);
    return static_cast<std::size_t>(at - start);
}

void append_decimal(std::string& out, double value)
{
    char text[decimal_room];
    out.append(text, put_decimal(text, value));
}

namespace {

// A byte written as it is: line ends and tabs too, as plan text has them.
constexpr bool plain_byte(unsigned char c)
{
    return (c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"') || c == '\n' || c == '\t';
}

// The same, looked up: a route's plan text is looked at byte by byte.
struct PlainBytes {
    bool plain[256];
};

constexpr PlainBytes plain_bytes()
{
    PlainBytes table{};
    for (int c = 0; c < 256; ++c)
        table.plain[c] = plain_byte(static_cast<unsigned char>(c));
    return table;
}

constexpr PlainBytes plain_table = plain_bytes();

bool is_plain(unsigned char c)
{
    return plain_table.plain[c];
}

void append_escaped(std::string& out, unsigned char c)
{
    if (c == '&')
        out += "&amp;";
    else if (c == '<')
        out += "&lt;";
    else if (c == '>')
        out += "&gt;";
    else if (c == '"')
        out += "&quot;";
    else if (c >= 0x80)
        out += "&#" + std::to_string(c) + ";";
    else
        out += "&#xFFFD;";
}

} // namespace

std::string xml_text(const std::string& text)
{
    std::string out;
    // Plain bytes are copied a run at a time: most texts (names, pairs, a
    // route's plan text) are nothing but.
    std::size_t run = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        if (is_plain(c))
            continue;
        out.append(text, run, k - run);
        append_escaped(out, c);
        run = k + 1;
    }
    if (run == 0)
        return text;
    out.append(text, run, text.size() - run);
    return out;
}
