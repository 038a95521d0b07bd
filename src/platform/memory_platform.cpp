/*
 * Keeps files as entries of a map from name to bytes and fills a Platform table with functions
 * that work on it. A handle opened for reading owns a copy of the bytes, while one being written
 * has its bytes put straight into the map under its name. Functions that can be made to fail call
 * fails_now(), which numbers them, so that a test can fail step 1, then step 2, and so on.
 * Counter, files and captured output last from run to run: a caller that wants a fresh start
 * clears them itself.
 */
#include "platform/memory_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

struct PlatformFile {
    std::string name;
    std::string bytes;  // as opened: a rename meanwhile does not change what is read
    std::size_t position;
};

std::map<std::string, std::string> memory_files;
int memory_operations = 0;
int memory_failing_operation = 0;
int memory_interrupting_operation = 0;
std::string memory_out;
std::string memory_err;

namespace {

// Counts an operation: true when it is the one that fails; the one asked for is interrupted there.
bool fails_now()
{
    // Counted before comparing, so the first operation is 1 and a setting of 0 matches none.
    ++memory_operations;
    if (memory_operations == memory_interrupting_operation) {
        // Cleared first, since the interrupt may not return here.
        memory_interrupting_operation = 0;
        simulate_interrupt();
    }
    return memory_operations == memory_failing_operation;
}

PlatformFile* memory_open(const char* path, bool)
{
    if (fails_now())
        return nullptr;
    auto found = memory_files.find(path);
    if (found == memory_files.end())
        return nullptr;
    return new PlatformFile{path, found->second, 0};
}

long memory_read(PlatformFile* file, void* buffer, std::size_t size)
{
    if (fails_now())
        return -1;
    // With 10 bytes, position 8 and size 4 this gives 2, and the next call gives 0, the end of the
    // file.
    std::size_t count = std::min(size, file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return static_cast<long>(count);
}

void memory_close(PlatformFile* file)
{
    delete file;
}

PlatformFile* memory_create(const char* target, std::string* temporary_path)
{
    if (fails_now())
        return nullptr;
    for (int n = 0;; ++n) {
        // Counting from 100000 gives a suffix of six digits, the form is_temporary_name() accepts:
        // plan.new-100000, then plan.new-100001 if that is taken.
        std::string name = std::string(target) + ".new-" + std::to_string(100000 + n);
        if (memory_files.count(name) == 0) {
            *temporary_path = name;
            memory_files[name] = "";
            return new PlatformFile{name, "", 0};
        }
    }
}

long memory_write(PlatformFile* file, const void* buffer, std::size_t size)
{
    // A failure is a short write, not -1: of 10 bytes 5 are stored and 5 returned, so the caller
    // must compare the count with the size.
    std::size_t count = fails_now() ? size / 2 : size;
    memory_files[file->name].append(static_cast<const char*>(buffer), count);
    return static_cast<long>(count);
}

bool memory_close_written(PlatformFile* file)
{
    // Freed before the count, so a failed close leaves no handle behind; the bytes stay in the
    // map.
    delete file;
    return !fails_now();
}

bool memory_replace(const char* from, const char* to)
{
    if (fails_now() || memory_files.count(from) == 0)
        return false;
    // Held in a local while the old name goes, so that a file replaced by itself keeps its bytes.
    std::string bytes = std::move(memory_files[from]);
    memory_files.erase(from);
    memory_files[to] = std::move(bytes);
    return true;
}

int memory_place_new(const char* from, const char* to)
{
    if (fails_now())
        return place_failed;
    if (memory_files.count(to) != 0)
        return place_exists;
    if (memory_files.count(from) == 0)
        return place_failed;
    memory_files[to] = std::move(memory_files[from]);
    memory_files.erase(from);
    return place_done;
}

bool memory_add_name(const char* existing, const char* name)
{
    if (memory_files.count(name) != 0 || memory_files.count(existing) == 0)
        return false;
    // A copy, not a second link: bytes later appended under one name do not show under the other.
    memory_files[name] = memory_files[existing];
    return true;
}

bool memory_list(const char*, std::vector<std::string>* names)
{
    names->clear();
    for (const auto& file : memory_files)
        names->push_back(file.first);
    return true;
}

// The change time is always 0, so contents of equal size get equal stamps.
bool memory_file_stamp(const char* path, std::uint64_t* size, std::int64_t* changed)
{
    auto found = memory_files.find(path);
    if (found == memory_files.end())
        return false;
    *size = found->second.size();
    *changed = 0;
    return true;
}

bool memory_write_stream(int stream, const void* bytes, std::size_t size)
{
    (stream == 1 ? memory_out : memory_err).append(static_cast<const char*>(bytes), size);
    return true;
}

} // namespace

Platform memory_platform()
{
    Platform table = {};
    table.open_for_reading = memory_open;
    table.read = memory_read;
    table.close_read = memory_close;
    table.create_temporary = memory_create;
    table.let_go = [](const char*) {};
    table.write = memory_write;
    table.copy_owner = [](PlatformFile*, const char*) {};
    table.copy_permissions = [](PlatformFile*, const char*) { return !fails_now(); };
    table.sync = [](PlatformFile*) { return !fails_now(); };
    table.close_written = memory_close_written;
    table.replace = memory_replace;
    table.place_new = memory_place_new;
    table.exchange = [](const char*, const char*) { return exchange_unsupported; };
    table.add_name = memory_add_name;
    table.file_kind = [](const char* path) { return memory_files.count(path) != 0 ? kind_regular : kind_missing; };
    table.sync_folder = [](const char*) { return !fails_now(); };
    // Not counted, so that cleaning up after a failed operation does not shift the numbers of
    // later ones.
    table.remove = [](const char* path) { return memory_files.erase(path) != 0; };
    table.remove_if_stale = [](const char* path) { return memory_files.erase(path) != 0; };
    table.list_directory = memory_list;
    table.resolve_links = [](const char* path) { return std::string(path); };
    table.write_target = [](const char* path) { return std::string(path); };
    table.working_folder = [] { return std::string("/memory"); };
    // The one folder holds every file: a file's own name is not a folder.
    table.folder_problem = [](const char* path) { return memory_files.count(path) != 0 ? ENOTDIR : 0; };
    table.make_folder = [](const char*) { return true; };
    table.file_stamp = memory_file_stamp;
    table.lock_for_writing = [](const char*, bool) { return lock_taken; };
    table.unlock = [] {};
    // 0 is the end of the input; the L makes the lambda return long, as the table's type needs.
    table.read_input = [](void*, std::size_t) { return 0L; };
    table.write_stream = memory_write_stream;
    table.exit_process = throw_run_ended;
    table.stream_is_terminal = [](int) { return false; };
    return table;
}
