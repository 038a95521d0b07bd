#pragma once
// kesp's data files as kesp-db reads and writes them in its work folder:
// found by kesp's name rules, written together through the atomic replace.

#include <string>
#include <vector>

#include "files/atomic_replace.h"

// The whole data file `lower_case_name` of `folder`, found by kesp's name
// rules; `label` (NODES.BIN, ROUTES.BIN) names it in kesp's own messages
// when it cannot be opened or read (status 2).
std::string read_data_file(const std::string& folder, const char* lower_case_name, const char* label);

// The name under which the data file exists, by kesp's name rules, in a
// listing of the work folder made now; "" when it does not exist. A folder
// that cannot be listed ends the run with status 2: a name it hides may exist.
std::string existing_data_file(const char* lower_case_name);

// One data file to write: found by kesp's name rules, or created as `label`.
struct DataFile {
    const char* lower_case_name;
    const char* label;
    const std::string* bytes;
    WriteMode mode = WriteMode::replace;  // for write_files_together()
};

// Writes the data files together through kesp's atomic replace: all are
// written and synced before any is put in place. With create_new, each is put
// in place only where no file of its name exists. Ends the run, every old
// file as it was, with status 1 when refused and 2 when writing fails.
void write_data_files(const std::vector<DataFile>& files, WriteMode mode);

// write_data_files() with each file's own mode, put in place in their order.
void write_files_together(const std::vector<DataFile>& files);
