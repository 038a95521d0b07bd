#pragma once
// A finding as the diagnostic an editor is sent, written as JSON text the
// way a dump of its object writes it (keys in order): the one writer of the
// publishes, block by block or of a plan linted whole, and of the quick
// fixes' diagnostics. Its line numbers are left out as holes, filled as the
// text is copied out: a block's diagnostics stay as they are when lines
// above it come and go.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "companion/lsp/text_document.h"
#include "diagnostics/finding.h"

// A line number left out of the JSON text: where it goes, and the line
// (from 0) within the text the findings are of.
struct LineHole {
    std::uint32_t at;
    std::uint32_t line;
};

// One diagnostic in DiagnosticList::json, with its line numbers (its range's,
// then its notes' ranges') left out.
struct DiagnosticText {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t first_hole;  // in DiagnosticList::holes
    std::uint32_t hole_count;
};

struct DiagnosticList {
    std::string json;
    std::vector<LineHole> holes;
    std::vector<DiagnosticText> items;
};

// Empties *list, keeping its room.
void clear_diagnostics(DiagnosticList* list);

// Appends the diagnostic of `finding`, on a line of `text`, to *list. `uri`
// names the plan in its notes' places.
void append_diagnostic(DiagnosticList* list, const TextDocument& text, const Finding& finding, const std::string& uri,
                       PositionEncoding encoding);

// The bytes of diagnostic `k` of `list` whose text starts at line `first_line` of the plan.
std::size_t diagnostic_size(const DiagnosticList& list, std::size_t k, std::uint64_t first_line);

// Writes diagnostic `k` at `at`, diagnostic_size bytes; the end of what it wrote.
char* put_diagnostic(const DiagnosticList& list, std::size_t k, std::uint64_t first_line, char* at);

// Appends the diagnostics of `findings`, a lint of the whole of `document`, to
// *list, comma-separated.
void append_plan_diagnostics(const TextDocument& document, const std::vector<Finding>& findings, const std::string& uri,
                             PositionEncoding encoding, std::string* list);

// The diagnostic of one finding of the whole of `document`, as JSON text.
std::string diagnostic_json(const TextDocument& document, const Finding& finding, const std::string& uri,
                            PositionEncoding encoding);
