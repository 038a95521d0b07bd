/*
 * Replaces the file, stream and exit operations of the platform table with versions working on
 * global maps and strings, so kesp can run without touching the disk. Many of the file operations
 * pass through `fails_now`, which counts them and makes one chosen operation fail. `run_in_memory`
 * restarts that count and clears the captured streams, but keeps the files and the chosen failure,
 * which a test sets beforehand. `load_in_memory` instead replaces the files and only runs the two
 * loaders.
 */
#include "support/memory_platform.h"

#include <algorithm>
#include <cstring>

#include "database/node_database.h"
#include "database/route_store.h"
#include "driver/run.h"

// A handle for reading carries a copy of the contents made at opening, so later changes to
// `memory_files` do not reach it. A handle for writing uses only `name`; its data goes straight
// into the map.
struct PlatformFile {
    std::string name;
    std::string bytes;
    std::size_t position;
};

std::map<std::string, std::string> memory_files;
// Number of the counted operation that fails, starting at 1; 0 makes none fail.
int memory_failing_operation = 0;
int memory_operations = 0;
std::string memory_out;
std::string memory_err;

namespace {

bool fails_now()
{
    // Only the exact number matches: with 3, the third counted operation fails and the fourth
    // works again.
    return ++memory_operations == memory_failing_operation;
}

PlatformFile* memory_open(const char* path, bool)
{
    auto found = memory_files.find(path);
    // `fails_now` stands first so that opening a missing file is counted too.
    if (fails_now() || found == memory_files.end())
        return nullptr;
    return new PlatformFile{path, found->second, 0};
}

long memory_read(PlatformFile* file, void* buffer, std::size_t size)
{
    if (fails_now())
        return -1;
    // `position` never passes the end, so the subtraction cannot wrap; at the end the count is 0.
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
    *temporary_path = std::string(target) + ".new-000000";
    // The temporary name is fixed per target, so creating a second one for the same target empties
    // the first.
    memory_files[*temporary_path] = "";
    return new PlatformFile{*temporary_path, "", 0};
}

long memory_write(PlatformFile* file, const void* buffer, std::size_t size)
{
    // A failing write is a short one: of 10 bytes, 5 are stored and 5 is returned.
    std::size_t count = fails_now() ? size / 2 : size;
    memory_files[file->name].append(static_cast<const char*>(buffer), count);
    return static_cast<long>(count);
}

bool memory_close_written(PlatformFile* file)
{
    // The handle is freed even when the close is reported as failed, so the caller must not use it
    // again. The stored bytes stay under the temporary name.
    delete file;
    return !fails_now();
}

bool memory_replace(const char* from, const char* to)
{
    if (fails_now())
        return false;
    memory_files[to] = memory_files[from];
    memory_files.erase(from);
    return true;
}

int memory_place_new(const char* from, const char* to)
{
    // The chosen failure takes precedence over an existing target. In either case both files stay
    // as they were.
    if (fails_now())
        return place_failed;
    if (memory_files.count(to) != 0)
        return place_exists;
    memory_files[to] = memory_files[from];
    memory_files.erase(from);
    return place_done;
}

// Ignores the folder and lists every stored file, in the map's sorted order. It is not a counted
// operation.
bool memory_list(const char*, std::vector<std::string>* names)
{
    names->clear();
    for (const auto& file : memory_files)
        names->push_back(file.first);
    return true;
}

} // namespace

Platform memory_platform()
{
    // Starting from the real table means that an operation not replaced below still acts on the
    // real system.
    Platform table = real_platform();
    table.open_for_reading = memory_open;
    table.read = memory_read;
    table.close_read = memory_close;
    table.create_temporary = memory_create;
    table.write = memory_write;
    table.copy_owner = [](PlatformFile*, const char*) {};
    table.copy_permissions = [](PlatformFile*, const char*) { return !fails_now(); };
    table.sync = [](PlatformFile*) { return !fails_now(); };
    table.close_written = memory_close_written;
    table.replace = memory_replace;
    table.place_new = memory_place_new;
    table.file_kind = [](const char* path) { return memory_files.count(path) != 0 ? kind_regular : kind_missing; };
    table.sync_folder = [](const char*) { return !fails_now(); };
    table.remove = [](const char* path) { return memory_files.erase(path) != 0; };
    table.remove_if_stale = [](const char* path) { return memory_files.erase(path) != 0; };
    table.let_go = [](const char*) {};
    table.exchange = [](const char*, const char*) { return exchange_unsupported; };
    // Makes an independent copy, unlike a hard link: a later write to one name does not show under
    // the other.
    table.add_name = [](const char* existing, const char* name) {
        if (memory_files.count(name) != 0 || memory_files.count(existing) == 0)
            return false;
        memory_files[name] = memory_files[existing];
        return true;
    };
    table.list_directory = memory_list;
    table.resolve_links = [](const char* path) { return std::string(path); };
    table.write_target = [](const char* path) { return std::string(path); };
    table.working_folder = [] { return std::string("/memory"); };
    table.folder_problem = [](const char*) { return 0; };
    table.make_folder = [](const char*) { return true; };
    // The change time is constant, so two contents of equal size have the same stamp.
    table.file_stamp = [](const char* path, std::uint64_t* size, std::int64_t* changed) {
        auto found = memory_files.find(path);
        if (found == memory_files.end())
            return false;
        *size = found->second.size();
        *changed = 0;
        return true;
    };
    table.lock_for_writing = [](const char*, bool) { return lock_taken; };
    table.unlock = [] {};
    table.write_stream = [](int stream, const void* bytes, std::size_t size) {
        (stream == 1 ? memory_out : memory_err).append(static_cast<const char*>(bytes), size);
        return true;
    };
    table.exit_process = throw_run_ended;
    table.stream_is_terminal = [](int) { return false; };
    return table;
}

// `words` starts with the program name, which is skipped, so it must not be empty.
int run_in_memory(std::vector<std::string> words, const Platform& table)
{
    memory_operations = 0;
    memory_out.clear();
    memory_err.clear();
    return run_kesp(std::vector<std::string>(words.begin() + 1, words.end()), table);
}

bool load_in_memory(const std::string& nodes, const std::string& routes)
{
    memory_files = {{"NODES.BIN", nodes}, {"ROUTES.BIN", routes}};
    memory_err.clear();
    // The global table is put back after both outcomes, since a loader that ends the run arrives
    // here as a caught `RunEnded`. If `load_nodes` ends it, `load_routes` is not called.
    Platform saved = platform;
    platform = memory_platform();
    bool loaded = true;
    try {
        load_nodes("");
        load_routes("");
    } catch (const RunEnded&) {
        loaded = false;
    }
    platform = saved;
    return loaded;
}
