#pragma once
// Reading a file as MS-DOS text: a carriage return directly before a line
// feed is dropped, any other carriage return stays, and a Ctrl-Z (0x1A) ends
// the text wherever it stands. Our own rules, the same on every system.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr int text_end = -1;
constexpr int text_read_error = -2;

struct TextInput {
    PlatformFile* file;       // nullptr: only the bytes already in `block`
    std::vector<char> block;  // bytes read from the file, upper-cased as they come in when `upper_case`
    std::size_t position;     // the next byte not yet taken
    std::size_t filled;       // bytes in `block`
    std::size_t special_at;   // the first carriage return or Ctrl-Z at or after `position`, or `filled`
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
    // Most lines are plain text, whole in the block.
    std::size_t at = input.position;
    std::size_t plain = input.ended ? 0 : input.special_at - at;
    std::size_t run = plain < static_cast<std::size_t>(max_length) ? plain : static_cast<std::size_t>(max_length);
    const char* from = input.block.data() + at;
#if defined(__SSE2__)
    // Sixteen bytes at a time, looked at for the line feed as they are copied:
    // most lines are one such piece.
    const __m128i line_feeds = _mm_set1_epi8('\n');
    for (std::size_t copied = 0; copied < run; copied += text_piece_slack) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + copied));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(piece + copied), bytes);
        int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feeds));
        if (found != 0) {
            std::size_t taken = copied + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found))) + 1;
            if (taken > run)
                break;  // past what may be taken here
            input.position = at + taken;
            return static_cast<int>(taken);
        }
    }
    return read_text_piece_slowly(input, piece, max_length);
#else
    const void* line_feed = run > 0 ? std::memchr(from, '\n', run) : nullptr;
    if (line_feed == nullptr)
        return read_text_piece_slowly(input, piece, max_length);
    std::size_t taken = static_cast<std::size_t>(static_cast<const char*>(line_feed) - from) + 1;
    for (std::size_t copied = 0; copied < taken; copied += text_piece_slack)
        std::memcpy(piece + copied, from + copied, text_piece_slack);
    input.position = at + taken;
    return static_cast<int>(taken);
#endif
}
