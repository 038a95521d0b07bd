/*
 * One global holds what a run keeps, and the functions here read or set it, so assigning a fresh
 * CompanionRun resets the folder and the written files together.
 */
#include "companion/work_folder.h"

#include "platform/platform.h"

CompanionRun companion_run;

void reset_companion_state()
{
    companion_run = CompanionRun{};
}

const std::string& work_folder()
{
    // A reference to the live string: a later set_work_folder() shows through it.
    return companion_run.work_folder;
}

void set_work_folder(const std::string& folder)
{
    companion_run.work_folder = folder;
}

std::string work_path(const std::string& path)
{
    return path_in(companion_run.work_folder, path);
}

std::string whole_folder(const std::string& folder)
{
    return folder.empty() ? platform.working_folder() : platform.resolve_links(folder.c_str());
}

std::string current_folder()
{
    return whole_folder(companion_run.work_folder);
}

const std::vector<std::string>& written_files()
{
    return companion_run.files_written;
}
