/*
 * Turns findings into JSON diagnostics in two steps, so that the text can be reused when its lines
 * move. append_diagnostic writes the JSON once, recording a hole wherever a line number belongs;
 * diagnostic_size and put_diagnostic then measure and copy it with a first line added to each
 * hole. The size must be asked for first, since put_diagnostic writes into room its caller has
 * made. append_plan_diagnostics runs both steps for a whole plan, where the first line is 0.
 */
#include "companion/lsp/diagnostic_json.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "companion/check/lint_json.h"
#include "output/process_output.h"

namespace {

std::size_t number_size(std::uint64_t value)
{
    // Starts at 1 because 0 still takes a digit: 9 gives 1, 10 gives 2. It has to agree with what
    // put_decimal writes, or the room measured and the bytes written differ.
    std::size_t size = 1;
    for (; value >= 10; value /= 10)
        ++size;
    return size;
}

void append_number(std::string* json, std::uint64_t value)
{
    // The largest 64-bit value has 20 digits.
    char digits[24];
    *json += std::string_view(digits, static_cast<std::size_t>(put_decimal(digits, value) - digits));
}

// A line number of the list's JSON, left out.
void leave_line(DiagnosticList* list, std::uint64_t line)
{
    list->holes.push_back({static_cast<std::uint32_t>(list->json.size()), static_cast<std::uint32_t>(line)});
}

// {"end":{"character":E,"line":L},"start":{"character":S,"line":L}} of columns
// first..end of `line`, with L left out.
void append_range(DiagnosticList* list, const TextDocument& text, std::size_t line, std::size_t first, std::size_t end,
                  PositionEncoding encoding)
{
    TextPosition start = document_position(text, line, first, encoding);
    TextPosition stop = document_position(text, line, end, encoding);
    // The end comes before the start because the keys are in alphabetical order, so its hole is
    // recorded first too.
    list->json += "{\"end\":{\"character\":";
    append_number(&list->json, stop.character);
    list->json += ",\"line\":";
    leave_line(list, stop.line);
    list->json += "},\"start\":{\"character\":";
    append_number(&list->json, start.character);
    list->json += ",\"line\":";
    leave_line(list, start.line);
    list->json += "}}";
}

} // namespace

void clear_diagnostics(DiagnosticList* list)
{
    list->json.clear();
    list->holes.clear();
    list->items.clear();
}

// As a dump of its JSON object writes it (keys in order), with its line numbers left out.
void append_diagnostic(DiagnosticList* list, const TextDocument& text, const Finding& finding, const std::string& uri,
                       PositionEncoding encoding)
{
    std::string* json = &list->json;
    std::size_t line = finding.span.line == 0 ? 0 : static_cast<std::size_t>(finding.span.line - 1);
    if (line >= text.line_starts.size())
        line = text.line_starts.size() - 1;
    std::size_t first = finding.span.first_column;
    std::size_t end = finding.span.end_column;
    if (first == 0 && end == 0)
        end = line_length(text, line);  // no token: the whole line
    // The start offsets are taken before anything is written, the end and hole count after, so the
    // item covers just what this call adds.
    DiagnosticText diagnostic{};
    diagnostic.begin = static_cast<std::uint32_t>(json->size());
    diagnostic.first_hole = static_cast<std::uint32_t>(list->holes.size());
    *json += "{\"code\":";
    append_json_string(*json, finding_code(finding.kind));
    *json += ",\"message\":";
    append_json_string(*json, finding.message);
    *json += ",\"range\":";
    append_range(list, text, line, first, end, encoding);
    // Lint's notes, each at its place: the finding's own where it has none.
    if (!finding.notes.empty()) {
        *json += ",\"relatedInformation\":[";
        for (const FindingNote& note : finding.notes) {
            // A note without a line takes the finding's whole span, columns included.
            const PlanSpan& at = note.span.line == 0 ? finding.span : note.span;
            std::size_t note_line = at.line == 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(at.line - 1), text.line_starts.size() - 1);
            *json += &note == &finding.notes.front() ? "{\"location\":{\"range\":" : ",{\"location\":{\"range\":";
            append_range(list, text, note_line, at.first_column, at.end_column, encoding);
            *json += ",\"uri\":";
            append_json_string(*json, uri);
            *json += "},\"message\":";
            append_json_string(*json, note.message);
            *json += '}';
        }
        *json += ']';
    }
    *json += finding.severity == Severity::error ? ",\"severity\":1,\"source\":\"kesp\"}" : ",\"severity\":2,\"source\":\"kesp\"}";
    diagnostic.end = static_cast<std::uint32_t>(json->size());
    // Each range leaves two holes, so a finding with one note has 4.
    diagnostic.hole_count = static_cast<std::uint32_t>(list->holes.size()) - diagnostic.first_hole;
    list->items.push_back(diagnostic);
}

std::size_t diagnostic_size(const DiagnosticList& list, std::size_t k, std::uint64_t first_line)
{
    const DiagnosticText& text = list.items[k];
    std::size_t size = text.end - text.begin;
    for (std::uint32_t h = text.first_hole; h < text.first_hole + text.hole_count; ++h)
        size += number_size(first_line + list.holes[h].line);
    return size;
}

char* put_diagnostic(const DiagnosticList& list, std::size_t k, std::uint64_t first_line, char* at)
{
    const DiagnosticText& text = list.items[k];
    const char* json = list.json.data();
    std::uint32_t from = text.begin;
    for (std::uint32_t h = text.first_hole; h < text.first_hole + text.hole_count; ++h) {
        // Hole offsets count from the start of the list's JSON, as `from` does, and rise in the
        // order written, so each copy runs from the last hole to the next.
        const LineHole& hole = list.holes[h];
        std::memcpy(at, json + from, hole.at - from);
        at = put_decimal(at + (hole.at - from), first_line + hole.line);
        from = hole.at;
    }
    std::memcpy(at, json + from, text.end - from);
    return at + (text.end - from);
}

void append_plan_diagnostics(const TextDocument& document, const std::vector<Finding>& findings, const std::string& uri,
                             PositionEncoding encoding, std::string* list)
{
    DiagnosticList whole{};
    for (const Finding& finding : findings) {
        append_diagnostic(&whole, document, finding, uri, encoding);
        // One byte is kept for the comma when *list already holds text: after 10 bytes the
        // diagnostic starts at 11 and the comma goes to 10.
        std::size_t at = list->size() + (list->empty() ? 0 : 1);
        list->resize(at + diagnostic_size(whole, whole.items.size() - 1, 0));
        if (at > 0)
            (*list)[at - 1] = ',';
        put_diagnostic(whole, whole.items.size() - 1, 0, &(*list)[at]);
    }
}

std::string diagnostic_json(const TextDocument& document, const Finding& finding, const std::string& uri,
                            PositionEncoding encoding)
{
    std::string json;
    append_plan_diagnostics(document, {finding}, uri, encoding, &json);
    return json;
}
