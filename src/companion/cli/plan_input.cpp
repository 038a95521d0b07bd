/*
 * Holds the reading of a plan to a byte limit in two ways: whole into memory by read_plan(), or
 * piece by piece by the plan reader, with platform.read swapped for counting_read(). The swap
 * lasts from open_plan_within_limit() to stop_counting_plan(), and plan_input keeps the saved read
 * and the count.
 */
#include "companion/cli/plan_input.h"

#include <cerrno>

#include "companion/cli/standard_input.h"
#include "plan/plan_reader.h"
#include "platform/platform.h"

PlanInput plan_input;

void reset_plan_input()
{
    std::uint64_t limit = plan_input.size_limit;
    plan_input = PlanInput{};
    plan_input.size_limit = limit;
}

std::string plan_limit_text()
{
    if (plan_input.size_limit % (std::uint64_t{1} << 20) == 0)
        return std::to_string(plan_input.size_limit >> 20) + " MiB";
    return std::to_string(plan_input.size_limit) + " bytes";
}

namespace {

long read_some_standard_input(void*, char* buffer, std::size_t size)
{
    return read_standard_input(buffer, size);
}

long counting_read(PlatformFile* file, void* buffer, std::size_t size)
{
    long got = plan_input.uncounted_read(file, buffer, size);
    if (file != plan_input.counted_file || got <= 0)
        return got;
    plan_input.counted += static_cast<std::uint64_t>(got);
    // Exactly the limit still passes; the read that goes beyond it fails whole, and its byte count
    // is not returned.
    if (plan_input.counted <= plan_input.size_limit)
        return got;
    plan_input.stopped_at_limit = true;
    errno = EFBIG;
    return -1;
}

} // namespace

ReadResult read_plan(const std::string& path, std::string* bytes, bool stop_at_nul)
{
    if (path != "-")
        return read_whole_file(work_path(path), bytes, false, plan_input.size_limit, stop_at_nul);
    bytes->clear();
    return read_within(read_some_standard_input, nullptr, bytes, plan_input.size_limit, stop_at_nul);
}

bool plan_file_past_limit(const std::string& path)
{
    std::string file = work_path(path);
    std::uint64_t size = 0;
    std::int64_t changed = 0;
    return platform.file_kind(file.c_str()) == kind_regular && platform.file_stamp(file.c_str(), &size, &changed) &&
           size > plan_input.size_limit;
}

bool open_plan_within_limit(const std::string& path)
{
    if (!open_plan(work_path(path).c_str()))
        return false;
    plan_input.counted_file = plan_reader.text.file;
    plan_input.counted = 0;
    plan_input.stopped_at_limit = false;
    // Needs stop_counting_plan() before the next open: a second swap would save counting_read() as
    // the uncounted read, and it would call itself without end.
    plan_input.uncounted_read = platform.read;
    platform.read = counting_read;
    return true;
}

bool stop_counting_plan()
{
    // With no plan being counted the platform's read is left alone, so a second call changes
    // nothing.
    if (plan_input.counted_file != nullptr)
        platform.read = plan_input.uncounted_read;
    plan_input.counted_file = nullptr;
    return plan_input.stopped_at_limit;
}
