#pragma once
// The lexical rules of the plan language. Separators are blank, tab, comma
// and dash; a token is a run of any other characters. Text is NUL-terminated.

#include <string>

#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
#include <emmintrin.h>
#endif

#include "text/text_case.h"


// The separators as a table: one look per character of a plan.
struct SeparatorTable {
    bool is[256];
    constexpr SeparatorTable() : is()
    {
        is[static_cast<unsigned char>(' ')] = true;
        is[static_cast<unsigned char>('\t')] = true;
        is[static_cast<unsigned char>(',')] = true;
        is[static_cast<unsigned char>('-')] = true;
    }
};
inline constexpr SeparatorTable separator_table{};

// Whether `c` separates tokens: blank, tab, comma or dash.
inline bool is_separator(char c)
{
    return separator_table.is[static_cast<unsigned char>(c)];
}

// The separators and the end of the text: where a token stops.
struct TokenStopTable {
    bool is[256];
    constexpr TokenStopTable() : is()
    {
        for (int c = 0; c < 256; ++c)
            is[c] = separator_table.is[c];
        is[0] = true;
    }
};
inline constexpr TokenStopTable token_stop_table{};

// The end of the token that starts at `p`: the first separator or the end of the text.
inline const char* end_of_token(const char* p)
{
    while (!token_stop_table.is[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

// end_of_token for text with room for sixteen bytes past its end, as a plan
// line has: sixteen characters are looked at at once, as a node's name and
// radial are shorter than that, so that the end is found without a loop
// whose exit is guessed wrong at almost every token.
inline const char* end_of_token_in_line(const char* p)
{
#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // The end of the text and the separators of separator_table.
    __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
    __m128i more = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
    __m128i stops = _mm_or_si128(_mm_or_si128(ends, more), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')));
    int found = _mm_movemask_epi8(stops);
    if (found != 0)
        return p + __builtin_ctz(static_cast<unsigned>(found));
    return end_of_token(p + 16);
#else
    return end_of_token(p);
#endif
}

#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
// The separators among sixteen bytes, a bit each (bit k for byte k).
inline unsigned separator_bits(__m128i bytes)
{
    __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
    __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(blanks, marks)));
}
#endif

// The first character at or after `p` that is not a separator (maybe the end).
inline const char* skip_separators(const char* p)
{
    while (is_separator(*p))
        ++p;
    return p;
}

// Whether `text` begins with `prefix`.
bool starts_with(const char* text, const char* prefix);

// When `line` begins with `keyword` (a prefix test), the first non-separator
// after it; otherwise nullptr.
const char* match_keyword(const char* keyword, const char* line);

// Copies the next token after `p` (1 to `max` characters) into `buffer`,
// which has room for max + 1, and returns the first non-separator after it.
// A missing or longer token is fatal: "expected 1- to MAX-character WHAT";
// where errors skip the line, under a sink that goes on, the answer is then nullptr.
const char* get_token(const char* p, int max, char* buffer, const char* what);
