#pragma once
// The folder a run of kesp-db works in, and the files it has written there.

#include <string>
#include <vector>

// What a run of kesp-db keeps beside kesp's own state.
struct CompanionRun {
    std::string work_folder;                // "" the working folder, until -C names another
    std::vector<std::string> files_written;  // labels, for the last message
};

extern CompanionRun companion_run;

// The folder kesp-db works in: its data files are found there and the
// relative paths it is given are taken there. "" (the working folder) until
// -C names another; nothing changes the process's working folder.
const std::string& work_folder();
void set_work_folder(const std::string& folder);

// The reset of what this file keeps for a run (the work folder, the files
// written), as a new process has it.
void reset_companion_state();

// A path the user gave, taken in the work folder (path_in).
std::string work_path(const std::string& path);

// `folder` ("" the working folder) whole, for messages.
std::string whole_folder(const std::string& folder);

// The work folder, whole, for messages.
std::string current_folder();

// The files this run has rewritten or made, for the last message.
const std::vector<std::string>& written_files();
