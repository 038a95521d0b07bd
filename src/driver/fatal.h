#pragma once
// How a run stops early: `fatal` for errors in the input, `usage` for a bad
// command line, `file_error` for the data files' own fixed messages.

#include <cstdint>
#include <string>

#include "platform/process_output.h"

// The text of one fatal error, formatted by the code that found it.
using Message = std::string;

// printf-style formatting of a Message; user text goes in as an argument, never as the format.
Message format_message(const char* format, ...) __attribute__((format(KESP_PRINTF_FORMAT, 1, 2)));

// Prints "kesp: line N: message" (or "kesp: message" when line is 0) and ends with status 1.
[[noreturn]] void fatal(const Message& message, std::uint64_t line);

// Prints the two usage lines and ends with status 255.
[[noreturn]] void usage();

// Prints `text` exactly as given on the error stream and ends with `status`.
[[noreturn]] void file_error(const char* text, int status);

// Who says the messages of fatal() and file_error(): kesp leaves these null
// and prints them as above; kesp-db words them as its own, and ends the run.
struct EndingVoice {
    void (*fatal)(const Message& message, std::uint64_t line);
    void (*file_error)(const char* text, int status);
};
extern EndingVoice ending_voice;
