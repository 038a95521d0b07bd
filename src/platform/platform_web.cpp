// The platform of the browser build: the in-memory platform (memory_platform.h),
// whose folder the page calls /database. What a run prints goes to the page
// (the entry's own write_stream); the end of a run unwinds to the page's entry
// instead of ending the module.
#include "platform/platform.h"

#include "platform/memory_platform.h"

namespace {

std::string guarded[max_guarded_files];
int guarded_count = 0;

} // namespace

const Platform& real_platform()
{
    static const Platform table = [] {
        Platform memory = memory_platform();
        memory.working_folder = [] { return std::string("/database"); };
        // The page reads what a run writes through the entry's own stream writer.
        memory.write_stream = [](int, const void*, std::size_t) { return true; };
        return memory;
    }();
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
        memory_files.erase(guarded[i]);
    guarded_count = 0;
    throw RunEnded{130};
}
