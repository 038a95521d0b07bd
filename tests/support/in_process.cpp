#include "support/in_process.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <filesystem>

#include "database/data_file_names.h"
#include "driver/run.h"

namespace {

// gtest's capture of standard output sees what was printed before the end.
void flush_and_throw(int status)
{
    std::fflush(stdout);
    throw_run_ended(status);
}


} // namespace

WorkingFolder::WorkingFolder(const std::string& folder)
{
    saved_ = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    // The listing of "the working folder" is kept by name: another folder's.
    forget_folder_listing();
}

WorkingFolder::~WorkingFolder()
{
    std::error_code error;
    std::filesystem::current_path(saved_, error);
    forget_folder_listing();
}

Platform catching_platform()
{
    Platform table = real_platform();
    table.exit_process = flush_and_throw;
    return table;
}

RunResult run_in_process(const std::vector<std::string>& arguments, const std::string& folder,
                         const Platform& table)
{
    WorkingFolder inside(folder);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = run_kesp(arguments, table);
    RunResult result;
    result.status = status;
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    return result;
}
