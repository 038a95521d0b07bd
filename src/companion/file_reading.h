#pragma once
// A file, or another source of bytes, read whole within a limit.

#include <cstddef>
#include <cstdint>
#include <string>

// What read_whole_file() answers; holds_nul only where it was asked to stop there.
enum class ReadResult { read, cannot_open, read_error, too_large, holds_nul };

// Reads the file `path` whole into *bytes; with `regular_only` (data files)
// anything but a regular file is refused as cannot_open. It stops with
// too_large at the first byte past `most`, which it never holds (a regular
// file larger than that is not read at all); with `stop_at_nul`, with
// holds_nul after the block that holds the first NUL byte, which *bytes
// then end with: a plan that is refused is not read to its end.
ReadResult read_whole_file(const std::string& path, std::string* bytes, bool regular_only,
                           std::uint64_t most = UINT64_MAX, bool stop_at_nul = false);

// Where read_within() takes its bytes: at most `size` into `buffer`; the
// count, 0 at the end, -1 on an error.
using ReadSome = long (*)(void* source, char* buffer, std::size_t size);

// Reads `source` to its end into *bytes, as read_whole_file() reads a file:
// never more than one byte past `most` is asked for, and the buffer grows
// by doubling up to `most` at the most.
ReadResult read_within(ReadSome read_some, void* source, std::string* bytes, std::uint64_t most, bool stop_at_nul);
