#include "companion/lsp/block_cache.h"

#include <algorithm>
#include <cstring>

#include "companion/check/plan_lint.h"
#include "database/flight_plan.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "plan/plan_reader.h"
#include "plan/tokens.h"
#include "output/process_output.h"
#include "text/text_case.h"

namespace {

constexpr std::size_t piece_size = plan_line_size - 1;  // what kesp reads of a line at once
constexpr int pair_count = primary_airport_count * primary_airport_count;

int pair_of(int a, int b)
{
    return std::min(a, b) * primary_airport_count + std::max(a, b);
}

// ---- the plan's lines as kesp reads them

// One physical line: `content` bytes at `bytes` (a CR before its LF left
// out), then the LF when `lf`. kesp reads it in pieces of piece_size.
struct PlanLine {
    const char* bytes;
    std::size_t content;
    bool lf;
    std::size_t next;  // the offset of the next line
};

PlanLine line_at(const std::string& text, std::size_t at)
{
    const char* start = text.data() + at;
    const void* found = std::memchr(start, '\n', text.size() - at);
    std::size_t end = found == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    bool lf = found != nullptr;
    std::size_t content = end - at;
    if (lf && content > 0 && text[end - 1] == '\r')
        --content;
    return {start, content, lf, lf ? end + 1 : end};
}

std::size_t piece_count(const PlanLine& line)
{
    return (line.content + (line.lf ? 1 : 0) + piece_size - 1) / piece_size;
}

// The characters of piece `piece` as kesp's reader gives them (upper-cased,
// NUL at its end or at a NUL byte), from `at`.
struct PieceCursor {
    const PlanLine* line;
    std::size_t at;
    std::size_t end;  // of the piece, in the line's characters
};

char piece_char(const PieceCursor& cursor)
{
    if (cursor.at >= cursor.end || cursor.at >= cursor.line->content)
        return '\0';  // the piece's end, or its LF
    return upper_case_letter(cursor.line->bytes[cursor.at]);
}

enum class PieceWord { other, route, report };

bool take_keyword(PieceCursor* cursor, const char* keyword)
{
    for (; *keyword != '\0'; ++keyword, ++cursor->at)
        if (piece_char(*cursor) != *keyword)
            return false;
    return true;
}

void skip_piece_separators(PieceCursor* cursor)
{
    while (is_separator(piece_char(*cursor)))
        ++cursor->at;
}

// The primary airport a REPORT line names next, as kesp reads it, or -1 when
// it reads none (and stops with an error that ROUTES.BIN plays no part in).
int report_airport(PieceCursor* cursor)
{
    skip_piece_separators(cursor);
    char id[4] = {};
    std::size_t length = 0;
    for (char c = piece_char(*cursor); c != '\0' && !is_separator(c); c = piece_char(*cursor)) {
        if (length == 3)
            return -1;
        id[length++] = c;
        ++cursor->at;
    }
    return length == 0 ? -1 : find_primary(id);
}

// What piece `piece` of `line` starts with; for a REPORT line, the pair it
// asks ROUTES.BIN for in *reported (-1 when it asks for none).
PieceWord piece_word(const PlanLine& line, std::size_t piece, int* reported)
{
    PieceCursor cursor{&line, piece * piece_size, (piece + 1) * piece_size};
    skip_piece_separators(&cursor);
    char first = piece_char(cursor);
    if (first != 'R')
        return PieceWord::other;
    PieceCursor report = cursor;
    if (take_keyword(&cursor, "ROUTE"))
        return PieceWord::route;
    if (!take_keyword(&report, "REPORT"))
        return PieceWord::other;
    int a = report_airport(&report);
    int b = a < 0 ? -1 : report_airport(&report);
    *reported = a < 0 || b < 0 || a == b ? -1 : pair_of(a, b);
    return PieceWord::report;
}

struct BlockStart {
    std::size_t offset;
    std::uint64_t line;        // from 0
    std::uint64_t kesp_lines;  // pieces before it
};

// Where the blocks of `text` start: at each line after the first that is a
// ROUTE line kesp reads at once. false when the plan cannot be linted block by
// block: a Ctrl-Z ends kesp's reading wherever it stands, and a block with
// another ROUTE piece (in a long line) holds two filings.
bool split_plan(const std::string& text, std::vector<BlockStart>* starts)
{
    starts->assign(1, BlockStart{0, 0, 0});
    if (std::memchr(text.data(), 0x1A, text.size()) != nullptr)
        return false;
    int routes = 0;
    std::uint64_t number = 0;
    std::uint64_t kesp_lines = 0;
    int ignored = 0;
    for (std::size_t at = 0; at < text.size(); ++number) {
        PlanLine line = line_at(text, at);
        std::size_t pieces = piece_count(line);
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            if (piece_word(line, piece, &ignored) == PieceWord::route) {
                // A long line's first piece is read with the block above's findings.
                if (piece == 0 && pieces == 1 && number > 0) {
                    starts->push_back({at, number, kesp_lines});
                    routes = 0;
                }
                if (++routes > 1)
                    return false;
            }
            ++kesp_lines;
        }
        at = line.next;
    }
    return true;
}

// The pairs the REPORT lines of `text` ask ROUTES.BIN for.
std::vector<int> reported_pairs(const std::string& text)
{
    std::vector<int> pairs;
    for (std::size_t at = 0; at < text.size();) {
        PlanLine line = line_at(text, at);
        std::size_t pieces = piece_count(line);
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            int pair = -1;
            if (piece_word(line, piece, &pair) == PieceWord::report && pair >= 0 &&
                std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
                pairs.push_back(pair);
        }
        at = line.next;
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// ---- linting one block

bool before(const PlanSpan& a, const PlanSpan& b)
{
    return a.line != b.line ? a.line < b.line : a.first_column < b.first_column;
}

// "ABQ-ATL is filed more than once in this plan; only the last route stays",
// as lint says it of the block just linted.
Finding filed_twice()
{
    Finding twice{};
    twice.kind = FindingKind::filed_twice;
    twice.severity = Severity::warning;
    twice.message = std::string(flight_plan.origin_id) + "-" + flight_plan.destination_id +
                    " is filed more than once in this plan; only the last route stays";
    twice.kesp_line = flight_plan.route_line;
    twice.span = flight_plan.route_span;
    twice.status = 1;
    twice.kesp_silent = true;
    return twice;
}

// Whether the block's findings can be placed in the plan from the block alone.
bool placed_alone(const std::vector<Finding>& findings, std::uint64_t lines)
{
    for (const Finding& finding : findings) {
        if (finding.span.line == 0 || finding.span.line > lines || finding.kind == FindingKind::route_does_not_fit)
            return false;
        // A note elsewhere than in the block is placed by the whole plan's lint.
        for (const FindingNote& note : finding.notes)
            if (note.span.line > lines)
                return false;
        for (const Fix& fix : finding.fixes)
            for (const TextEdit& edit : fix.edits)
                if (edit.span.line == 0 || edit.span.line > lines + 1 || edit.end_line > lines + 1)
                    return false;
                // A line it inserts ends as the lines read before it in the plan end.
                else if (edit.replacement.find('\n') != std::string::npos)
                    return false;
    }
    return true;
}

// The length of the record ROUTES.BIN as loaded holds for origin-destination:
// what filing the pair there first replaces. 0 where it holds none or a damaged one.
long loaded_record_length(const RouteStore& store, int origin, int destination)
{
    if (store.kind[origin][destination] != EntryKind::route)
        return 0;
    std::uint16_t offset = store.index[origin][destination];
    long length = offset < store.data_length ? walk_record(store.data + offset, store.data_length - offset) : -1;
    return length < 0 ? 0 : length;
}

// Lints block->text alone, after filing the blocks `replay` (those that file
// what its REPORT lines ask for) on ROUTES.BIN as loaded.
void lint_block(LintedBlock* block, const std::vector<std::string_view>& replay, LoadedRoutes* routes,
                const std::string& uri, PositionEncoding encoding)
{
    put_back_loaded_routes(routes);
    routes->dirty = true;
    for (std::string_view filer : replay)
        lint_plan_text(std::string(filer), no_chain_fix);
    record_length = -1;
    block->findings = lint_plan_text(block->text, no_chain_fix);
    const std::vector<Finding>& findings = block->findings;
    block->files = record_length >= 0;
    block->record_length = record_length;
    block->pair = block->files ? pair_of(flight_plan.origin, flight_plan.destination) : -1;
    block->loaded_length = block->files ? loaded_record_length(*routes->copy, flight_plan.origin, flight_plan.destination) : 0;
    block->damaged_warning = -1;
    for (std::size_t k = 0; k < findings.size(); ++k)
        if (block->files && findings[k].kind == FindingKind::replaced_damaged_route)
            block->damaged_warning = static_cast<int>(k);

    TextDocument text{};
    set_document_text(&text, block->text);
    block->alone = placed_alone(findings, text.line_starts.size());
    clear_diagnostics(&block->diagnostics);
    for (const Finding& finding : findings)
        append_diagnostic(&block->diagnostics, text, finding, uri, encoding);
    block->twice = Finding{};
    block->twice_at = 0;
    if (block->files) {
        block->twice = filed_twice();
        // Where a sort of the block's findings by place puts it, as the last found.
        while (block->twice_at < findings.size() && !before(block->twice.span, findings[block->twice_at].span))
            ++block->twice_at;
        append_diagnostic(&block->diagnostics, text, block->twice, uri, encoding);
    }
}

// The pairs of `reported` filed above.
std::vector<int> filed_among(const std::vector<int>& reported, const std::vector<std::string_view>& filer)
{
    std::vector<int> filed;
    for (int pair : reported)
        if (!filer[static_cast<std::size_t>(pair)].empty())
            filed.push_back(pair);
    return filed;
}

// The blocks to file before a block whose REPORT lines ask for `pairs`, in plan order.
std::vector<std::string_view> replay_of(const std::vector<int>& pairs, const std::vector<std::string_view>& filer)
{
    std::vector<std::string_view> replay;
    for (int pair : pairs)
        replay.push_back(filer[static_cast<std::size_t>(pair)]);
    std::sort(replay.begin(), replay.end(),
              [&](std::string_view a, std::string_view b) { return a.data() < b.data(); });
    replay.erase(std::unique(replay.begin(), replay.end(),
                             [](std::string_view a, std::string_view b) { return a.data() == b.data(); }),
                 replay.end());
    return replay;
}

// The findings of `placed` in the order of a lint of the whole plan: indices
// into its findings, findings.size() for `twice`.
void block_order(const PlacedBlock& placed, std::vector<std::size_t>* order)
{
    const LintedBlock& block = *placed.block;
    std::size_t count = block.findings.size();
    order->clear();
    std::size_t dropped = placed.filed_above && block.damaged_warning >= 0
                              ? static_cast<std::size_t>(block.damaged_warning) : count;
    for (std::size_t k = 0; k <= count; ++k) {
        if (placed.filed_above && k == block.twice_at)
            order->push_back(count);
        if (k < count && k != dropped)
            order->push_back(k);
    }
}

bool in_plan_order(const PlacedBlock& placed)
{
    return !placed.filed_above;
}

} // namespace

void keep_loaded_routes(LoadedRoutes* routes, const std::string& signature)
{
    if (routes->copy != nullptr && routes->signature == signature)
        return;
    if (routes->copy == nullptr)
        routes->copy = std::make_unique<RouteStore>();
    *routes->copy = route_store;
    routes->signature = signature;
    routes->dirty = false;
    ++routes->generation;
    // Where records overlap or two pairs share one, filing one pair changes
    // another's: the blocks of a plan are then not independent.
    struct Record {
        std::uint32_t offset;
        long length;
        int pair;
    };
    std::vector<Record> records;
    const RouteStore& store = *routes->copy;
    for (int i = 0; i < primary_airport_count; ++i)
        for (int j = 0; j < primary_airport_count; ++j)
            if (i != j && store.kind[i][j] == EntryKind::route) {
                std::uint32_t offset = store.index[i][j];
                long length = offset < store.data_length ? walk_record(store.data + offset, store.data_length - offset) : -1;
                records.push_back({offset, length, pair_of(i, j)});
            }
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return a.offset < b.offset; });
    routes->simple = true;
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (records[k].length < 0)
            routes->simple = false;
        if (k > 0 && records[k].offset == records[k - 1].offset && records[k].pair != records[k - 1].pair)
            routes->simple = false;
        if (k > 0 && records[k].offset != records[k - 1].offset &&
            records[k - 1].offset + static_cast<std::uint64_t>(records[k - 1].length) > records[k].offset)
            routes->simple = false;
    }
}

void put_back_loaded_routes(LoadedRoutes* routes)
{
    if (routes->dirty && routes->copy != nullptr)
        restore_loaded_routes(*routes->copy);
    routes->dirty = false;
}

bool lint_blocks(PlanBlocks* blocks, const std::string& uri, const std::string& text, LoadedRoutes* routes,
                 PositionEncoding encoding)
{
    if (blocks->generation != routes->generation)
        blocks->cache.clear();
    blocks->generation = routes->generation;
    blocks->apart.clear();
    blocks->placed.clear();
    unsigned stamp = ++blocks->stamp;
    std::vector<BlockStart> starts;
    bool apart = routes->simple && split_plan(text, &starts);
    std::vector<std::string_view> filer(pair_count);  // the last block above that filed each pair
    std::vector<long> filed_length(pair_count, 0);    // the record that block filed
    long data = routes->copy->data_length;
    for (std::size_t k = 0; apart && k < starts.size(); ++k) {
        std::size_t end = k + 1 < starts.size() ? starts[k + 1].offset : text.size();
        std::string_view piece(text.data() + starts[k].offset, end - starts[k].offset);
        auto found = blocks->cache.find(piece);
        LintedBlock* block = found == blocks->cache.end() ? nullptr : found->second.get();
        std::vector<int> reported = block != nullptr ? block->reported : reported_pairs(std::string(piece));
        std::vector<int> replayed = filed_among(reported, filer);
        if (block == nullptr || block->replayed != replayed) {
            if (block == nullptr) {
                auto made = std::make_unique<LintedBlock>();
                made->text.assign(piece);
                block = made.get();
                blocks->cache.emplace(std::string_view(block->text), std::move(made));
            } else if (block->stamp == stamp) {
                // Placed above in another setting: linted again for this place only.
                blocks->apart.push_back(std::make_unique<LintedBlock>());
                block = blocks->apart.back().get();
                block->text.assign(piece);
            }
            block->reported = reported;
            block->replayed = replayed;
            lint_block(block, replay_of(replayed, filer), routes, uri, encoding);
        }
        block->stamp = stamp;
        apart = block->alone;
        bool filed_above = block->files && !filer[static_cast<std::size_t>(block->pair)].empty();
        blocks->placed.push_back({block, starts[k].line, starts[k].kesp_lines, filed_above});
        if (block->files) {
            std::size_t pair = static_cast<std::size_t>(block->pair);
            // As kesp files it: its record in place of the one the pair holds by now.
            data += block->record_length - (filed_above ? filed_length[pair] : block->loaded_length);
            // Past this, a route might not fit where it did alone.
            apart = apart && data <= max_route_data;
            filer[pair] = piece;
            filed_length[pair] = block->record_length;
        }
    }
    put_back_loaded_routes(routes);
    for (auto entry = blocks->cache.begin(); entry != blocks->cache.end();)
        entry = apart && entry->second->stamp == stamp ? std::next(entry) : blocks->cache.erase(entry);
    if (!apart) {
        blocks->placed.clear();
        blocks->apart.clear();
    }
    return apart;
}

std::size_t block_diagnostics_size(const PlanBlocks& blocks)
{
    std::size_t size = 0;
    std::size_t count = 0;
    std::vector<std::size_t> order;
    for (const PlacedBlock& placed : blocks.placed) {
        if (in_plan_order(placed)) {
            for (std::size_t k = 0; k < placed.block->findings.size(); ++k)
                size += diagnostic_size(placed.block->diagnostics, k, placed.first_line);
            count += placed.block->findings.size();
            continue;
        }
        block_order(placed, &order);
        for (std::size_t k : order)
            size += diagnostic_size(placed.block->diagnostics, k, placed.first_line);
        count += order.size();
    }
    return size + (count > 0 ? count - 1 : 0);
}

void write_block_diagnostics(const PlanBlocks& blocks, std::size_t size, std::string* out)
{
    std::size_t start = out->size();
    out->resize(start + size);
    char* at = &(*out)[start];
    char* first = at;
    std::vector<std::size_t> order;
    for (const PlacedBlock& placed : blocks.placed) {
        if (in_plan_order(placed)) {
            for (std::size_t k = 0; k < placed.block->findings.size(); ++k) {
                if (at != first)
                    *at++ = ',';
                at = put_diagnostic(placed.block->diagnostics, k, placed.first_line, at);
            }
            continue;
        }
        block_order(placed, &order);
        for (std::size_t k : order) {
            if (at != first)
                *at++ = ',';
            at = put_diagnostic(placed.block->diagnostics, k, placed.first_line, at);
        }
    }
}

std::vector<Finding> block_findings(const PlanBlocks& blocks, std::size_t first_line, std::size_t last_line)
{
    std::vector<Finding> findings;
    std::vector<std::size_t> order;
    for (const PlacedBlock& placed : blocks.placed) {
        const LintedBlock& block = *placed.block;
        block_order(placed, &order);
        for (std::size_t k : order) {
            const Finding& found = k < block.findings.size() ? block.findings[k] : block.twice;
            std::size_t line = static_cast<std::size_t>(placed.first_line + found.span.line - 1);
            if (line < first_line || line > last_line)
                continue;
            Finding finding = found;
            finding.span.line += placed.first_line;
            if (finding.kesp_line != 0)
                finding.kesp_line += placed.kesp_lines;
            for (FindingNote& note : finding.notes)
                if (note.span.line != 0)
                    note.span.line += placed.first_line;
            for (Fix& fix : finding.fixes)
                for (TextEdit& edit : fix.edits) {
                    edit.span.line += placed.first_line;
                    if (edit.end_line != 0)
                        edit.end_line += placed.first_line;
                }
            findings.push_back(std::move(finding));
        }
    }
    return findings;
}
