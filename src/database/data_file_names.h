#pragma once
// The data files are named "nodes.bin" and "routes.bin". On a file system
// that tells case apart, the lower-case name is used if that file exists,
// else the upper-case one, else the first entry (in byte order) of the
// current folder whose name equals it without regard to case. When none
// exists the lower-case name is returned, and opening it fails.

#include <string>
#include <vector>

std::string find_data_file(const char* lower_case_name);

// The names in the current folder, sorted in byte order. The folder is listed
// once and the listing kept until forget_folder_listing(). Empty when the
// folder cannot be listed whole; folder_listing_failed() then says so (errno set).
const std::vector<std::string>& current_folder_names();
bool folder_listing_failed();

// Drops the kept listing: at the start of a run, and after a file was created.
void forget_folder_listing();
