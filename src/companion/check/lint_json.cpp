// The JSON line is written by hand rather than built as a tree and dumped:
// a long plan has thousands of findings, and the tree cost twenty times the
// lint that found them. The bytes are those the tree gave (keys sorted, as
// its objects keep them), which editors and tests compare.
#include "companion/check/lint_json.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
#include <emmintrin.h>
#endif

#include "output/process_output.h"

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

char* put_escaped_control(char* at, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    char escaped[] = {'\\', 'u', '0', '0', digits[byte >> 4], digits[byte & 0xF]};
    return put_bytes(at, escaped, sizeof escaped);
}

// Bytes JSON takes as they are: ' ' to DEL, but the quote and the backslash.
inline bool plain(unsigned char byte)
{
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
// A bit for each of the sixteen `bytes` that is not plain.
inline unsigned not_plain_bits(__m128i bytes)
{
    // Compared as signed, the bytes above 0x7F are below ' ' too.
    __m128i odd = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(' ')),
                               _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    return static_cast<unsigned>(_mm_movemask_epi8(odd));
}

// The plain run of the last 8 to 15 bytes of a text, read as two eights that
// overlap: nothing past the end is read, and nothing is stored to be read
// back, which would wait on the stores.
inline std::size_t plain_run_of_rest(const char* text, std::size_t size)
{
    std::uint64_t first;
    std::uint64_t last;
    std::memcpy(&first, text, 8);
    std::memcpy(&last, text + size - 8, 8);
    unsigned bits = not_plain_bits(_mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first)));
    // The last eight's bits moved to their bytes' places; one past the end ends the run.
    unsigned at_places = (bits & 0xFFu) | (bits >> 8 << (size - 8)) | (1u << size);
    return static_cast<std::size_t>(__builtin_ctz(at_places));
}
#endif

// The count of plain bytes at the start of `text`: most of a message is
// one run of them, copied at once rather than byte by byte.
inline std::size_t plain_run(const char* text, std::size_t size)
{
    std::size_t run = 0;
#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
    for (; run + 16 <= size; run += 16)
        if (unsigned bits = not_plain_bits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + run))))
            return run + static_cast<std::size_t>(__builtin_ctz(bits));
    if (size - run >= 8)
        return run + plain_run_of_rest(text + run, size - run);
#endif
    while (run < size && plain(static_cast<unsigned char>(text[run])))
        ++run;
    return run;
}

// The byte at `*at` that is not plain, escaped, or the sequence it starts
// (or U+FFFD for its ill-formed start); *at moves past what was taken.
char* put_not_plain(char* out, std::string_view text, std::size_t* at)
{
    auto byte = static_cast<unsigned char>(text[*at]);
    if (byte >= 0x80) {
        long sequence = sequence_at(text, *at);
        if (sequence > 0)
            out = put_bytes(out, text.data() + *at, static_cast<std::size_t>(sequence));
        else
            out = put_bytes(out, "\xEF\xBF\xBD", 3);
        *at += static_cast<std::size_t>(sequence > 0 ? sequence : -sequence);
        return out;
    }
    ++*at;
    switch (byte) {
    case '"':
        return put_bytes(out, "\\\"", 2);
    case '\\':
        return put_bytes(out, "\\\\", 2);
    case '\b':
        return put_bytes(out, "\\b", 2);
    case '\f':
        return put_bytes(out, "\\f", 2);
    case '\n':
        return put_bytes(out, "\\n", 2);
    case '\r':
        return put_bytes(out, "\\r", 2);
    case '\t':
        return put_bytes(out, "\\t", 2);
    default:
        return put_escaped_control(out, byte);
    }
}

// The most a string of `size` bytes takes: \u00xx for each, and its quotes.
constexpr std::size_t string_room(std::size_t size)
{
    return 6 * size + 2;
}

// The most a number, or the words around one, take.
constexpr std::size_t number_room = 20;
constexpr std::size_t span_room = 3 * number_room + 40;
// The keys and brackets of a fix, an edit, a note and the line itself, with
// their numbers, are well within these.
constexpr std::size_t edit_room = span_room + number_room + 40;
constexpr std::size_t fix_room = 64;
constexpr std::size_t note_room = span_room + number_room + 40;
constexpr std::size_t line_room = span_room + 2 * number_room + 160;

// A span's "column", "end_column" and "end_line" (given: an edit may end on another line).
char* put_span_fields(char* at, const PlanSpan& span, std::uint64_t end_line)
{
    // Columns from 1, in the span's own width, as lint has always counted them.
    at = put_string(at, "\"column\":");
    at = put_decimal(at, static_cast<std::uint32_t>(span.first_column + 1u));
    at = put_string(at, ",\"end_column\":");
    at = put_decimal(at, static_cast<std::uint32_t>(span.end_column + 1u));
    at = put_string(at, ",\"end_line\":");
    return put_decimal(at, end_line);
}

char* put_fix(char* at, const Fix& fix)
{
    at = put_string(at, "{\"edits\":[");
    for (std::size_t k = 0; k < fix.edits.size(); ++k) {
        const TextEdit& edit = fix.edits[k];
        if (k > 0)
            *at++ = ',';
        *at++ = '{';
        at = put_span_fields(at, edit.span, edit.end_line != 0 ? edit.end_line : edit.span.line);
        at = put_string(at, ",\"line\":");
        at = put_decimal(at, edit.span.line);
        at = put_string(at, ",\"text\":");
        at = put_json_string(at, edit.replacement);
        *at++ = '}';
    }
    at = put_string(at, fix.applicability == Applicability::safe ? "],\"safe\":true,\"title\":"
                                                                   : "],\"safe\":false,\"title\":");
    at = put_json_string(at, fix.title);
    *at++ = '}';
    return at;
}

} // namespace

char* put_json_string(char* at, std::string_view text)
{
    *at++ = '"';
    std::size_t taken = 0;
    while (taken < text.size()) {
        std::size_t run = plain_run(text.data() + taken, text.size() - taken);
        at = put_short_bytes(at, text.data() + taken, run);
        taken += run;
        if (taken < text.size())
            at = put_not_plain(at, text, &taken);
    }
    *at++ = '"';
    return at;
}

void append_json_string(std::string& out, std::string_view text)
{
    std::size_t size = out.size();
    out.resize(size + string_room(text.size()));
    char* end = put_json_string(&out[size], text);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::size_t lint_json_line_room(const std::string& plan, const Finding& finding)
{
    std::size_t room = line_room + string_room(std::char_traits<char>::length(finding_code(finding.kind))) + string_room(plan.size()) +
                       string_room(finding.message.size());
    for (const Fix& fix : finding.fixes) {
        room += fix_room + string_room(fix.title.size());
        for (const TextEdit& edit : fix.edits)
            room += edit_room + string_room(edit.replacement.size());
    }
    for (const FindingNote& note : finding.notes)
        room += note_room + string_room(note.message.size());
    return room;
}

char* put_lint_json_line(char* at, const std::string& plan, const Finding& finding)
{
    const PlanSpan& span = finding.span;
    at = put_string(at, "{\"code\":");
    at = put_json_string(at, finding_code(finding.kind));
    *at++ = ',';
    at = put_span_fields(at, span, span.line);
    at = put_string(at, ",\"file\":");
    at = put_json_string(at, plan);
    at = put_string(at, ",\"fixes\":[");
    for (std::size_t k = 0; k < finding.fixes.size(); ++k) {
        if (k > 0)
            *at++ = ',';
        at = put_fix(at, finding.fixes[k]);
    }
    bool error = finding.severity == Severity::error;
    // kesp prints a line number only with its errors.
    at = put_string(at, "],\"kesp_line\":");
    at = put_decimal(at, error ? finding.kesp_line : 0);
    at = put_string(at, ",\"line\":");
    at = put_decimal(at, span.line);
    at = put_string(at, ",\"message\":");
    at = put_json_string(at, finding.message);
    at = put_string(at, ",\"notes\":[");
    for (std::size_t k = 0; k < finding.notes.size(); ++k) {
        const FindingNote& note = finding.notes[k];
        const PlanSpan& place = note.span.line == 0 ? span : note.span;
        if (k > 0)
            *at++ = ',';
        *at++ = '{';
        at = put_span_fields(at, place, place.line);
        at = put_string(at, ",\"line\":");
        at = put_decimal(at, place.line);
        at = put_string(at, ",\"message\":");
        at = put_json_string(at, note.message);
        *at++ = '}';
    }
    return put_string(at, error ? "],\"severity\":\"error\"}\n" : "],\"severity\":\"warning\"}\n");
}

void append_lint_json_line(std::string& out, const std::string& plan, const Finding& finding)
{
    std::size_t size = out.size();
    out.resize(size + lint_json_line_room(plan, finding));
    char* end = put_lint_json_line(&out[size], plan, finding);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string lint_json_line(const std::string& plan, const Finding& finding)
{
    std::string line;
    append_lint_json_line(line, plan, finding);
    return line;
}

void print_lint_json_line(const std::string& plan, const Finding& finding)
{
    if (char* start = output_room(Stream::out, lint_json_line_room(plan, finding))) {
        output_made(Stream::out, static_cast<std::size_t>(put_lint_json_line(start, plan, finding) - start));
        return;
    }
    std::string text = lint_json_line(plan, finding);
    put_text(Stream::out, text.data(), text.size());
}
