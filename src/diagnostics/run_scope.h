#pragma once
// How a run ends and the one scope it runs in: the end flushes what the run
// printed and gives up its lock before the platform ends the process (or a
// library caller's exit_process throws RunEnded), and run_scoped() is the one
// place where such an end is caught.

#include <type_traits>

#include "diagnostics/finding.h"
#include "platform/platform.h"

// Ends the run with `status` through the platform. Never returns.
[[noreturn]] void end_run(int status);

// What run_scoped() answers when the body returned without ending the run.
constexpr int run_not_ended = -1;

// The one run scope: runs `body` with `table` as the platform and `sink` as
// the finding sink, and answers the status the run ended with (RunEnded), or
// run_not_ended. `reset`, when given, puts the state of every module as a new
// process has it, before the body and again after it while its platform is
// still in use, so that what an early end left open is closed through the
// platform that opened it; nullptr keeps the caller's state (a load inside a
// run, a test's step). The platform and the sink in use before are put back
// however the body ends, so that scopes nest. The reset is the caller's to
// give because modules above the platform own state the platform cannot name.
int run_scoped(const Platform& table, const FindingSink& sink, void (*reset)(), void (*body)(void*), void* context);

template <typename Body>
int run_scoped(const Platform& table, const FindingSink& sink, void (*reset)(), Body&& body)
{
    using Callable = std::remove_reference_t<Body>;
    return run_scoped(
        table, sink, reset, [](void* callable) { (*static_cast<Callable*>(callable))(); }, &body);
}
