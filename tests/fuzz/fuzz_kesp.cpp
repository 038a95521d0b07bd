// libFuzzer target: runs kesp on a plan file or a ROUTES.BIN made of the
// fuzzer's bytes, with every file in memory. First byte 'R': the rest is
// ROUTES.BIN, reported for every pair and filed into; anything else: the
// rest is the plan file. A clean error is fine; a crash or a sanitizer
// report is not.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/platform.h"
#include "support/fixtures.h"

struct PlatformFile {
    std::string bytes;
    std::size_t position;
};

namespace {

struct RunEnded {
    int status;
};

std::map<std::string, std::string> files;

PlatformFile* memory_open(const char* path)
{
    auto found = files.find(path);
    if (found == files.end())
        return nullptr;
    return new PlatformFile{found->second, 0};
}

long memory_read(PlatformFile* file, void* buffer, std::size_t size)
{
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
    *temporary_path = std::string(target) + ".new";
    return new PlatformFile{"", 0};
}

long memory_write(PlatformFile* file, const void* buffer, std::size_t size)
{
    file->bytes.append(static_cast<const char*>(buffer), size);
    return static_cast<long>(size);
}

bool memory_close_written(PlatformFile* file)
{
    delete file;
    return true;
}

std::vector<std::string> memory_list(const char*)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    return names;
}

Platform memory_platform()
{
    Platform table = real_platform();
    table.open_for_reading = memory_open;
    table.read = memory_read;
    table.close_read = memory_close;
    table.create_temporary = memory_create;
    table.write = memory_write;
    table.copy_owner = [](PlatformFile*, const char*) {};
    table.copy_permissions = [](PlatformFile*, const char*) { return true; };
    table.sync = [](PlatformFile*) { return true; };
    table.close_written = memory_close_written;
    table.replace = [](const char*, const char*) { return true; };
    table.sync_folder = [](const char*) { return true; };
    table.remove = [](const char*) {};
    table.list_directory = memory_list;
    table.resolve_links = [](const char* path) { return std::string(path); };
    table.lock_for_writing = [](const char*, bool) { return lock_taken; };
    table.unlock = [] {};
    table.exit_process = [](int status) { throw RunEnded{status}; };
    return table;
}

void run(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    try {
        run_kesp(static_cast<int>(words.size()), argv.data());
    } catch (const RunEnded&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string nodes = standard_nodes_bin();
    static const std::string routes = full_routes_bin();
    platform = memory_platform();
    std::string input(reinterpret_cast<const char*>(data), size);
    files.clear();
    files["NODES.BIN"] = nodes;
    if (!input.empty() && input[0] == 'R') {
        files["ROUTES.BIN"] = input.substr(1);
        files["plan.txt"] = "ROUTE ABQ ATL\nDIRECT\nTCC 2\nREPORT ATL ABQ\nROUTE TPA IAD\nAIRWAY V1\nABQ 3\n";
        std::vector<std::string> report = {"kesp", "REPORT"};
        for (const char* a : {"ABQ", "ATL", "ORD", "TPA"})
            for (const char* b : {"ATL", "BOS", "IAD"})
                report.push_back(std::string(a) + "-" + b);
        run(report);
        run({"kesp", "plan.txt"});
    } else {
        files["ROUTES.BIN"] = routes;
        files["plan.txt"] = input.empty() ? input : input.substr(1);
        run({"kesp", "plan.txt"});
    }
    return 0;
}
