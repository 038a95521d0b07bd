#pragma once
// Standard output and the error stream, collected in the process and written
// in large blocks. Before anything goes to one stream, what is pending on the
// other is written, so that on one terminal or pipe the lines keep the order
// in which they were made. A failed write on standard output is remembered
// (see standard_output_failed); one on the error stream is ignored.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The printf checks of the C library in use (MinGW's C99 printf on Windows).
#ifdef __MINGW_PRINTF_FORMAT
#define KESP_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define KESP_PRINTF_FORMAT printf
#endif

enum class Stream { out, err };

// Appends `size` bytes to `stream`.
void put_text(Stream stream, const char* text, std::size_t size);
// Appends a NUL-terminated text.
void put_text(Stream stream, const char* text);
// Appends printf-style text; user text goes in as an argument, never as the format.
void print_text(Stream stream, const char* format, ...) __attribute__((format(KESP_PRINTF_FORMAT, 2, 3)));

// Room for `size` bytes made in place at the end of what is pending on
// `stream`, to be counted by output_made; nullptr where put_text must take
// them (too many).
char* output_room(Stream stream, std::size_t size);
void output_made(Stream stream, std::size_t size);

// 10 to the power of 0 to 19: every power a 64-bit number reaches.
struct PowersOfTen {
    std::uint64_t of[20];
    constexpr PowersOfTen() : of()
    {
        std::uint64_t power = 1;
        for (std::uint64_t& slot : of) {
            slot = power;
            power *= 10;  // wraps after the last one, which is never used
        }
    }
};

// "00" to "99", the two digits of each number below 100: numbers are written
// two digits at a time.
inline constexpr char decimal_digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of `value` at `at` and returns the end: text made
// without printf, where much of it is made.
inline char* put_decimal(char* at, std::uint64_t value)
{
    static constexpr PowersOfTen powers_of_ten{};
    // Written from the last digits back, two at a time, once their number is
    // known: from the number of bits (times log10 2, 1233 / 4096), and one
    // comparison. Without branches where the numbers vary most (a column, a
    // radial), as a branch there is guessed wrong half the time.
    std::uint64_t odd = value | 1;  // the same count of digits (0 has one)
    int guess = (64 - __builtin_clzll(odd)) * 1233 >> 12;
    // The difference's top bit is set exactly when it is below the power: it never wraps that far.
    int count = guess + 1 - static_cast<int>((odd - powers_of_ten.of[guess]) >> 63);
    char* digit = at + count;
    while (value >= 100) {
        std::uint64_t pair = value % 100;
        value /= 100;
        digit -= 2;
        __builtin_memcpy(digit, decimal_digit_pairs + 2 * pair, 2);
    }
    // The last one or two; where there is one, the second store repeats the first.
    std::size_t pair = 2 * static_cast<std::size_t>(value);
    std::size_t last = value >= 10 ? 2 : 1;
    digit[-1] = decimal_digit_pairs[pair + 1];
    digit[-static_cast<std::ptrdiff_t>(last)] = decimal_digit_pairs[pair + 2 - last];
    return at + count;
}

// Writes `size` bytes of `text` at `at` and returns the end.
inline char* put_bytes(char* at, const char* text, std::size_t size)
{
    __builtin_memcpy(at, text, size);
    return at + size;
}

// Writes `size` bytes of `text` at `at` and returns the end, with loads that
// overlap instead of a call: for the short texts of findings, a million in a
// long plan's lint.
inline char* put_short_bytes(char* at, const char* text, std::size_t size)
{
    if (size >= 16) {
        for (std::size_t k = 0; k + 16 < size; k += 16)
            __builtin_memcpy(at + k, text + k, 16);
        __builtin_memcpy(at + size - 16, text + size - 16, 16);
    } else if (size >= 8) {
        std::uint64_t first;
        std::uint64_t last;
        __builtin_memcpy(&first, text, 8);
        __builtin_memcpy(&last, text + size - 8, 8);
        __builtin_memcpy(at, &first, 8);
        __builtin_memcpy(at + size - 8, &last, 8);
    } else if (size >= 4) {
        std::uint32_t first;
        std::uint32_t last;
        __builtin_memcpy(&first, text, 4);
        __builtin_memcpy(&last, text + size - 4, 4);
        __builtin_memcpy(at, &first, 4);
        __builtin_memcpy(at + size - 4, &last, 4);
    } else {
        for (std::size_t k = 0; k < size; ++k)
            at[k] = text[k];
    }
    return at + size;
}

// Writes the NUL-terminated `text` at `at` and returns the end.
inline char* put_string(char* at, const char* text)
{
    return put_bytes(at, text, __builtin_strlen(text));
}

// Writes everything pending on both streams.
void flush_output();

// Writes what is pending, then `size` bytes on `stream` at once (a message
// that must not wait, such as the language server's). false when it failed.
bool write_output_now(Stream stream, const void* bytes, std::size_t size);

// Whether a write on standard output has failed since the start of the run.
bool standard_output_failed();

// Forgets what is pending and any failure: a new run starts (tests run several in one process).
void reset_output();
