// The JSON line is written by hand rather than built as a tree and dumped:
// a long plan has thousands of findings, and the tree cost twenty times the
// lint that found them. The bytes are those the tree gave (keys sorted, as
// its objects keep them), which editors and tests compare.
#include "companion/check/lint_json.h"

#include <cstdint>
#include <cstring>

#include "output/process_output.h"

using namespace std::string_view_literals;

namespace {

// The bytes a sequence that starts with `lead` may have next: [low, high],
// then 0x80..0xBF for the rest; 0 bytes in all: `lead` starts none.
struct SequenceStart {
    int length;  // continuation bytes after the lead
    unsigned char low;
    unsigned char high;
};

SequenceStart sequence_start(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return {1, 0x80, 0xBF};
    if (lead == 0xE0)
        return {2, 0xA0, 0xBF};  // no overlong forms
    if (lead == 0xED)
        return {2, 0x80, 0x9F};  // no surrogates
    if (lead >= 0xE1 && lead <= 0xEF)
        return {2, 0x80, 0xBF};
    if (lead == 0xF0)
        return {3, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {3, 0x80, 0xBF};
    if (lead == 0xF4)
        return {3, 0x80, 0x8F};  // nothing above U+10FFFF
    return {0, 0, 0};
}

// The count of bytes of the valid sequence at `at`, or minus the count of
// bytes of its ill-formed start (at least 1).
long sequence_at(std::string_view text, std::size_t at)
{
    SequenceStart start = sequence_start(static_cast<unsigned char>(text[at]));
    if (start.length == 0)
        return -1;
    long taken = 1;
    for (int k = 0; k < start.length; ++k) {
        std::size_t next = at + static_cast<std::size_t>(taken);
        if (next >= text.size())
            return -taken;
        auto byte = static_cast<unsigned char>(text[next]);
        unsigned char low = k == 0 ? start.low : 0x80;
        unsigned char high = k == 0 ? start.high : 0xBF;
        if (byte < low || byte > high)
            return -taken;
        ++taken;
    }
    return taken;
}

// A byte a JSON string holds as it is: printable ASCII (DEL too) but the quote and backslash.
bool goes_as_it_is(unsigned char byte)
{
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// A line as it is written: its pieces gather in `bytes` and go into `out` a
// buffer at a time. A line is dozens of short pieces, and each append to a
// string is a call into the library (in the page's module one that copies
// byte by byte); most pieces here are copies of a known length.
struct Writer {
    std::string* out;
    std::size_t length;
    char bytes[512];
};

void flush(Writer& writer)
{
    writer.out->append(writer.bytes, writer.length);
    writer.length = 0;
}

void put(Writer& writer, const char* text, std::size_t size)
{
    if (size > sizeof writer.bytes - writer.length) {
        flush(writer);
        if (size > sizeof writer.bytes) {
            writer.out->append(text, size);
            return;
        }
    }
    std::memcpy(writer.bytes + writer.length, text, size);
    writer.length += size;
}

void put(Writer& writer, std::string_view text)
{
    put(writer, text.data(), text.size());
}

void put(Writer& writer, char byte)
{
    if (writer.length == sizeof writer.bytes)
        flush(writer);
    writer.bytes[writer.length++] = byte;
}

void put_escaped_control(Writer& writer, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    char escaped[] = {'\\', 'u', '0', '0', digits[byte >> 4], digits[byte & 0xF]};
    put(writer, escaped, sizeof escaped);
}

// ,"key": and the number.
void put_number_field(Writer& writer, std::string_view key_with_quotes, std::uint64_t value)
{
    char field[64];
    std::memcpy(field, key_with_quotes.data(), key_with_quotes.size());
    char* end = put_decimal(field + key_with_quotes.size(), value);
    put(writer, field, static_cast<std::size_t>(end - field));
}

void put_json_string(Writer& writer, std::string_view text)
{
    put(writer, '"');
    std::size_t at = 0;
    while (at < text.size()) {
        // Most of a message is plain ASCII: copied a run at a time.
        std::size_t plain = at;
        while (plain < text.size() && goes_as_it_is(static_cast<unsigned char>(text[plain])))
            ++plain;
        put(writer, text.data() + at, plain - at);
        at = plain;
        if (at == text.size())
            break;
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            long sequence = sequence_at(text, at);
            if (sequence > 0)
                put(writer, text.data() + at, static_cast<std::size_t>(sequence));
            else
                put(writer, "\xEF\xBF\xBD"sv);
            at += static_cast<std::size_t>(sequence > 0 ? sequence : -sequence);
            continue;
        }
        ++at;
        switch (byte) {
        case '"':
            put(writer, "\\\""sv);
            break;
        case '\\':
            put(writer, "\\\\"sv);
            break;
        case '\b':
            put(writer, "\\b"sv);
            break;
        case '\f':
            put(writer, "\\f"sv);
            break;
        case '\n':
            put(writer, "\\n"sv);
            break;
        case '\r':
            put(writer, "\\r"sv);
            break;
        case '\t':
            put(writer, "\\t"sv);
            break;
        default:
            put_escaped_control(writer, byte);
        }
    }
    put(writer, '"');
}

// A span's "column", "end_column" and "end_line" (given: an edit may end on another line).
void put_span_fields(Writer& writer, const PlanSpan& span, std::uint64_t end_line)
{
    // Columns from 1, in the span's own width, as lint has always counted them.
    put_number_field(writer, "\"column\":"sv, static_cast<std::uint32_t>(span.first_column + 1u));
    put_number_field(writer, ",\"end_column\":"sv, static_cast<std::uint32_t>(span.end_column + 1u));
    put_number_field(writer, ",\"end_line\":"sv, end_line);
}

void put_fix(Writer& writer, const Fix& fix)
{
    put(writer, "{\"edits\":["sv);
    for (std::size_t k = 0; k < fix.edits.size(); ++k) {
        const TextEdit& edit = fix.edits[k];
        if (k > 0)
            put(writer, ',');
        put(writer, '{');
        put_span_fields(writer, edit.span, edit.end_line != 0 ? edit.end_line : edit.span.line);
        put_number_field(writer, ",\"line\":"sv, edit.span.line);
        put(writer, ",\"text\":"sv);
        put_json_string(writer, edit.replacement);
        put(writer, '}');
    }
    put(writer, fix.applicability == Applicability::safe ? "],\"safe\":true,\"title\":"sv : "],\"safe\":false,\"title\":"sv);
    put_json_string(writer, fix.title);
    put(writer, '}');
}

void put_lint_json_line(Writer& writer, const std::string& plan, const Finding& finding)
{
    const PlanSpan& span = finding.span;
    put(writer, "{\"code\":"sv);
    put_json_string(writer, finding_code(finding.kind));
    put(writer, ',');
    put_span_fields(writer, span, span.line);
    put(writer, ",\"file\":"sv);
    put_json_string(writer, plan);
    put(writer, ",\"fixes\":["sv);
    for (std::size_t k = 0; k < finding.fixes.size(); ++k) {
        if (k > 0)
            put(writer, ',');
        put_fix(writer, finding.fixes[k]);
    }
    bool error = finding.severity == Severity::error;
    // kesp prints a line number only with its errors.
    put_number_field(writer, "],\"kesp_line\":"sv, error ? finding.kesp_line : 0);
    put_number_field(writer, ",\"line\":"sv, span.line);
    put(writer, ",\"message\":"sv);
    put_json_string(writer, finding.message);
    put(writer, ",\"notes\":["sv);
    for (std::size_t k = 0; k < finding.notes.size(); ++k) {
        const FindingNote& note = finding.notes[k];
        const PlanSpan& at = note.span.line == 0 ? span : note.span;
        if (k > 0)
            put(writer, ',');
        put(writer, '{');
        put_span_fields(writer, at, at.line);
        put_number_field(writer, ",\"line\":"sv, at.line);
        put(writer, ",\"message\":"sv);
        put_json_string(writer, note.message);
        put(writer, '}');
    }
    put(writer, error ? "],\"severity\":\"error\"}\n"sv : "],\"severity\":\"warning\"}\n"sv);
}

// A writer into `out`; its buffer is left as it is, as only what is put in is read.
void start_writer(Writer& writer, std::string& out)
{
    writer.out = &out;
    writer.length = 0;
}

} // namespace

void append_json_string(std::string& out, std::string_view text)
{
    Writer writer;
    start_writer(writer, out);
    put_json_string(writer, text);
    flush(writer);
}

void append_lint_json_line(std::string& out, const std::string& plan, const Finding& finding)
{
    Writer writer;
    start_writer(writer, out);
    put_lint_json_line(writer, plan, finding);
    flush(writer);
}

std::string lint_json_line(const std::string& plan, const Finding& finding)
{
    std::string line;
    line.reserve(320);
    append_lint_json_line(line, plan, finding);
    return line;
}
