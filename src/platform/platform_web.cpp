// The platform of the browser build: files in memory (web_files.h). A page is
// the only writer of its files and a tab cannot lose power half-way through a
// rename, so locks, syncs, ownership and permissions do nothing; the end of a
// run unwinds to the page's entry instead of ending the module.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/web_files.h"

struct PlatformFile {
    std::string name;
    std::size_t position;
};

std::map<std::string, std::string> web_files;
int web_interrupt_at = 0;
int web_operations = 0;

namespace {

std::string guarded[max_guarded_files];
int guarded_count = 0;

// Counts an operation; the one asked for is interrupted there.
void operation()
{
    if (++web_operations == web_interrupt_at) {
        web_interrupt_at = 0;
        simulate_interrupt();
    }
}

PlatformFile* web_open(const char* path, bool)
{
    operation();
    if (web_files.count(path) == 0)
        return nullptr;
    return new PlatformFile{path, 0};
}

long web_read(PlatformFile* file, void* buffer, std::size_t size)
{
    operation();
    const std::string& bytes = web_files[file->name];
    std::size_t count = std::min(size, bytes.size() - std::min(bytes.size(), file->position));
    std::memcpy(buffer, bytes.data() + file->position, count);
    file->position += count;
    return static_cast<long>(count);
}

void web_close(PlatformFile* file)
{
    delete file;
}

PlatformFile* web_create(const char* target, std::string* temporary_path)
{
    operation();
    for (int n = 0;; ++n) {
        std::string name = std::string(target) + ".new-" + std::to_string(100000 + n);
        if (web_files.count(name) == 0) {
            *temporary_path = name;
            web_files[name] = "";
            return new PlatformFile{name, 0};
        }
    }
}

long web_write(PlatformFile* file, const void* buffer, std::size_t size)
{
    operation();
    web_files[file->name].append(static_cast<const char*>(buffer), size);
    return static_cast<long>(size);
}

bool web_close_written(PlatformFile* file)
{
    delete file;
    operation();
    return true;
}

bool web_replace(const char* from, const char* to)
{
    operation();
    if (web_files.count(from) == 0)
        return false;
    std::string bytes = web_files[from];
    web_files.erase(from);
    web_files[to] = bytes;
    return true;
}

int web_place_new(const char* from, const char* to)
{
    operation();
    if (web_files.count(to) != 0)
        return place_exists;
    if (!web_replace(from, to))
        return place_failed;
    return place_done;
}

bool web_add_name(const char* existing, const char* name)
{
    if (web_files.count(name) != 0 || web_files.count(existing) == 0)
        return false;
    web_files[name] = web_files[existing];
    return true;
}

bool web_list(const char*, std::vector<std::string>* names)
{
    names->clear();
    for (const auto& file : web_files)
        names->push_back(file.first);
    return true;
}

// The page reads what a run writes when the run is over.
bool web_write_stream(int, const void*, std::size_t)
{
    return true;
}

void web_exit(int status)
{
    throw RunEnded{status};
}

} // namespace

const Platform& real_platform()
{
    static const Platform table = {
        web_open,
        web_read,
        web_close,
        web_create,
        [](const char*) {},
        web_write,
        [](PlatformFile*, const char*) {},
        [](PlatformFile*, const char*) { return true; },
        [](PlatformFile*) { return true; },
        web_close_written,
        web_replace,
        web_place_new,
        [](const char*, const char*) { return exchange_unsupported; },
        web_add_name,
        [](const char* path) { return web_files.count(path) != 0 ? kind_regular : kind_missing; },
        [](const char*) { return true; },
        [](const char* path) { return web_files.erase(path) != 0; },
        [](const char* path) { return web_files.erase(path) != 0; },
        web_list,
        [](const char* path) { return std::string(path); },
        [](const char* path) { return std::string(path); },
        [] { return std::string("/database"); },
        // The one folder holds every file: a file's own name is not a folder.
        [](const char* path) { return web_files.count(path) != 0 ? ENOTDIR : 0; },
        [](const char*) { return true; },
        [](const char* path, std::uint64_t* size, std::int64_t* changed) {
            auto found = web_files.find(path);
            if (found == web_files.end())
                return false;
            *size = found->second.size();
            *changed = 0;
            return true;
        },
        [](const char*, bool) { return lock_taken; },
        [] {},
        [](void*, std::size_t) { return 0L; },
        web_write_stream,
        web_exit,
        [](int) { return false; },
    };
    return table;
}

void prepare_process_streams() {}

void hold_interrupts() {}

void guard_temporary(const char* temporary_path)
{
    if (guarded_count < max_guarded_files)
        guarded[guarded_count++] = temporary_path;
}

void begin_replace() {}

void release_temporary()
{
    guarded_count = 0;
}

// As an interrupt on a system: the files being written go, and the run ends as Ctrl-C ends it.
void simulate_interrupt()
{
    for (int i = 0; i < guarded_count; ++i)
        web_files.erase(guarded[i]);
    guarded_count = 0;
    throw RunEnded{130};
}
