#pragma once
// Hands the parser the significant lines of the plan file, one at a time:
// comments (";" after any separators) and blank lines are skipped, every
// line is upper-cased, and one line may be given back.

#include <cstdint>
#include <string>

#include "diagnostics/finding.h"
#include "plan/tokens.h"
#include "text/text_input.h"

constexpr int plan_line_size = 128;  // a read takes at most 127 characters

struct PlanReader {
    TextInput text;
    std::string file_name;  // as typed, for messages
    char line[plan_line_size + text_piece_slack];
    bool pushed_back;
    std::uint64_t line_number;  // reads done so far, comments and blank lines included
    // Where `line` lies in the plan's bytes, for the places of findings.
    std::uint64_t physical_line;  // as an editor counts, from 1
    std::uint32_t piece_column;   // the byte column in that line where `line` starts
    bool piece_ends_line;         // `line` was read up to its line feed (or the end)
    bool errors_skip_line;        // errors found now cost only this line, under a sink that goes on
};

extern PlanReader plan_reader;

// Opens the plan file for reading. false when it cannot be opened.
bool open_plan(const char* file_name);

// Starts reading the plan text `bytes` directly, with no file.
void start_plan_from_bytes(const std::string& bytes);

// The reader's reset: closes the plan file, if one is open, through the
// platform in use, and reads nothing.
void close_plan();

// next_line() for the lines it does not take at once: a line given back, a
// comment or blank line, a long or odd line, the end of a block or the plan.
const char* read_next_line();

#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
// Most lines of a plan are short and plain: their line feed among the next
// sixteen bytes of the block, no control character before it but the CR of
// a CR LF. Such a line is taken here in one load, as read_piece() and
// read_next_line() would take it; the position in `line` of its first
// non-separator, or -1 where it is not such a line (nothing taken).
inline int take_short_line()
{
    TextInput& text = plan_reader.text;
    std::size_t held = text.filled - text.position;
    // The line before ended at its line feed, so this one starts a line of the file.
    if (text.ended || held == 0 || !plan_reader.piece_ends_line || plan_reader.physical_line == 0)
        return -1;
    // The block keeps text_piece_slack bytes past what it holds: the load stays in it.
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.block.data() + text.position));
    unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
    unsigned controls = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1A)), bytes)));
    unsigned feed = feeds & (0u - feeds);
    unsigned before = controls & (feed - 1);
    std::size_t taken = static_cast<std::size_t>(__builtin_ctz(feeds | 0x10000)) + 1;
    if (feed == 0 || taken > held)
        return -1;
    std::size_t end = taken - 1;  // where the line end starts
    if (before != 0) {
        if (before != feed >> 1 || text.block[text.position + taken - 2] != '\r')
            return -1;
        end = taken - 2;
        text.dropped_carriage_return = true;
    }
    // As next_line() leaves it: the line end and the byte after it NUL.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(plan_reader.line), bytes);
    plan_reader.line[end] = '\0';
    plan_reader.line[end + 1] = '\0';
    text.position += taken;
    ++plan_reader.physical_line;
    plan_reader.piece_column = 0;
    ++plan_reader.line_number;
    // The line end is no separator: the first non-separator is at it at the latest.
    return __builtin_ctz(~separator_bits(bytes));
}
#endif

// The first non-separator of the next significant line, or nullptr at the
// end of the plan. A read error is fatal. Inline where plans are read, as
// most lines are taken here in one load: a call a line would cost as much
// as the line.
inline const char* next_line()
{
#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
    if (!plan_reader.pushed_back) {
        int first = take_short_line();
        if (first >= 0) {
            const char* p = plan_reader.line + first;
            if (*p != ';' && *p != '\0')
                return p;  // not a comment or a blank line
        }
    }
#endif
    return read_next_line();
}

// Makes the next next_line() return the line it returned last.
void push_back();

// The place of the characters from `start` to `end`, which lie in the line
// last returned: plan_span() without its checks, for a node line's name.
inline PlanSpan span_in_line(const char* start, const char* end)
{
    const char* line = plan_reader.line;
    return {plan_reader.physical_line, plan_reader.piece_column + static_cast<std::uint32_t>(start - line),
            plan_reader.piece_column + static_cast<std::uint32_t>(end - line)};
}

// The place of the characters from `start` to `end` of the line last
// returned; no place when they are not in it (a command-line argument).
inline PlanSpan plan_span(const char* start, const char* end)
{
    const char* line = plan_reader.line;
    if (start < line || end > line + plan_line_size || plan_reader.physical_line == 0)
        return {0, 0, 0};
    return span_in_line(start, end);
}

// The place of the whole line last returned, from its first word to its end.
PlanSpan whole_line_span();
