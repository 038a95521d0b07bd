#include "companion/check/lint_text.h"

#include "platform/platform.h"

#include <cstring>
#include <vector>

#include "platform/process_output.h"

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

char* put_colour(char* at, bool colour, const char* code)
{
    return colour ? put_string(at, code) : at;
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

// "   12 | " with the line's number, or as many blanks and "| " without one.
char* put_gutter(char* at, std::uint64_t line, int width, bool colour)
{
    char digits[24];
    char* end = line != 0 ? put_decimal(digits, line) : digits;
    int count = static_cast<int>(end - digits);
    for (int k = count; k < width; ++k)
        *at++ = ' ';
    at = put_bytes(at, digits, static_cast<std::size_t>(count));
    at = put_colour(at, colour, cyan);
    at = put_string(at, " | ");
    return put_colour(at, colour, reset);
}

// The source line and the underline of `span` in it; room: 2 * shown_width + 160.
char* put_source(char* at, std::string_view text, const PlanSpan& span, bool colour)
{
    std::size_t first = span.first_column < text.size() ? span.first_column : text.size();
    std::size_t end = span.end_column < text.size() ? span.end_column : text.size();
    if (end < first)
        end = first;
    Shown part = shown_part(text.size(), first);
    if (end > part.to)
        end = part.to;
    char digits[24];
    int width = static_cast<int>(put_decimal(digits, span.line) - digits);
    width = width < 5 ? 5 : width;
    at = put_gutter(at, span.line, width, colour);
    if (part.from > 0)
        at = put_string(at, "...");
    at = put_bytes(at, text.data() + part.from, part.to - part.from);
    if (part.to < text.size())
        at = put_string(at, "...");
    *at++ = '\n';
    at = put_gutter(at, 0, width, colour);
    if (part.from > 0)
        at = put_string(at, "   ");
    // Tabs are kept, so that the marks stand under their characters.
    for (std::size_t k = part.from; k < first; ++k)
        *at++ = text[k] == '\t' ? '\t' : ' ';
    at = put_colour(at, colour, green);
    *at++ = '^';
    for (std::size_t k = first + 1; k < end; ++k)
        *at++ = '~';
    at = put_colour(at, colour, reset);
    *at++ = '\n';
    return at;
}

// "plan:LINE:COLUMN: " in bold.
char* put_place(char* at, const std::string& plan, const PlanSpan& span, bool colour)
{
    at = put_colour(at, colour, bold);
    at = put_bytes(at, plan.data(), plan.size());
    *at++ = ':';
    if (span.line != 0) {
        at = put_decimal(at, span.line);
        *at++ = ':';
        at = put_decimal(at, span.first_column + 1u);
        *at++ = ':';
    }
    return put_colour(at, colour, reset);
}

// One finding, made at `at`, which has room for it; its end.
char* put_finding(char* at, const std::string& plan, const Finding& finding, std::string_view text, bool shown,
                  bool colour, std::size_t code_length)
{
    at = put_place(at, plan, finding.span, colour);
    bool error = finding.severity == Severity::error;
    *at++ = ' ';
    at = put_colour(at, colour, error ? red : magenta);
    at = put_string(at, error ? "error:" : "warning:");
    at = put_colour(at, colour, reset);
    *at++ = ' ';
    at = put_bytes(at, finding.message.data(), finding.message.size());
    // kesp's own message names another line: after a long line, or where it
    // finds the error only at the next line.
    if (error && finding.kesp_line != 0 && finding.kesp_line != finding.span.line) {
        at = put_string(at, " (kesp: line ");
        at = put_decimal(at, finding.kesp_line);
        *at++ = ')';
    }
    at = put_string(at, " [");
    at = put_bytes(at, finding.code, code_length);
    at = put_string(at, "]\n");
    if (shown && finding.span.line != 0)
        at = put_source(at, text, finding.span, colour);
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

struct FindingToMake {
    const std::string* plan;
    const Finding* finding;
    std::string_view text;
    bool shown;  // the source line is shown
    bool colour;
    std::size_t code_length;
};

struct NoteToMake {
    const std::string* plan;
    const FindingNote* note;
    std::string_view text;
    bool shown;
    bool colour;
};

// A note at its own place: "plan:L:C: note: text" and its line; at the
// finding's: "      = help: text".
char* put_note(char* at, const void* context)
{
    const NoteToMake& made = *static_cast<const NoteToMake*>(context);
    const FindingNote& note = *made.note;
    if (note.span.line == 0) {
        at = put_string(at, "      = ");
        at = put_colour(at, made.colour, cyan);
        at = put_string(at, "help:");
        at = put_colour(at, made.colour, reset);
        *at++ = ' ';
        at = put_bytes(at, note.message.data(), note.message.size());
        *at++ = '\n';
        return at;
    }
    at = put_place(at, *made.plan, note.span, made.colour);
    *at++ = ' ';
    at = put_colour(at, made.colour, cyan);
    at = put_string(at, "note:");
    at = put_colour(at, made.colour, reset);
    *at++ = ' ';
    at = put_bytes(at, note.message.data(), note.message.size());
    *at++ = '\n';
    return made.shown ? put_source(at, made.text, note.span, made.colour) : at;
}

} // namespace

namespace {

// Takes the next line of the file into source.current, without its line
// end; false past the end.
bool take_file_line(SourceLines& source)
{
    source.current.clear();
    for (;;) {
        const char* start = source.pending.data() + source.offset;
        std::size_t left = source.pending.size() - source.offset;
        const void* end = std::memchr(start, '\n', left);
        if (end != nullptr) {
            std::size_t length = static_cast<std::size_t>(static_cast<const char*>(end) - start);
            source.current.append(start, length);
            source.offset += length + 1;
            break;
        }
        source.current.append(start, left);
        source.pending.clear();
        source.offset = 0;
        if (source.ended)
            return !source.current.empty();
        char block[65536];
        long count = source.file == nullptr ? -1 : platform.read(source.file, block, sizeof block);
        if (count <= 0) {
            source.ended = true;
            return !source.current.empty();
        }
        source.pending.assign(block, static_cast<std::size_t>(count));
    }
    if (!source.current.empty() && source.current.back() == '\r')
        source.current.pop_back();
    return true;
}

std::string_view file_line(SourceLines& source, std::uint64_t line)
{
    if (line < source.line || source.file == nullptr) {
        close_source_lines(source);
        source.file = platform.open_for_reading(source.path.c_str(), false);
        if (source.file == nullptr)
            return {};
        source.line = 1;
    }
    while (source.line <= line) {
        if (!take_file_line(source))
            return {};
        ++source.line;
    }
    return source.current;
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
    source.pending.clear();
    source.current.clear();
    source.offset = 0;
    source.ended = false;
}

std::string_view source_line(SourceLines& source, std::uint64_t line)
{
    if (line == 0)
        return {};
    if (source.bytes == nullptr) {
        if (source.path.empty())
            return {};
        // The line taken last is asked for again by the notes of its finding.
        if (line + 1 == source.line && source.file != nullptr)
            return source.current;
        return file_line(source, line);
    }
    const std::string& bytes = *source.bytes;
    if (line < source.line) {
        source.line = 1;
        source.offset = 0;
    }
    while (source.line < line && source.offset < bytes.size()) {
        const void* end = std::memchr(bytes.data() + source.offset, '\n', bytes.size() - source.offset);
        source.offset = end == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data()) + 1;
        ++source.line;
    }
    if (source.line != line || source.offset >= bytes.size())
        return {};
    const void* end = std::memchr(bytes.data() + source.offset, '\n', bytes.size() - source.offset);
    std::size_t stop = end == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data());
    if (stop > source.offset && bytes[stop - 1] == '\r')
        --stop;
    return std::string_view(bytes.data() + source.offset, stop - source.offset);
}

bool code_has_safe_fix(const char* code)
{
    // The fixes that keep what kesp files; plan_parser.cpp and plan_reader.cpp make them.
    static const char* const safe[] = {"odd-radial", "ignored-words", "dash-before-radial", "byte-order-mark"};
    for (const char* name : safe)
        if (std::strcmp(code, name) == 0)
            return true;
    return false;
}

void print_text_finding(const std::string& plan, const Finding& finding, SourceLines& source, bool colour,
                        TextCounts& counts)
{
    if (finding.severity == Severity::error)
        ++counts.errors;
    else
        ++counts.warnings;
    if (code_has_safe_fix(finding.code))
        ++counts.fixable;
    std::size_t code_length = std::strlen(finding.code);
    FindingToMake made{&plan, &finding, source_line(source, finding.span.line), shows_lines(source), colour,
                       code_length};
    // The numbers, the words around them, the colours and the code's brackets take less than 160.
    std::size_t most = 2 * plan.size() + finding.message.size() + code_length + 2 * shown_width + 320;
    put_made(most,
             [](char* at, const void* context) {
                 const FindingToMake& m = *static_cast<const FindingToMake*>(context);
                 return put_finding(at, *m.plan, *m.finding, m.text, m.shown, m.colour, m.code_length);
             },
             &made);
    for (const FindingNote& note : finding.notes) {
        NoteToMake to_make{&plan, &note, note.span.line == 0 ? std::string_view() : source_line(source, note.span.line),
                           shows_lines(source), colour};
        put_made(2 * plan.size() + note.message.size() + 2 * shown_width + 320, put_note, &to_make);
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
    return text + "\n";
}
