#pragma once
// Reading a file as MS-DOS text: a carriage return directly before a line
// feed is dropped, any other carriage return stays, and a Ctrl-Z (0x1A) ends
// the text wherever it stands. Our own rules, the same on every system.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

constexpr int text_end = -1;
constexpr int text_read_error = -2;

struct TextInput {
    PlatformFile* file;       // nullptr: only the bytes already in `block`
    std::vector<char> block;  // raw bytes read from the file
    std::size_t position;     // the next raw byte not yet taken
    std::size_t filled;       // raw bytes in `block`
    bool ended;               // end of file or Ctrl-Z seen: nothing more is read
};

// Starts reading `file` (which may be nullptr for an in-memory text).
void start_text_input(TextInput& input, PlatformFile* file);

// Starts reading the raw bytes `text`, with no file behind them.
void start_text_from_bytes(TextInput& input, const std::string& text);

// The next character of the text, text_end at its end, text_read_error when the file fails.
int next_text_char(TextInput& input);

// Reads characters into `piece` up to and including a line feed, at most
// `max_length`, each put through `translate` (256 entries; the line feed,
// carriage return and Ctrl-Z rules apply to the characters before it). The
// number read (0 at the end of the text), or text_read_error.
int read_text_piece(TextInput& input, char* piece, int max_length, const char* translate);
