#include "companion/check/lint_text.h"

#include "platform/platform.h"

#include <cstring>
#include <vector>

#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
#include <emmintrin.h>
#endif

#include "output/process_output.h"

namespace {

// The colours of a terminal's SGR codes, as compilers use them.
constexpr const char* bold = "\x1b[1m";
constexpr const char* red = "\x1b[1;31m";
constexpr const char* magenta = "\x1b[1;35m";
constexpr const char* cyan = "\x1b[1;36m";
constexpr const char* green = "\x1b[1;32m";
constexpr const char* reset = "\x1b[m";

// The most of a long line shown around its span, so that a finding costs
// the same whatever its line's length.
constexpr std::size_t shown_width = 160;
constexpr std::size_t shown_before = 60;

// The bytes the writers below may write past the end of what they make:
// they store sixteen at a time.
constexpr std::size_t written_past = 16;

char* put_colour(char* at, bool colour, const char* code)
{
    return colour ? put_string(at, code) : at;
}

// Sixteen bytes from `from` to `at`.
inline void copy_sixteen(char* at, const char* from)
{
#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
    std::memcpy(at, from, 16);
#endif
}

// `size` bytes of `from`, which has sixteen readable bytes past them, copied
// sixteen at a time; the end.
inline char* put_run(char* at, const char* from, std::size_t size)
{
    for (std::size_t k = 0; k < size; k += 16)
        copy_sixteen(at + k, from + k);
    return at + size;
}

// `count` times `c`.
inline char* put_repeated(char* at, char c, std::size_t count)
{
#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
    const __m128i bytes = _mm_set1_epi8(c);
    for (std::size_t k = 0; k < count; k += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + k), bytes);
#else
    std::memset(at, c, count);
#endif
    return at + count;
}

// A blank for each of the `count` characters at `text` (which has sixteen
// readable bytes past them), a tab for a tab: the marks below then stand
// under their characters.
inline char* put_blanks_under(char* at, const char* text, std::size_t count)
{
#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
    const __m128i tabs = _mm_set1_epi8('\t');
    const __m128i blanks = _mm_set1_epi8(' ');
    for (std::size_t k = 0; k < count; k += 16) {
        __m128i is_tab = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k)), tabs);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + k),
                         _mm_or_si128(_mm_and_si128(is_tab, tabs), _mm_andnot_si128(is_tab, blanks)));
    }
#else
    for (std::size_t k = 0; k < count; ++k)
        at[k] = text[k] == '\t' ? '\t' : ' ';
#endif
    return at + count;
}

// Most pieces are shorter than sixteen bytes: one copy, and no loop.
inline char* put_piece(char* at, const TextPiece& piece)
{
    const char* from = piece.bytes.data();
    copy_sixteen(at, from);
    for (std::size_t k = 16; k < piece.size; k += 16)
        copy_sixteen(at + k, from + k);
    return at + piece.size;
}

TextPiece text_piece(const std::string& text)
{
    TextPiece piece;
    piece.size = text.size();
    piece.bytes = text;
    piece.bytes.append(written_past, '\0');
    return piece;
}

// A number's decimal digits, made once for the two places that show it,
// with room after them.
struct Digits {
    char text[24 + 16];
    std::size_t size;
};

inline void make_digits(Digits& digits, std::uint64_t value)
{
    if (value >= 100000000) {
        digits.size = static_cast<std::size_t>(put_decimal(digits.text, value) - digits.text);
        return;
    }
    // Below 10^8, as nearly every line number is: eight digits made in two
    // halves without a loop, then the leading zeros dropped.
    std::uint32_t number = static_cast<std::uint32_t>(value);
    std::uint32_t high = number / 10000;
    std::uint32_t low = number % 10000;
    char eight[16] = {};
    std::memcpy(eight, decimal_digit_pairs + 2 * (high / 100), 2);
    std::memcpy(eight + 2, decimal_digit_pairs + 2 * (high % 100), 2);
    std::memcpy(eight + 4, decimal_digit_pairs + 2 * (low / 100), 2);
    std::memcpy(eight + 6, decimal_digit_pairs + 2 * (low % 100), 2);
    std::size_t size = 1;
    for (std::uint32_t power : {10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u})
        size += number >= power ? 1u : 0u;
    // Eight bytes from the first digit kept: the digits, then what the room after them holds.
    std::memcpy(digits.text, eight + 8 - size, 8);
    digits.size = size;
}

// The part of `text` shown for a span from `first` to `end`: *from, the
// column it starts at; "..." marks a line cut at either end.
struct Shown {
    std::size_t from;
    std::size_t to;
};

Shown shown_part(std::size_t length, std::size_t first)
{
    if (length <= shown_width)
        return {0, length};
    std::size_t from = first > shown_before ? first - shown_before : 0;
    std::size_t to = from + shown_width < length ? from + shown_width : length;
    return {from, to};
}

// The source line and the underline of `span` in it: "   12 | text" and
// "      | ^~~"; `text` has sixteen readable bytes past its end.
// Room: 2 * shown_width + 160 and written_past.
char* put_source(char* at, const TextStyle& style, std::string_view text, const PlanSpan& span, const Digits& line)
{
    std::size_t first = span.first_column < text.size() ? span.first_column : text.size();
    std::size_t end = span.end_column < text.size() ? span.end_column : text.size();
    if (end < first)
        end = first;
    Shown part = shown_part(text.size(), first);
    if (end > part.to)
        end = part.to;
    std::size_t width = line.size < 5 ? 5 : line.size;
    at = put_repeated(at, ' ', width - line.size);
    at = put_run(at, line.text, line.size);
    at = put_piece(at, style.gutter);
    if (part.from > 0)
        at = put_string(at, "...");
    at = put_run(at, text.data() + part.from, part.to - part.from);
    if (part.to < text.size())
        at = put_string(at, "...");
    *at++ = '\n';
    at = put_repeated(at, ' ', width);
    at = put_piece(at, style.gutter);
    if (part.from > 0)
        at = put_string(at, "   ");
    at = put_blanks_under(at, text.data() + part.from, first - part.from);
    at = put_piece(at, style.caret);
    at = put_repeated(at, '~', end > first + 1 ? end - first - 1 : 0);
    return put_piece(at, style.line_end);
}

// A column's digits: most are below 100, one or two digits from a table.
inline char* put_column(char* at, std::uint32_t column)
{
    if (column >= 100)
        return put_decimal(at, column);
    std::memcpy(at, decimal_digit_pairs + 2 * column + (column < 10), 2);
    return at + 1 + (column >= 10);
}

// "plan:LINE:COLUMN:" in bold, the colour's end not included.
char* put_place(char* at, const TextStyle& style, const PlanSpan& span, const Digits& line)
{
    at = put_piece(at, style.place);
    if (span.line != 0) {
        at = put_run(at, line.text, line.size);
        *at++ = ':';
        at = put_column(at, span.first_column + 1u);
        *at++ = ':';
    }
    return at;
}

// What print_text_finding keeps of a finding's code: its text at the end of
// the finding's line, and whether it has a safe fix.
struct CodeText {
    bool fixable;
    TextPiece tail;  // " [code]" and the line end; empty until a finding of the kind is met
};

// By kind, made once: a plan of a million findings has a handful of kinds.
CodeText code_texts[finding_kind_count];

const CodeText& code_text(FindingKind kind)
{
    CodeText& made = code_texts[static_cast<std::size_t>(kind)];
    if (made.tail.size == 0) {
        // Plain text makes no warning's fixes: whether it has a safe one is its kind's.
        made.fixable = finding_kind(kind).fixes == Applicability::safe;
        made.tail = text_piece(std::string(" [") + finding_code(kind) + "]\n");
    }
    return made;
}

// One finding, made at `at`, which has room for it; its end.
char* put_finding(char* at, const TextStyle& style, const Finding& finding, const CodeText& code,
                  std::string_view text, bool shown)
{
    Digits line;
    make_digits(line, finding.span.line);
    at = put_place(at, style, finding.span, line);
    bool error = finding.severity == Severity::error;
    at = put_piece(at, error ? style.error_word : style.warning_word);
    // kesp's own message names another line: after a long line, or where it
    // finds the error only at the next line.
    bool other_line = error && finding.kesp_line != 0 && finding.kesp_line != finding.span.line;
    if (other_line && finding.kesp_words_at != 0 && finding.kesp_words_at < finding.message.size()) {
        // "CAUSE (kesp: line N: WORDS)"
        at = put_short_bytes(at, finding.message.data(), finding.kesp_words_at);
        at = put_string(at, "line ");
        at = put_decimal(at, finding.kesp_line);
        at = put_string(at, ": ");
        at = put_short_bytes(at, finding.message.data() + finding.kesp_words_at,
                             finding.message.size() - finding.kesp_words_at);
    } else {
        at = put_short_bytes(at, finding.message.data(), finding.message.size());
        if (other_line) {
            at = put_string(at, " (kesp: line ");
            at = put_decimal(at, finding.kesp_line);
            *at++ = ')';
        }
    }
    at = put_piece(at, code.tail);
    if (shown && finding.span.line != 0)
        at = put_source(at, style, text, finding.span, line);
    return at;
}

void put_made(std::size_t most, char* (*make)(char* at, const void* context), const void* context)
{
    if (char* start = output_room(Stream::out, most)) {
        output_made(Stream::out, static_cast<std::size_t>(make(start, context) - start));
        return;
    }
    std::vector<char> line(most);
    char* end = make(line.data(), context);
    put_text(Stream::out, line.data(), static_cast<std::size_t>(end - line.data()));
}

struct NoteToMake {
    const TextStyle* style;
    const FindingNote* note;
    std::string_view text;
    bool shown;
};

// A note at its own place: "plan:L:C: note: text" and its line; at the
// finding's: "      = help: text".
char* put_note(char* at, const void* context)
{
    const NoteToMake& made = *static_cast<const NoteToMake*>(context);
    const FindingNote& note = *made.note;
    bool colour = made.style->colour;
    if (note.span.line == 0) {
        at = put_string(at, "      = ");
        at = put_colour(at, colour, cyan);
        at = put_string(at, "help:");
        at = put_colour(at, colour, reset);
        *at++ = ' ';
        at = put_bytes(at, note.message.data(), note.message.size());
        *at++ = '\n';
        return at;
    }
    Digits line;
    make_digits(line, note.span.line);
    at = put_place(at, *made.style, note.span, line);
    at = put_colour(at, colour, reset);
    *at++ = ' ';
    at = put_colour(at, colour, cyan);
    at = put_string(at, "note:");
    at = put_colour(at, colour, reset);
    *at++ = ' ';
    at = put_bytes(at, note.message.data(), note.message.size());
    *at++ = '\n';
    return made.shown ? put_source(at, *made.style, made.text, note.span, line) : at;
}

} // namespace

namespace {

// The bytes read from the plan's file at a time.
constexpr std::size_t source_read_size = 65536;

// Where the first line feed in bytes [from, size) of `data` stands, or size.
std::size_t find_line_feed(const char* data, std::size_t from, std::size_t size)
{
#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
    // Sixteen bytes at a time: a plan's lines are short, and a finding's line is seldom far.
    const __m128i feeds = _mm_set1_epi8('\n');
    for (; size - from >= 16; from += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feeds)));
        if (found != 0)
            return from + static_cast<std::size_t>(__builtin_ctz(found));
    }
#endif
    const void* end = from < size ? std::memchr(data + from, '\n', size - from) : nullptr;
    return end == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(end) - data);
}

// Reads more of the file behind the bytes held, keeping those of line
// `source.line` on; at its end, or on a read error, `ended` is set.
void read_more(SourceLines& source)
{
    if (source.file == nullptr) {
        source.ended = true;
        return;
    }
    std::size_t kept = source.filled - source.start;
    if (source.start > 0 && kept > 0)
        std::memmove(source.held.data(), source.held.data() + source.start, kept);
    source.filled = kept;
    source.start = 0;
    // A line longer than what is held makes the room grow, by as much as it needs.
    if (source.held.size() < kept + source_read_size + source_line_slack)
        source.held.resize(kept + source_read_size + source_line_slack);
    long count = platform.read(source.file, source.held.data() + kept, source_read_size);
    if (count <= 0) {
        source.ended = true;
        return;
    }
    source.filled += static_cast<std::size_t>(count);
}

// A line near the end of a plan in memory, copied with room after it.
[[gnu::noinline, gnu::cold]] std::string_view copied_line(SourceLines& source, const char* from, std::size_t size)
{
    source.scratch.assign(from, from + size);
    source.scratch.resize(size + source_line_slack);
    return std::string_view(source.scratch.data(), size);
}

// Bytes [from, to) of what is held, without the carriage return of a CR LF
// (unless `keep_return`), with source_line_slack readable bytes after them.
inline std::string_view held_line(SourceLines& source, const char* data, std::size_t from, std::size_t to,
                                  std::size_t readable, bool keep_return = false)
{
    if (!keep_return && to > from && data[to - 1] == '\r')
        --to;
    if (to + source_line_slack <= readable)
        return std::string_view(data + from, to - from);
    return copied_line(source, data + from, to - from);
}

} // namespace

bool shows_lines(const SourceLines& source)
{
    return source.bytes != nullptr || !source.path.empty();
}

void close_source_lines(SourceLines& source)
{
    if (source.file != nullptr)
        platform.close_read(source.file);
    source.file = nullptr;
    source.held.clear();
    source.filled = 0;
    source.start = 0;
    source.searched = 0;
    source.line = 1;
    source.ended = false;
    source.given_line = 0;
    source.given = {};
}

std::string_view source_line(SourceLines& source, std::uint64_t line)
{
    if (line == 0 || (source.bytes == nullptr && source.path.empty()))
        return {};
    // The notes of a finding, and the findings of one line, ask for the same line again.
    if (line == source.given_line)
        return source.given;
    bool in_memory = source.bytes != nullptr;
    // Asked for an earlier line: from the start again.
    if (line < source.line || (!in_memory && source.file == nullptr)) {
        source.given_line = 0;
        if (in_memory) {
            source.line = 1;
            source.start = 0;
            source.searched = 0;
        } else {
            close_source_lines(source);
            source.file = platform.open_for_reading(source.path.c_str(), false);
            if (source.file == nullptr)
                return {};
        }
    }
    for (;;) {
        const char* data = in_memory ? source.bytes->data() : source.held.data();
        std::size_t size = in_memory ? source.bytes->size() : source.filled;
        std::size_t feed = find_line_feed(data, source.start + source.searched, size);
        if (feed == size) {
            // A long line read in parts is not searched again from its start.
            source.searched = size - source.start;
            // Read on: what is held may move, so it is looked at afresh.
            if (!in_memory && !source.ended) {
                read_more(source);
                continue;
            }
            // The last line, with no line feed; none past it.
            if (source.line != line || source.start >= size)
                return {};
            // From the file, the carriage return of a last line stays, as lint has always shown it.
            source.given = held_line(source, data, source.start, size, in_memory ? size : source.held.size(),
                                     !in_memory);
            source.start = size;
            source.searched = 0;
        } else if (source.line == line) {
            source.given = held_line(source, data, source.start, feed, in_memory ? size : source.held.size());
            source.start = feed + 1;
            source.searched = 0;
        } else {
            source.start = feed + 1;
            source.searched = 0;
            ++source.line;
            continue;
        }
        // Kept until the next call: the bytes after `start` move only when more is read.
        ++source.line;
        source.given_line = line;
        return source.given;
    }
}

TextStyle text_style(const std::string& plan, bool colour)
{
    auto coloured = [colour](const char* code) { return colour ? std::string(code) : std::string(); };
    TextStyle style;
    style.colour = colour;
    style.plan_size = plan.size();
    style.place = text_piece(coloured(bold) + plan + ":");
    style.error_word = text_piece(coloured(reset) + " " + coloured(red) + "error:" + coloured(reset) + " ");
    style.warning_word = text_piece(coloured(reset) + " " + coloured(magenta) + "warning:" + coloured(reset) + " ");
    style.gutter = text_piece(coloured(cyan) + " | " + coloured(reset));
    style.caret = text_piece(coloured(green) + "^");
    style.line_end = text_piece(coloured(reset) + "\n");
    return style;
}

void print_text_finding(const TextStyle& style, const Finding& finding, SourceLines& source, TextCounts& counts)
{
    if (finding.severity == Severity::error)
        ++counts.errors;
    else
        ++counts.warnings;
    const CodeText& code = code_text(finding.kind);
    if (code.fixable) {
        ++counts.fixable;
    } else {
        // As --fix --unsafe-fixes chooses: a fix that needs a look, not one to complete.
        for (const Fix& fix : finding.fixes)
            if (fix.applicability == Applicability::needs_look) {
                ++counts.unsafe_fixable;
                break;
            }
    }
    bool shown = shows_lines(source);
    std::string_view text = shown ? source_line(source, finding.span.line) : std::string_view();
    // The numbers, the words around them, the colours and the code's brackets take less than 160.
    std::size_t most =
        2 * style.plan_size + finding.message.size() + code.tail.size + 2 * shown_width + 320 + written_past;
    if (char* start = output_room(Stream::out, most)) {
        output_made(Stream::out, static_cast<std::size_t>(put_finding(start, style, finding, code, text, shown) - start));
    } else {
        std::vector<char> made(most);
        char* end = put_finding(made.data(), style, finding, code, text, shown);
        put_text(Stream::out, made.data(), static_cast<std::size_t>(end - made.data()));
    }
    for (const FindingNote& note : finding.notes) {
        NoteToMake to_make{&style, &note,
                           note.span.line == 0 || !shown ? std::string_view() : source_line(source, note.span.line),
                           shown};
        put_made(2 * style.plan_size + note.message.size() + 2 * shown_width + 320 + written_past, put_note,
                 &to_make);
    }
}

std::string text_summary(const TextCounts& counts)
{
    if (counts.errors == 0 && counts.warnings == 0)
        return "";
    std::string text = std::to_string(counts.errors) + (counts.errors == 1 ? " error, " : " errors, ") +
                       std::to_string(counts.warnings) + (counts.warnings == 1 ? " warning" : " warnings");
    if (counts.fixable > 0)
        text += "; " + std::to_string(counts.fixable) + " fixable with --fix";
    if (counts.unsafe_fixable > 0)
        text += std::string(counts.fixable > 0 ? ", " : "; ") + std::to_string(counts.unsafe_fixable) +
                (counts.fixable > 0 ? " more" : " fixable") + " with --unsafe-fixes";
    return text + "\n";
}
