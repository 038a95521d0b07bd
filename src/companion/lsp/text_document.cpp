/*
 * Turns the line and character pairs of a client into byte offsets and back, and keeps the table
 * of line starts in step with the text as it is edited. set_document_text fills the table whole
 * through index_lines; change_document patches it. The conversions read lines from that table and
 * step through characters when the unit is UTF-16. One of the two fillers must have run before
 * anything else here, since the other functions expect at least one entry in line_starts.
 */
#include "companion/lsp/text_document.h"

#include <algorithm>

namespace {

// The length of the UTF-8 sequence that starts with `lead`; a byte that
// cannot start one counts alone, as a replacement character would.
std::size_t sequence_length(unsigned char lead)
{
    // Lead bytes above 0xF4 fail this test and the next one's upper bound, so they count as 1.
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    // 0xC0 and 0xC1 could only start overlong forms, so they count alone, as a stray continuation
    // byte does.
    if (lead >= 0xC2)
        return 2;
    return 1;
}

bool is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed sequence at `at` (at most `end`), or 1.
std::size_t character_length(const std::string& text, std::size_t at, std::size_t end)
{
    std::size_t size = sequence_length(static_cast<unsigned char>(text[at]));
    if (size == 1 || at + size > end)
        return 1;
    for (std::size_t i = 1; i < size; ++i)
        if (!is_continuation(static_cast<unsigned char>(text[at + i])))
            return 1;
    return size;
}

std::size_t clamp_line(const TextDocument& document, std::uint64_t line)
{
    // Compared before narrowing, so a huge 64-bit line number cannot wrap to a small one.
    return line >= document.line_starts.size() ? document.line_starts.size() - 1 : static_cast<std::size_t>(line);
}

} // namespace

void set_document_text(TextDocument* document, std::string text)
{
    document->text = std::move(text);
    index_lines(document);
}

void index_lines(TextDocument* document)
{
    document->line_starts.assign(1, 0);
    for (std::size_t i = 0; i < document->text.size(); ++i)
        if (document->text[i] == '\n')
            document->line_starts.push_back(i + 1);
}

std::size_t line_length(const TextDocument& document, std::size_t line)
{
    std::size_t start = document.line_starts[line];
    std::size_t end = line + 1 < document.line_starts.size() ? document.line_starts[line + 1] - 1 : document.text.size();
    // A CR is cut only before an LF: "ab\r\n" has length 2, but a CR ending the last line counts.
    if (end > start && line + 1 < document.line_starts.size() && document.text[end - 1] == '\r')
        --end;
    return end - start;
}

std::size_t document_offset(const TextDocument& document, TextPosition position, PositionEncoding encoding)
{
    if (position.line >= document.line_starts.size())
        return document.text.size();
    std::size_t line = static_cast<std::size_t>(position.line);
    std::size_t start = document.line_starts[line];
    std::size_t end = start + line_length(document, line);
    // Tested against the length before adding, so a huge character cannot overflow the sum.
    if (encoding == PositionEncoding::utf8)
        return position.character >= end - start ? end : start + static_cast<std::size_t>(position.character);
    std::size_t at = start;
    std::uint64_t units = 0;
    while (at < end && units < position.character) {
        std::size_t size = character_length(document.text, at, end);
        // Four UTF-8 bytes are a surrogate pair in UTF-16. A position between its halves lands
        // after the character: character 1 gives units 2 and 4 bytes.
        units += size == 4 ? 2 : 1;
        at += size;
    }
    return at;
}

TextPosition document_position(const TextDocument& document, std::size_t line, std::size_t column,
                               PositionEncoding encoding)
{
    line = clamp_line(document, line);
    std::size_t length = line_length(document, line);
    if (column > length)
        column = length;
    if (encoding == PositionEncoding::utf8)
        return {line, column};
    std::size_t start = document.line_starts[line];
    std::size_t at = start;
    std::uint64_t units = 0;
    while (at < start + column) {
        // Bounded by the line's end, not by column, so a column inside a character counts that
        // character whole.
        std::size_t size = character_length(document.text, at, start + length);
        units += size == 4 ? 2 : 1;
        at += size;
    }
    return {line, units};
}

void change_document(TextDocument* document, TextPosition from, TextPosition to, const std::string& text,
                     PositionEncoding encoding)
{
    // Both offsets are worked out on the old text and table, before either changes.
    std::size_t first = document_offset(*document, from, encoding);
    std::size_t last = document_offset(*document, to, encoding);
    if (last < first)
        std::swap(first, last);
    document->text.replace(first, last - first, text);
    // Only the lines the change touched are found again: a plan may be long, and a change one character.
    std::vector<std::size_t>& starts = document->line_starts;
    // Starts after first and up to last follow a line feed that is being removed, so they go; a
    // start equal to first stays.
    std::size_t kept = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), first) - starts.begin());
    std::size_t after = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), last) - starts.begin());
    // In "a\nb\nc" (0, 2, 4), putting "\n\n" over bytes 1 to 2 moves 4 to 4 - 2 + 1 + 2 = 5; with
    // the new 2 and 3 the table is 0, 2, 3, 5.
    for (std::size_t k = after; k < starts.size(); ++k)
        starts[k] = starts[k] - last + first + text.size();
    std::vector<std::size_t> made;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        made.push_back(first + at + 1);
    starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(kept), starts.begin() + static_cast<std::ptrdiff_t>(after));
    starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(kept), made.begin(), made.end());
}
