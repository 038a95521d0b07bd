#pragma once
// Writing a file without ever losing one: a temporary file beside the real
// one (through a symbolic link, beside the file it points to, also when that
// does not exist yet), every byte written, the old owner and permission bits
// given, synced, closed, and only then put in place, after which the folder
// is synced. On any failure the temporary file is removed and the old file
// stays exactly as it was. The writer holds its temporary file until it is
// in place, so that other runs remove only the ones dead writers left.
//
// Replacing puts the new file over the old one; creating puts it in place
// with an operation that fails when the name exists, so that neither a race
// nor a failed listing can make it replace a file. Only a regular file is
// ever replaced. Files put in place together are all or nothing: until the
// last is in place, each earlier one keeps the old file it replaced (swapped
// into the temporary name, or under a second name NAME.old-XXXXXX where the
// file system cannot swap), to be put back when a later one fails.

#include <cstddef>
#include <cstdint>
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

// How a file put in place can be taken back while later ones fail.
enum class TakeBack { nothing, remove_new, swap_back, rename_back };

// A new file written and synced beside its target, not yet in place.
struct PreparedFile {
    std::string target;     // links followed
    std::string temporary;  // "" once it is in place or removed
    WriteMode mode;
    std::uint64_t size = 0;      // of the new bytes, and their checksum (bytes_checksum)
    std::uint64_t checksum = 0;
    // What put_in_place() did, for the message.
    bool failed = false;      // putting this one in place failed
    bool placed = false;      // the new file is in place (after a failure: it could not be taken back)
    std::string stray;        // a name that could not be removed, or "": of the old file or a second one of the new
    bool stray_is_old = false;
    // While later files are put in place: how to take this one back, and the old file's name then.
    TakeBack take_back = TakeBack::nothing;
    std::string old_name;
};

// Writes the parts in order into a temporary file for `path`, guarded against
// interrupts until put_in_place() or discard_prepared(), which the caller
// calls whatever the result. Anything but written leaves no file behind.
WriteResult prepare_file(const std::string& path, const std::vector<FilePart>& parts, WriteMode mode,
                         PreparedFile* prepared);

// Puts the prepared files in place, in order, with interrupts held back
// until all are done. When one fails (errno tells why), it and the later
// ones are removed, and the earlier ones are taken back: a created file
// removed, the old file put back where one was replaced. What could not be
// taken back or removed is in `placed` and `stray`.
WriteResult put_in_place(std::vector<PreparedFile>& files);

// Removes a prepared file that will not be put in place.
void discard_prepared(std::vector<PreparedFile>& files);

// The 64-bit FNV-1a checksum of `size` bytes, going on from `sum` (a checksum so far).
constexpr std::uint64_t checksum_start = 0xcbf29ce484222325ull;
std::uint64_t bytes_checksum(const void* bytes, std::size_t size, std::uint64_t sum = checksum_start);

// prepare_file() and put_in_place() for one file.
WriteResult write_file_atomically(const std::string& path, const std::vector<FilePart>& parts, WriteMode mode);

// Replaces the file `path` (or creates it, mode 0666 less the umask) with the
// parts in order. false on failure, with nothing changed and nothing left behind.
bool replace_file_atomically(const std::string& path, const std::vector<FilePart>& parts);

// Removes the temporary files that interrupted writes of `target` left
// (SIGKILL, power loss), not those a live writer holds: `names` are the
// names of its folder.
void remove_stale_temporaries(const std::string& target, const std::vector<std::string>& names);

// Replaces (or creates) an output file such as a picture or a plan, first
// removing the temporary files that interrupted writes of it left.
WriteResult write_output_file(const std::string& path, const std::vector<FilePart>& parts);
