// The JSON line is written by hand rather than built as a tree and dumped:
// a long plan has thousands of findings, and the tree cost twenty times the
// lint that found them. The bytes are those the tree gave (keys sorted, as
// its objects keep them), which editors and tests compare.
#include "companion/check/lint_json.h"

#include <cstdint>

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

void append_escaped_control(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    char escaped[] = {'\\', 'u', '0', '0', digits[byte >> 4], digits[byte & 0xF]};
    out.append(escaped, sizeof escaped);
}

void append_number(std::string& out, std::uint64_t value)
{
    char digits[20];
    out.append(digits, static_cast<std::size_t>(put_decimal(digits, value) - digits));
}

// ,"key": and the number.
void append_number_field(std::string& out, std::string_view key_with_quotes, std::uint64_t value)
{
    out += key_with_quotes;
    append_number(out, value);
}

// A span's "column", "end_column" and "end_line" (given: an edit may end on another line).
void append_span_fields(std::string& out, const PlanSpan& span, std::uint64_t end_line)
{
    // Columns from 1, in the span's own width, as lint has always counted them.
    append_number_field(out, "\"column\":"sv, static_cast<std::uint32_t>(span.first_column + 1u));
    append_number_field(out, ",\"end_column\":"sv, static_cast<std::uint32_t>(span.end_column + 1u));
    append_number_field(out, ",\"end_line\":"sv, end_line);
}

void append_fix(std::string& out, const Fix& fix)
{
    out += "{\"edits\":["sv;
    for (std::size_t k = 0; k < fix.edits.size(); ++k) {
        const TextEdit& edit = fix.edits[k];
        if (k > 0)
            out += ',';
        out += '{';
        append_span_fields(out, edit.span, edit.end_line != 0 ? edit.end_line : edit.span.line);
        append_number_field(out, ",\"line\":"sv, edit.span.line);
        out += ",\"text\":"sv;
        append_json_string(out, edit.replacement);
        out += '}';
    }
    out += fix.applicability == Applicability::safe ? "],\"safe\":true,\"title\":"sv : "],\"safe\":false,\"title\":"sv;
    append_json_string(out, fix.title);
    out += '}';
}

} // namespace

void append_json_string(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        // Most of a message is plain ASCII: copied a run at a time, not byte by
        // byte (in the page's module each byte appended is a call).
        std::size_t plain = at;
        while (plain < text.size() && goes_as_it_is(static_cast<unsigned char>(text[plain])))
            ++plain;
        out.append(text.data() + at, plain - at);
        at = plain;
        if (at == text.size())
            break;
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            long sequence = sequence_at(text, at);
            if (sequence > 0)
                out.append(text.data() + at, static_cast<std::size_t>(sequence));
            else
                out += "\xEF\xBF\xBD"sv;
            at += static_cast<std::size_t>(sequence > 0 ? sequence : -sequence);
            continue;
        }
        ++at;
        switch (byte) {
        case '"':
            out += "\\\""sv;
            break;
        case '\\':
            out += "\\\\"sv;
            break;
        case '\b':
            out += "\\b"sv;
            break;
        case '\f':
            out += "\\f"sv;
            break;
        case '\n':
            out += "\\n"sv;
            break;
        case '\r':
            out += "\\r"sv;
            break;
        case '\t':
            out += "\\t"sv;
            break;
        default:
            if (byte < 0x20)
                append_escaped_control(out, byte);
            else
                out += static_cast<char>(byte);
        }
    }
    out += '"';
}

void append_lint_json_line(std::string& out, const std::string& plan, const Finding& finding)
{
    const PlanSpan& span = finding.span;
    out += "{\"code\":"sv;
    append_json_string(out, finding_code(finding.kind));
    out += ',';
    append_span_fields(out, span, span.line);
    out += ",\"file\":"sv;
    append_json_string(out, plan);
    out += ",\"fixes\":["sv;
    for (std::size_t k = 0; k < finding.fixes.size(); ++k) {
        if (k > 0)
            out += ',';
        append_fix(out, finding.fixes[k]);
    }
    bool error = finding.severity == Severity::error;
    // kesp prints a line number only with its errors.
    append_number_field(out, "],\"kesp_line\":"sv, error ? finding.kesp_line : 0);
    append_number_field(out, ",\"line\":"sv, span.line);
    out += ",\"message\":"sv;
    append_json_string(out, finding.message);
    out += ",\"notes\":["sv;
    for (std::size_t k = 0; k < finding.notes.size(); ++k) {
        const FindingNote& note = finding.notes[k];
        const PlanSpan& at = note.span.line == 0 ? span : note.span;
        if (k > 0)
            out += ',';
        out += '{';
        append_span_fields(out, at, at.line);
        append_number_field(out, ",\"line\":"sv, at.line);
        out += ",\"message\":"sv;
        append_json_string(out, note.message);
        out += '}';
    }
    out += error ? "],\"severity\":\"error\"}\n"sv : "],\"severity\":\"warning\"}\n"sv;
}

std::string lint_json_line(const std::string& plan, const Finding& finding)
{
    std::string line;
    line.reserve(320);
    append_lint_json_line(line, plan, finding);
    return line;
}
