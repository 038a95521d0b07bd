#include "companion/check/plan_format.h"

#include <cstring>

#include "companion/plan_outline.h"
#include "plan/tokens.h"
#include "text/text_case.h"

namespace {

// Well below the 127 characters of one read of kesp's, so that no line
// changes how kesp cuts it.
constexpr std::size_t longest_formatted_line = 120;

// A formatted line is its words with one separator each and at most four
// blanks of indentation more than the line it comes from.
constexpr std::size_t formatted_room = longest_formatted_line + 8;

enum ByteClass : unsigned char { word_byte, separator_byte, unsafe_byte };

// Separators, and the bytes that kesp might read otherwise: a line with one stays as it is.
struct ByteClassTable {
    unsigned char of[256];
    constexpr ByteClassTable() : of()
    {
        for (int c = 0; c < 256; ++c)
            of[c] = separator_table.is[c] ? separator_byte : word_byte;
        of[0] = unsafe_byte;
        of[0x1A] = unsafe_byte;
        of[static_cast<unsigned char>('\r')] = unsafe_byte;
    }
};
constexpr ByteClassTable byte_classes{};

unsigned char byte_class(char c)
{
    return byte_classes.of[static_cast<unsigned char>(c)];
}

// Whether the `size` bytes at `word` are `keyword`.
template <std::size_t keyword_size>
bool word_is(const char* word, std::size_t size, const char (&keyword)[keyword_size])
{
    return size == keyword_size - 1 && std::memcmp(word, keyword, size) == 0;
}

// The canonical form of the line of `length` bytes at `line` (at most
// longest_formatted_line, neither blank nor a comment, its first word at
// `at`), written into `out` of formatted_room bytes: its length, or -1 when
// the line is kept as it is.
long formatted_line(const char* line, std::size_t length, std::size_t at, LineKind kind, char* out)
{
    std::size_t size = 0;
    bool unsafe = false;
    switch (kind) {
    case LineKind::direct:
    case LineKind::airway:
        std::memcpy(out, "  ", 2);
        size = 2;
        break;
    case LineKind::node:
        std::memcpy(out, "    ", 4);
        size = 4;
        break;
    default:
        break;
    }
    // Copies the word at `at` upper-cased; its size.
    auto copy_word = [&] {
        std::size_t first = size;
        for (; at < length; ++at) {
            char c = line[at];
            unsigned char kind_of = byte_class(c);
            if (kind_of == separator_byte)
                break;
            unsafe |= kind_of == unsafe_byte;
            out[size++] = upper_case_letter(c);
        }
        return size - first;
    };
    auto skip_separators = [&] {
        while (at < length && byte_class(line[at]) == separator_byte)
            ++at;
    };
    std::size_t first_word = size;
    std::size_t first_size = copy_word();
    // The words that take a separator of their own; the rest is kept as it stands.
    std::size_t used = 1;
    if (kind == LineKind::route && word_is(out + first_word, first_size, "ROUTE"))
        used = 3;
    else if (kind == LineKind::report && word_is(out + first_word, first_size, "REPORT"))
        used = 3;
    else if (kind == LineKind::airway && word_is(out + first_word, first_size, "AIRWAY"))
        used = 2;
    else if (kind == LineKind::node)
        used = 2;
    for (std::size_t i = 1; i < used; ++i) {
        skip_separators();
        if (at == length)
            break;
        out[size++] = i == 2 ? '-' : ' ';
        copy_word();
    }
    skip_separators();
    if (at < length) {
        // The rest up to its last word.
        std::size_t last = at;
        for (std::size_t k = at; k < length; ++k) {
            unsigned char kind_of = byte_class(line[k]);
            if (kind_of != separator_byte)
                last = k + 1;
            unsafe |= kind_of == unsafe_byte;
        }
        out[size++] = ' ';
        std::memcpy(out + size, line + at, last - at);
        size += last - at;
    }
    return unsafe ? -1 : static_cast<long>(size);
}

// The lines of a plan taken in turn, each with its canonical form.
struct FormatWalk {
    const char* text;
    std::size_t size;
    std::size_t at;           // the start of the next line
    std::size_t start;        // the line last taken: its start,
    std::size_t length;       // its length without the line ending,
    std::size_t end;          // and where its line ending ends
    bool changes;             // whether the canonical form differs
    std::size_t formatted_length;
    char formatted[formatted_room];  // the canonical form, when it differs
};

// Takes the next line; false after the last.
bool next_line(FormatWalk& walk)
{
    if (walk.at >= walk.size)
        return false;
    const char* line = walk.text + walk.at;
    std::size_t left = walk.size - walk.at;
    const char* newline = static_cast<const char*>(std::memchr(line, '\n', left));
    std::size_t length = newline == nullptr ? left : static_cast<std::size_t>(newline - line);
    walk.start = walk.at;
    walk.end = newline == nullptr ? walk.size : walk.at + length + 1;
    if (newline != nullptr && length > 0 && line[length - 1] == '\r')
        --length;
    walk.length = length;
    walk.at = walk.end;
    walk.changes = false;
    std::size_t at = 0;
    while (at < length && byte_class(line[at]) == separator_byte)
        ++at;
    LineKind kind = line_kind(line + at, length - at);
    if (kind == LineKind::blank || kind == LineKind::comment || length > longest_formatted_line)
        return true;
    if (walk.start == 0 && length >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0)
        return true;
    long size = formatted_line(line, length, at, kind, walk.formatted);
    if (size < 0 || static_cast<std::size_t>(size) > longest_formatted_line)
        return true;
    walk.formatted_length = static_cast<std::size_t>(size);
    walk.changes = walk.formatted_length != length || std::memcmp(walk.formatted, line, length) != 0;
    return true;
}

} // namespace

std::string format_plan(const std::string& text)
{
    std::string out;
    FormatWalk walk{text.data(), text.size(), 0, 0, 0, 0, false, 0, {}};
    // Lines that stay are copied a run at a time, from `kept` on.
    std::size_t kept = 0;
    while (next_line(walk)) {
        if (!walk.changes)
            continue;
        if (out.empty())
            out.reserve(text.size() + text.size() / 4);
        out.append(text, kept, walk.start - kept);
        out.append(walk.formatted, walk.formatted_length);
        out.append(text, walk.start + walk.length, walk.end - walk.start - walk.length);
        kept = walk.end;
    }
    if (kept == 0)
        return text;
    out.append(text, kept, std::string::npos);
    return out;
}

bool plan_is_formatted(const std::string& text)
{
    FormatWalk walk{text.data(), text.size(), 0, 0, 0, 0, false, 0, {}};
    while (next_line(walk))
        if (walk.changes)
            return false;
    return true;
}
