#include "companion/cli/plan_input.h"

#include <cerrno>

#include "companion/cli/standard_input.h"
#include "plan/plan_reader.h"
#include "platform/platform.h"

std::uint64_t plan_size_limit = max_plan_size;

std::string plan_limit_text()
{
    if (plan_size_limit % (std::uint64_t{1} << 20) == 0)
        return std::to_string(plan_size_limit >> 20) + " MiB";
    return std::to_string(plan_size_limit) + " bytes";
}

namespace {

long read_some_standard_input(void*, char* buffer, std::size_t size)
{
    return read_standard_input(buffer, size);
}

// The plan being counted, and the read it was opened with.
PlatformFile* counted_file = nullptr;
long (*uncounted_read)(PlatformFile* file, void* buffer, std::size_t size) = nullptr;
std::uint64_t counted = 0;
bool stopped_at_limit = false;

long counting_read(PlatformFile* file, void* buffer, std::size_t size)
{
    long got = uncounted_read(file, buffer, size);
    if (file != counted_file || got <= 0)
        return got;
    counted += static_cast<std::uint64_t>(got);
    if (counted <= plan_size_limit)
        return got;
    stopped_at_limit = true;
    errno = EFBIG;
    return -1;
}

} // namespace

ReadResult read_plan(const std::string& path, std::string* bytes, bool stop_at_nul)
{
    if (path != "-")
        return read_whole_file(work_path(path), bytes, false, plan_size_limit, stop_at_nul);
    bytes->clear();
    return read_within(read_some_standard_input, nullptr, bytes, plan_size_limit, stop_at_nul);
}

bool plan_file_past_limit(const std::string& path)
{
    std::string file = work_path(path);
    std::uint64_t size = 0;
    std::int64_t changed = 0;
    return platform.file_kind(file.c_str()) == kind_regular && platform.file_stamp(file.c_str(), &size, &changed) &&
           size > plan_size_limit;
}

bool open_plan_within_limit(const std::string& path)
{
    if (!open_plan(work_path(path).c_str()))
        return false;
    counted_file = plan_reader.text.file;
    counted = 0;
    stopped_at_limit = false;
    uncounted_read = platform.read;
    platform.read = counting_read;
    return true;
}

bool stop_counting_plan()
{
    if (counted_file != nullptr)
        platform.read = uncounted_read;
    counted_file = nullptr;
    return stopped_at_limit;
}
