#pragma once
// Writing a file without ever losing one: a temporary file beside the real
// one (through a symbolic link, beside the file it points to), every byte
// written, the old owner and permission bits given, synced, closed, and only
// then put in place, after which the folder is synced. On any failure the
// temporary file is removed and the old file stays exactly as it was.
//
// Replacing puts the new file over the old one; creating puts it in place
// with an operation that fails when the name exists, so that neither a race
// nor a failed listing can make it replace a file. Only a regular file is
// ever replaced.

#include <cstddef>
#include <string>
#include <vector>

struct FilePart {
    const void* bytes;
    std::size_t size;
};

enum class WriteMode { replace, create_new };

enum class WriteResult {
    written,
    exists,       // create_new, and the name exists
    not_regular,  // the name (links followed) is a folder, FIFO, device or socket
    failed,       // an operation failed; errno tells why where the system says
};

// A new file written and synced beside its target, not yet in place.
struct PreparedFile {
    std::string target;     // links followed
    std::string temporary;  // "" once it is in place or removed
    WriteMode mode;
};

// Writes the parts in order into a temporary file for `path`, guarded against
// interrupts until put_in_place() or discard_prepared(), which the caller
// calls whatever the result. Anything but written leaves no file behind.
WriteResult prepare_file(const std::string& path, const std::vector<FilePart>& parts, WriteMode mode,
                         PreparedFile* prepared);

// Puts the prepared files in place, in order, with interrupts held back
// until all are done. When one fails, it and the later ones are removed, and
// so are the earlier ones that were created (not those that replaced a file).
WriteResult put_in_place(std::vector<PreparedFile>& files);

// Removes a prepared file that will not be put in place.
void discard_prepared(std::vector<PreparedFile>& files);

// prepare_file() and put_in_place() for one file.
WriteResult write_file_atomically(const std::string& path, const std::vector<FilePart>& parts, WriteMode mode);

// Replaces the file `path` (or creates it, mode 0666 less the umask) with the
// parts in order. false on failure, with nothing changed and nothing left behind.
bool replace_file_atomically(const std::string& path, const std::vector<FilePart>& parts);

// Removes the temporary files that interrupted writes of `target` left
// (SIGKILL, power loss): `names` are the names of its folder.
void remove_stale_temporaries(const std::string& target, const std::vector<std::string>& names);

// Replaces (or creates) an output file such as a picture, first removing the
// temporary files that interrupted writes of it left.
WriteResult write_output_file(const std::string& path, const std::vector<FilePart>& parts);
