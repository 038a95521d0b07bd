#pragma once
// The seam between kesp and its operating system: every file access and the
// end of the run go through the function table `platform`, so a test can
// swap in one call that fails (an open, a read, a short write, a close, a
// rename) or catch the end of the run instead of losing its process.

#include <cstddef>
#include <string>
#include <vector>

struct PlatformFile;

struct Platform {
    // Opens an existing file for reading, in binary. nullptr when it cannot be opened.
    PlatformFile* (*open_for_reading)(const char* path);
    // Reads at most `size` bytes. Returns the count, 0 at the end of the file, -1 on a read error.
    long (*read)(PlatformFile* file, void* buffer, std::size_t size);
    // Closes a file that was only read.
    void (*close_read)(PlatformFile* file);

    // Creates a new, empty file exclusively in the folder of `target`, named after it.
    // Sets `temporary_path`; nullptr when it cannot be created.
    PlatformFile* (*create_temporary)(const char* target, std::string* temporary_path);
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
    // Flushes the folder that holds `path`, so that a rename survives a crash. false on failure.
    bool (*sync_folder)(const char* path);
    // Removes a file; failures are ignored.
    void (*remove)(const char* path);

    // The names in a folder, without "." and "..". Empty when it cannot be read.
    std::vector<std::string> (*list_directory)(const char* folder);
    // The file a path finally names, symbolic links followed; the path itself when that fails.
    std::string (*resolve_links)(const char* path);

    // Takes the lock that keeps writers of `target` apart, held until unlock()
    // or the end of the process. Without `wait`, a lock held elsewhere gives
    // lock_busy at once; with it, the call waits.
    int (*lock_for_writing)(const char* target, bool wait);
    // Gives up the lock, if one is held.
    void (*unlock)();

    // Writes all `size` bytes to standard output (1) or the error stream (2). false on failure.
    bool (*write_stream)(int stream, const void* bytes, std::size_t size);

    // Ends the process with `status`. A test may throw instead.
    void (*exit_process)(int status);
};

// What lock_for_writing() answers.
constexpr int lock_taken = 0;
constexpr int lock_busy = 1;
constexpr int lock_failed = -1;

// The table in use; starts as the real one.
extern Platform platform;

// The real operating system's table.
const Platform& real_platform();

// Prepares the process streams (binary standard output, no signal on a closed pipe).
void prepare_process_streams();

// While a new file is being written: an interrupt (SIGINT, SIGTERM, SIGHUP;
// Ctrl-C or Ctrl-Break on Windows) removes `temporary_path` and then ends the
// process as the interrupt would.
void guard_temporary(const char* temporary_path);
// Called just before the rename. When an interrupt has already claimed the
// file (on Windows its handler runs on a thread of its own), it waits there
// for the handler to end the process.
void begin_replace();
// The rename is done (or the file removed): interrupts act as usual again.
void release_temporary();
// Acts as an interrupt would arrive now, for tests.
void simulate_interrupt();

// The folder part of a path ("." when it has none) and its last part.
std::string folder_of(const std::string& path);
std::string base_name_of(const std::string& path);
// Whether `name` is a temporary file that create_temporary() made for the
// file named `target_base`: the name, ".new-" and six letters or digits.
bool is_temporary_name(const std::string& target_base, const std::string& name);

// Reads until `size` bytes or the end of the file. Returns the count, -1 on a read error.
long read_fully(PlatformFile* file, void* buffer, std::size_t size);

// Ends the run with `status` through the platform. Never returns.
[[noreturn]] void end_run(int status);
