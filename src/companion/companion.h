#pragma once
// kesp-db, the companion of kesp: what its commands share. Each command is a
// function of its own file, given the words after its name, with its entry in
// kesp-db's table beside it (companion/cli/command_table.h); it returns the
// status of its end (0 done, 1 problems found or refused, 2 a usage error or
// a file that cannot be read or written), or ends the run through end_run() as kesp does.

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/run_scope.h"
#include "files/atomic_replace.h"
#include "diagnostics/finding.h"
#include "output/process_output.h"

using Words = std::vector<std::string>;

// "kesp-db: " and the message on the error stream, then the end of the run with `status`.
[[noreturn]] void companion_fail(int status, const char* format, ...) __attribute__((format(KESP_PRINTF_FORMAT, 2, 3)));

// What a command that writes the data files says and answers when it found
// and finished a replacement that an interrupted run began: it does not run,
// since running it now could do again what that run did (a second restore
// undoes the first, a second backup replaces the first). Status 1.
int not_run_after_finishing(const char* command);

// Whether colour is wanted on standard output for --color=WHEN ("auto": on a
// terminal, unless NO_COLOR is set to anything).
bool colour_wanted(const std::string& when);

// A usage error of `command`: the message, a pointer to --help, status 2.
[[noreturn]] void usage_error(const char* command, const std::string& message);

// Whether `words` ask for the command's help: -h or --help before any --.
bool asks_for_help(const Words& words);

// A pair of primary airports as a command's argument, "ABQ-ATL" (kesp's
// separators, any case), into *a and *b; a usage error of `command` otherwise.
void parse_airport_pair(const char* command, const std::string& word, int* a, int* b);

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

// An error of kesp's code as kesp-db says it, chosen by its code: for a data
// file, kesp's words with the file's `folder` (whole), the system's reason
// for `system_error` (an errno, or 0) and a next step where one is plain;
// else kesp's message with its line. Without "kesp-db: ".
struct DataFileText {
    std::string text;
    int status;
};
DataFileText data_file_text(const Finding& finding, int system_error, const std::string& folder);

// From now on kesp's messages about the data files are said as kesp-db's,
// "kesp-db: " first, through data_file_text(): the finding sink of
// kesp_db_finding_sink() put in use.
FindingSink kesp_db_finding_sink();
void speak_as_kesp_db();

// What read_whole_file() answers; holds_nul only where it was asked to stop there.
enum class ReadResult { read, cannot_open, read_error, too_large, holds_nul };

// Reads the file `path` whole into *bytes; with `regular_only` (data files)
// anything but a regular file is refused as cannot_open. It stops with
// too_large at the first byte past `most`, which it never holds (a regular
// file larger than that is not read at all); with `stop_at_nul`, with
// holds_nul after the block that holds the first NUL byte, which *bytes
// then end with: a plan that is refused is not read to its end.
ReadResult read_whole_file(const std::string& path, std::string* bytes, bool regular_only,
                           std::uint64_t most = UINT64_MAX, bool stop_at_nul = false);

// Where read_within() takes its bytes: at most `size` into `buffer`; the
// count, 0 at the end, -1 on an error.
using ReadSome = long (*)(void* source, char* buffer, std::size_t size);

// Reads `source` to its end into *bytes, as read_whole_file() reads a file:
// never more than one byte past `most` is asked for, and the buffer grows
// by doubling up to `most` at the most.
ReadResult read_within(ReadSome read_some, void* source, std::string* bytes, std::uint64_t most, bool stop_at_nul);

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

// The files this run has rewritten or made, for the last message.
const std::vector<std::string>& written_files();
// Forgets them: a new run starts.
void forget_written_files();
