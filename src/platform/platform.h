#pragma once
// The seam between kesp and its operating system: every file access and the
// end of the run go through the function table `platform`, so a test can
// swap in one call that fails (an open, a read, a short write, a close, a
// rename) or catch the end of the run instead of losing its process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PlatformFile;

struct Platform {
    // Opens an existing file for reading, in binary, without waiting on a FIFO
    // or a device. With `regular_only`, anything but a regular file (after
    // symbolic links) is refused. nullptr when it cannot be opened or is refused.
    PlatformFile* (*open_for_reading)(const char* path, bool regular_only);
    // Reads at most `size` bytes. Returns the count, 0 at the end of the file, -1 on a read error.
    long (*read)(PlatformFile* file, void* buffer, std::size_t size);
    // Closes a file that was only read.
    void (*close_read)(PlatformFile* file);

    // Creates a new, empty file exclusively in the folder of `target`, named after it,
    // and holds it, so that no other run takes it for one a dead writer left,
    // until let_go() or the end of the process, also after it is closed or renamed.
    // Sets `temporary_path`; nullptr when it cannot be created.
    PlatformFile* (*create_temporary)(const char* target, std::string* temporary_path);
    // Gives up the hold create_temporary() took on `temporary_path`.
    void (*let_go)(const char* temporary_path);
    // Writes at most `size` bytes; returns the count written, -1 on an error.
    long (*write)(PlatformFile* file, const void* buffer, std::size_t size);
    // Gives the file the owner and group of `model` where they differ from the
    // process's and the system allows it; silently does nothing otherwise.
    void (*copy_owner)(PlatformFile* file, const char* model);
    // Gives the file the permission bits of `model`. false on failure.
    bool (*copy_permissions)(PlatformFile* file, const char* model);
    // Flushes the file to the disk. false on failure.
    bool (*sync)(PlatformFile* file);
    // Closes a written file. false when the close reports a failure.
    bool (*close_written)(PlatformFile* file);
    // Puts `from` in the place of `to` in one step, replacing it. false on failure.
    bool (*replace)(const char* from, const char* to);
    // Puts `from` in the place of `to` in one step that fails when `to` exists,
    // so that no race can make it replace a file: place_done, place_exists,
    // place_failed, or place_left_behind when the new file is in place but
    // `from` could not be removed and still names it.
    int (*place_new)(const char* from, const char* to);
    // Swaps the files `a` and `b` in one step: exchange_done, exchange_failed,
    // or exchange_unsupported (nothing changed) where the system or the file
    // system has no such step.
    int (*exchange)(const char* a, const char* b);
    // Gives the file `existing` the further name `name`, failing when that exists. false on failure.
    bool (*add_name)(const char* existing, const char* name);
    // What `path` names, symbolic links followed.
    int (*file_kind)(const char* path);
    // Flushes the folder that holds `path`, so that a rename survives a crash. false on failure.
    bool (*sync_folder)(const char* path);
    // Removes a file. false when it could not (errno set); most callers need not care.
    bool (*remove)(const char* path);
    // Removes `path`, a temporary file that another run left, unless a live
    // writer holds it. false when one does or it cannot be removed.
    bool (*remove_if_stale)(const char* path);

    // The names in a folder, without "." and "..", into *names. false (errno
    // set) when the folder cannot be read whole.
    bool (*list_directory)(const char* folder, std::vector<std::string>* names);
    // The file a path finally names, symbolic links followed; the path itself when that fails.
    std::string (*resolve_links)(const char* path);
    // The file that a write of `path` replaces or creates: symbolic links
    // followed, also one that names a file that does not exist yet; the path
    // itself when that fails.
    std::string (*write_target)(const char* path);

    // The process's working folder, whole, as the system names it; "." when it cannot tell.
    std::string (*working_folder)();
    // 0 when `path` is a folder whose files can be reached, else the reason as
    // an errno value (ENOENT, ENOTDIR, EACCES, ...).
    int (*folder_problem)(const char* path);
    // Makes the folder `path` (not its parents). false (errno set) when it cannot.
    bool (*make_folder)(const char* path);
    // The size and last change (in nanoseconds, the system's own count) of the
    // file `path`, symbolic links followed. false when it cannot be looked at.
    bool (*file_stamp)(const char* path, std::uint64_t* size, std::int64_t* changed);

    // Takes the lock that keeps writers of `target` apart, held until unlock()
    // or the end of the process. Without `wait`, a lock held elsewhere gives
    // lock_busy at once; with it, the call waits.
    int (*lock_for_writing)(const char* target, bool wait);
    // Gives up the lock, if one is held.
    void (*unlock)();

    // Reads at most `size` bytes of standard input, in binary; the count, 0 at
    // its end, -1 on an error (errno set).
    long (*read_input)(void* buffer, std::size_t size);
    // Writes all `size` bytes to standard output (1) or the error stream (2). false on failure.
    bool (*write_stream)(int stream, const void* bytes, std::size_t size);

    // Ends the process with `status`. A test may throw instead.
    void (*exit_process)(int status);

    // Whether standard output (1) or the error stream (2) is a terminal, for colour.
    bool (*stream_is_terminal)(int stream);
};

// What lock_for_writing() answers.
constexpr int lock_taken = 0;
constexpr int lock_busy = 1;
constexpr int lock_failed = -1;

// What place_new() answers.
constexpr int place_done = 0;
constexpr int place_exists = 1;
constexpr int place_failed = -1;
constexpr int place_left_behind = 2;

// What exchange() answers.
constexpr int exchange_done = 0;
constexpr int exchange_unsupported = 1;
constexpr int exchange_failed = -1;

// What file_kind() answers; kind_unknown when the system cannot tell (errno set).
constexpr int kind_missing = 0;
constexpr int kind_regular = 1;
constexpr int kind_other = 2;  // a folder, FIFO, device or socket
constexpr int kind_unknown = -1;

// The table in use; starts as the real one.
extern Platform platform;

// The real operating system's table.
const Platform& real_platform();

// Prepares the process streams (binary standard output, no signal on a closed pipe).
void prepare_process_streams();

// Called before a temporary file is created: from now on an interrupt
// (SIGINT, SIGTERM, SIGHUP; Ctrl-C or Ctrl-Break on Windows) waits until
// guard_temporary() knows the file's name, or release_temporary().
void hold_interrupts();
// While new files are being written: an interrupt removes every guarded
// temporary file (at most max_guarded_files) and then ends the process as the
// interrupt would. An interrupt held back since hold_interrupts() acts now.
constexpr int max_guarded_files = 6;  // two data files, their backups, the stamp and the journal
void guard_temporary(const char* temporary_path);
// Called just before the renames. When an interrupt has already claimed the
// files (on Windows its handler runs on a thread of its own), it waits there
// for the handler to end the process; later interrupts wait for release_temporary().
void begin_replace();
// The renames are done (or the files removed): interrupts act as usual again.
void release_temporary();
// Acts as an interrupt would arrive now, for tests.
void simulate_interrupt();

// The folder part of a path ("." when it has none) and its last part.
std::string folder_of(const std::string& path);
std::string base_name_of(const std::string& path);
// Whether `path` names its file from the root (or a drive) rather than from a folder.
bool is_absolute_path(const std::string& path);
// `path` taken in `folder`: itself when absolute, empty, or when `folder` is
// empty (the working folder); else the folder, a separator and the path.
// Every relative path a front end is given in a folder of its own goes through here.
std::string path_in(const std::string& folder, const std::string& path);
// Whether `name` is a temporary file that create_temporary() made for the
// file named `target_base`: the name, ".new-" and six letters or digits.
bool is_temporary_name(const std::string& target_base, const std::string& name);

// Reads until `size` bytes or the end of the file. Returns the count, -1 on a read error.
long read_fully(PlatformFile* file, void* buffer, std::size_t size);

// The one way a run ends early inside a library caller (lint, the language
// server, map, the tests): its exit_process, or its finding sink, throws this,
// and each front end catches it in one place.
struct RunEnded {
    int status;
};

// An exit_process that throws RunEnded, for a caller that must go on after a run ends.
[[noreturn]] void throw_run_ended(int status);
