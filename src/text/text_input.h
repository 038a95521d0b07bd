#pragma once
// Reading a file as MS-DOS text: a carriage return directly before a line
// feed is dropped, any other carriage return stays, and a Ctrl-Z (0x1A) ends
// the text wherever it stands. Our own rules, the same on every system.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
#include <emmintrin.h>
#endif

constexpr int text_end = -1;
constexpr int text_read_error = -2;

struct TextInput {
    PlatformFile* file;       // nullptr: only the bytes already in `block`
    std::vector<char> block;  // bytes read from the file, upper-cased as they come in when `upper_case`
    std::size_t position;     // the next byte not yet taken
    std::size_t filled;       // bytes in `block`
    std::size_t special_at;   // the first carriage return or Ctrl-Z at or after `position`, or `filled`;
                              // below `position` when read_text_piece took a CR LF past it
    bool ended;               // end of file or Ctrl-Z seen: nothing more is read
    bool upper_case;          // the text is read with upper_case_letter applied
    bool dropped_carriage_return;  // a line so far ended in CR LF, read as LF
};

// Starts reading `file` (which may be nullptr for an in-memory text),
// upper-cased when `upper_case`.
void start_text_input(TextInput& input, PlatformFile* file, bool upper_case = false);

// Starts reading the raw bytes `text`, with no file behind them.
void start_text_from_bytes(TextInput& input, const std::string& text, bool upper_case = false);

// The next character of the text, text_end at its end, text_read_error when the file fails.
int next_text_char(TextInput& input);

// The bytes read from the file at a time: enough that the reads cost little
// beside the reading of the lines, few enough to keep a run's memory small.
constexpr std::size_t text_block_size = 32768;

// Bytes a reader may write past `max_length`, and the block keeps past what
// it holds: copies go sixteen bytes at a time.
constexpr int text_piece_slack = 16;

// Reads characters into `piece` up to and including a line feed, at most
// `max_length` (the line feed, carriage return and Ctrl-Z rules apply to the
// characters before it); `piece` has room for max_length + text_piece_slack.
// The number read (0 at the end of the text), or text_read_error.
int read_text_piece_slowly(TextInput& input, char* piece, int max_length);

inline int read_text_piece(TextInput& input, char* piece, int max_length)
{
    // Most lines are whole in the block, plain up to a line feed or a CR LF.
    std::size_t at = input.position;
    std::size_t held = input.ended ? 0 : input.filled - at;
    std::size_t most = static_cast<std::size_t>(max_length);
    // A CR LF is two bytes read for one character taken.
    std::size_t run = held < most + 1 ? held : most + 1;
    const char* from = input.block.data() + at;
#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
    std::size_t plain_run = held < most ? held : most;
    // Sixteen bytes at a time, looked at for the line feed, carriage returns
    // and Ctrl-Z as they are copied: most lines are one such piece.
    const __m128i line_feeds = _mm_set1_epi8('\n');
    const __m128i returns = _mm_set1_epi8('\r');
    const __m128i ctrl_zs = _mm_set1_epi8(0x1A);  // also the highest of the three
    for (std::size_t copied = 0; copied < run; copied += text_piece_slack) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + copied));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(piece + copied), bytes);
        unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feeds)));
        // Bytes up to Ctrl-Z: rare in a plan but for tabs, and looked at closer only when there.
        unsigned controls =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, ctrl_zs), bytes)));
        // The first line feed's bit; below it, the bits of the bytes before it (all sixteen without one).
        unsigned feed = feeds & (0u - feeds);
        unsigned below = controls & (feed - 1);
        if (below != 0) {
            std::size_t taken = copied + static_cast<std::size_t>(__builtin_ctz(feeds | 0x10000)) + 1;
            bool line_end_pair = feed != 0 && below == feed >> 1 && from[taken - 2] == '\r';
            if (!line_end_pair) {
                // Carriage returns and Ctrl-Z exactly; tabs alone change nothing.
                unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, returns)));
                unsigned zs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ctrl_zs)));
                unsigned before = (crs | zs) & (feed - 1);
                if (before != 0) {
                    // A CR as the last of these sixteen, a LF first after them, is taken here
                    // too; anything else is the slow path's.
                    if (feed != 0 || before != 0x8000 || (crs & before) == 0 || copied + 16 >= run ||
                        from[copied + 16] != '\n')
                        break;
                    line_end_pair = true;
                    taken = copied + 17;
                }
            }
            if (line_end_pair) {
                if (taken > run)
                    break;  // past what the block holds, or longer than a piece
                piece[taken - 2] = '\n';
                input.dropped_carriage_return = true;
                input.position = at + taken;
                return static_cast<int>(taken - 1);
            }
        }
        if (feed == 0)
            continue;
        std::size_t taken = copied + static_cast<std::size_t>(__builtin_ctz(feeds)) + 1;
        if (taken > plain_run)
            break;  // past what the block holds, or longer than a piece
        input.position = at + taken;
        return static_cast<int>(taken);
    }
    return read_text_piece_slowly(input, piece, max_length);
#else
    const char* line_feed = run > 0 ? static_cast<const char*>(std::memchr(from, '\n', run)) : nullptr;
    if (line_feed == nullptr)
        return read_text_piece_slowly(input, piece, max_length);
    std::size_t taken = static_cast<std::size_t>(line_feed - from) + 1;
    // A CR LF is taken as its LF: the line feed one place sooner.
    std::size_t feed_at = taken - 1;
    if (feed_at > 0 && from[feed_at - 1] == '\r')
        --feed_at;
    std::size_t length = feed_at + 1;
    // A Ctrl-Z before it, or too long a piece, is the slow path's.
    if (length > static_cast<std::size_t>(max_length) || std::memchr(from, 0x1A, length) != nullptr)
        return read_text_piece_slowly(input, piece, max_length);
    for (std::size_t copied = 0; copied < length; copied += text_piece_slack)
        std::memcpy(piece + copied, from + copied, text_piece_slack);
    if (length < taken) {
        piece[feed_at] = '\n';
        input.dropped_carriage_return = true;
    }
    input.position = at + taken;
    return static_cast<int>(length);
#endif
}
