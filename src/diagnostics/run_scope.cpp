#include "diagnostics/run_scope.h"

#include <cstdlib>

#include "output/process_output.h"

void end_run(int status)
{
    flush_output();
    // The new file, if any, is in place by now; the next writer may go on.
    platform.unlock();
    platform.exit_process(status);
    // A replacement exit_process must not return; if it does, stop here.
    std::abort();
}

int run_scoped(const Platform& table, const FindingSink& sink, void (*reset)(), void (*body)(void*), void* context)
{
    Platform saved = platform;
    FindingSink saved_sink = finding_sink;
    platform = table;
    finding_sink = sink;
    if (reset != nullptr)
        reset();
    int status = run_not_ended;
    try {
        body(context);
    } catch (const RunEnded& ended) {
        status = ended.status;
    }
    if (reset != nullptr)
        reset();
    platform = saved;
    finding_sink = saved_sink;
    return status;
}
