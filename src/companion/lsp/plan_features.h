#pragma once
// What the language server offers on a plan, as plain functions of the text,
// its outline and a place in it (line from 0, byte column) to plain records:
// completion, hover, symbols, folds, code actions and formatting. The
// database features use the loaded node database and route store, and kesp's
// own rules (find_node, out_of_range, the stored records). The server only
// translates their records into the protocol's terms.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "companion/plan_outline.h"
#include "diagnostics/finding.h"

struct DatabaseView {
    bool nodes;   // NODES.BIN loaded
    bool routes;  // ROUTES.BIN loaded
    const std::vector<std::string>* frequency;  // by node index, "" for none
};

// A replacement between two places of the text (lines from 0, byte columns).
struct LineEdit {
    std::size_t first_line;
    std::uint32_t first_column;
    std::size_t end_line;
    std::uint32_t end_column;
    std::string text;
};

enum class CompletionKind { keyword, airport, node };

struct CompletionEntry {
    std::string label;
    std::string detail;
    std::string sort_text;
    CompletionKind kind;
};

std::vector<CompletionEntry> plan_completion(const std::string& text, const PlanOutline& outline, std::size_t line,
                                             std::uint32_t column, const DatabaseView& database);

// Markdown about the word at the place, "" when there is nothing to say; *word
// is the word.
std::string plan_hover(const std::string& text, const PlanOutline& outline, std::size_t line, std::uint32_t column,
                       const DatabaseView& database, Word* word);

enum class SymbolKind { route, report, leg };

struct PlanSymbol {
    std::string name;
    SymbolKind kind;
    std::size_t first_line;
    std::size_t last_line;
    std::vector<PlanSymbol> children;
};

// Each ROUTE and REPORT block of `text` with its legs, in order, handed to
// `take` as soon as it ends: only the block being read is held, not an
// outline of the whole text.
void walk_plan_symbols(const std::string& text, void (*take)(void* context, const PlanSymbol& symbol), void* context);

// First and last line of every block of more than one line.
std::vector<std::pair<std::size_t, std::size_t>> plan_folds(const PlanOutline& outline);

// A quick fix: one fix of one finding.
struct CodeAction {
    std::string title;
    const char* kind;  // "quickfix"
    bool safe;         // it keeps what kesp files
    bool preferred;    // safe, and the first fix of its finding
    Finding finding;   // the finding it fixes, without its fixes
    std::vector<LineEdit> edits;
};

// Whether lines first..last (from 0) hold a stretch out of range among
// `findings`, whose chain fix is searched for only when asked.
bool wants_chain_fixes(const std::vector<Finding>& findings, std::size_t first_line, std::size_t last_line);

// The fixes of the findings on lines first..last (from 0), in plan order, a
// finding's fixes in its order. `findings` are the plan's without chain fixes
// (as diagnostics are made); where those lines hold a stretch out of range,
// `text` is linted again for the chains of those lines alone, with the
// database loaded.
std::vector<CodeAction> plan_code_actions(const std::string& text, const std::vector<Finding>& findings,
                                          std::size_t first_line, std::size_t last_line);

// The edit that gives `text` its canonical layout (format_plan) as one
// replacement of the whole text; none when it has it already.
std::vector<LineEdit> plan_formatting(const std::string& text);
