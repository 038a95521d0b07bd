#pragma once
// Runs kesp inside the test process with a chosen platform table, so that
// one file operation can be made to fail. The end of the run is caught.

#include <string>
#include <vector>

#include "diagnostics/finding.h"
#include "diagnostics/run_scope.h"
#include "platform/platform.h"
#include "support/run_program.h"

// Makes `folder` the working folder for its lifetime.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::string saved_;
};

// The real platform with exit_process throwing RunEnded.
Platform catching_platform();

// Runs kesp with `arguments` in `folder` under `table`.
RunResult run_in_process(const std::vector<std::string>& arguments, const std::string& folder,
                         const Platform& table);

// Calls `action` under `table`, the state and the sink as they are; returns
// the status it ended with, or -1 (run_not_ended) when it returned.
template <typename Action>
int status_of(const Platform& table, Action action)
{
    return run_scoped(table, finding_sink, nullptr, action);
}
