#pragma once
// The diagnostics of an open plan, kept block by block: a change to one
// ROUTE block of a long plan lints only that block again, and each block's
// diagnostics stay as JSON text. What crosses blocks is put together again
// for the whole plan: kesp's line numbers, "filed more than once" and
// "replaced damaged route" (which depend on the pairs filed above), REPORT
// lines (which see the routes filed above). A long ROUTE line starts no
// block: the block above reads its first piece, with its findings. A plan
// whose blocks cannot be linted apart (a Ctrl-Z, two ROUTE lines in one
// block, a ROUTES.BIN whose records overlap, routes that may not all fit) is
// linted whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "companion/lsp/diagnostic_json.h"
#include "companion/lsp/text_document.h"
#include "database/route_store.h"
#include "diagnostics/finding.h"

// ROUTES.BIN as loaded, put back after each lint: lint files each block in
// memory, and what one text filed must not be seen by the next.
struct LoadedRoutes {
    std::unique_ptr<RouteStore> copy;
    std::string signature;  // of the database the copy is of
    bool simple;            // no record overlaps another or is shared by two pairs
    bool dirty;             // a lint has filed since the copy was put back
    unsigned generation;    // a new one for each database
};

// Takes a copy of route_store as the database `signature` left it, unless it has one of that database.
void keep_loaded_routes(LoadedRoutes* routes, const std::string& signature);

// Puts route_store back as loaded, when a lint has changed it.
void put_back_loaded_routes(LoadedRoutes* routes);

// A block linted alone, from its ROUTE line to the next ROUTE line.
struct LintedBlock {
    std::string text;
    std::vector<Finding> findings;  // lint's, in its order; lines from 1 within the block
    DiagnosticList diagnostics;  // of each finding, then of `twice` when it files
    bool files;                  // it gets through to filing its pair
    int pair;                    // the pair it files, lower airport first: 26 * low + high
    int record_length;           // of the record it files
    long loaded_length;          // of the record it replaces when ROUTES.BIN is as loaded
    Finding twice;               // "filed more than once", for when its pair was filed above
    std::size_t twice_at;        // where `twice` goes among the findings
    int damaged_warning;         // the index of its "replaced damaged route", or -1
    std::vector<int> reported;   // the pairs its REPORT lines ask ROUTES.BIN for
    std::vector<int> replayed;   // those of them filed above when it was linted
    bool alone;                  // false: a finding only a lint of the whole plan places
    unsigned stamp;              // the last publish that used it
};

// A block in its place in the plan.
struct PlacedBlock {
    LintedBlock* block;
    std::uint64_t first_line;   // its first line in the plan, from 0
    std::uint64_t kesp_lines;   // the lines kesp reads before it
    bool filed_above;           // its pair was filed above it
};

struct PlanBlocks {
    // Blocks by their text: a block that comes twice is linted once.
    std::unordered_map<std::string_view, std::unique_ptr<LintedBlock>> cache;
    std::vector<std::unique_ptr<LintedBlock>> apart;  // linted again in another setting for this publish only
    std::vector<PlacedBlock> placed;                  // of the last publish, in plan order
    unsigned stamp;
    unsigned generation;  // LoadedRoutes::generation of the cache
};

// Lints `text` block by block, again only where a block's text or setting
// changed, against the loaded database (route_store as loaded). false when
// the plan has to be linted whole; the blocks are then left out.
// `uri` names the plan in its notes' places.
bool lint_blocks(PlanBlocks* blocks, const std::string& uri, const std::string& text, LoadedRoutes* routes,
                 PositionEncoding encoding);

// The bytes write_block_diagnostics appends.
std::size_t block_diagnostics_size(const PlanBlocks& blocks);

// Appends the diagnostics of the last lint_blocks, comma-separated, as the
// JSON of a whole-plan publish has them: `size` bytes, as block_diagnostics_size says.
void write_block_diagnostics(const PlanBlocks& blocks, std::size_t size, std::string* out);

// The findings on lines first..last (from 0) of the last lint_blocks, as a
// lint of the whole plan gives them, with their fixes.
std::vector<Finding> block_findings(const PlanBlocks& blocks, std::size_t first_line, std::size_t last_line);
