#pragma once
// The data files are named "nodes.bin" and "routes.bin". On a file system
// that tells case apart, the lower-case name is used if that file exists,
// else the upper-case one, else the first entry (in byte order) of the
// folder whose name equals it without regard to case. When none exists the
// lower-case name is returned, and opening it fails.
//
// A folder is given as a path; "" is the working folder, whose files are
// named bare, as kesp names them.

#include <string>
#include <vector>

// The name of the data file `lower_case_name` in `folder`, by the rules above.
std::string data_file_name(const std::string& folder, const char* lower_case_name);

// The path of that file: its name taken in `folder` (path_in).
std::string find_data_file(const std::string& folder, const char* lower_case_name);

// The names in `folder`, sorted in byte order. The folder is listed once and
// the listing kept until forget_folder_listing() or a look at another folder.
// Empty when the folder cannot be listed whole; folder_listing_failed() then
// says so (errno set).
const std::vector<std::string>& folder_names(const std::string& folder);
bool folder_listing_failed(const std::string& folder);

// Drops the kept listing: at the start of a run, and after a file was created.
void forget_folder_listing();
