#pragma once
// Rewriting a file without ever losing it: a temporary file beside the real
// one (through a symbolic link, beside the file it points to), every byte
// written, the old owner and permission bits given, synced, closed, and only
// then renamed over the old file, whose folder is then synced. On any failure
// the temporary file is removed and the old file stays exactly as it was.

#include <cstddef>
#include <string>
#include <vector>

struct FilePart {
    const void* bytes;
    std::size_t size;
};

// Replaces the file `path` (or creates it, mode 0666 less the umask) with the
// parts in order. false on failure, with nothing changed and nothing left behind.
bool replace_file_atomically(const std::string& path, const std::vector<FilePart>& parts);
