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
    // Gives the file the permission bits of `model`. false on failure.
    bool (*copy_permissions)(PlatformFile* file, const char* model);
    // Flushes the file to the disk. false on failure.
    bool (*sync)(PlatformFile* file);
    // Closes a written file. false when the close reports a failure.
    bool (*close_written)(PlatformFile* file);
    // Puts `from` in the place of `to` in one step, replacing it. false on failure.
    bool (*replace)(const char* from, const char* to);
    // Removes a file; failures are ignored.
    void (*remove)(const char* path);

    // The names in a folder, without "." and "..". Empty when it cannot be read.
    std::vector<std::string> (*list_directory)(const char* folder);
    // The file a path finally names, symbolic links followed; the path itself when that fails.
    std::string (*resolve_links)(const char* path);

    // Ends the process with `status`. A test may throw instead.
    void (*exit_process)(int status);
};

// The table in use; starts as the real one.
extern Platform platform;

// The real operating system's table.
const Platform& real_platform();

// Prepares the process streams (binary standard output, no signal on a closed pipe).
void prepare_process_streams();

// Reads until `size` bytes or the end of the file. Returns the count, -1 on a read error.
long read_fully(PlatformFile* file, void* buffer, std::size_t size);

// Ends the run with `status` through the platform. Never returns.
[[noreturn]] void end_run(int status);
