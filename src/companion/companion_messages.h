#pragma once
// kesp-db's own messages: its errors and usage errors, and kesp's findings
// said as kesp-db's, a data file's with its folder, the reason and a next step.

#include <string>

#include "diagnostics/finding.h"
#include "output/process_output.h"

// "kesp-db: " and the message on the error stream, then the end of the run with `status`.
[[noreturn]] void companion_fail(int status, const char* format, ...) __attribute__((format(KESP_PRINTF_FORMAT, 2, 3)));

// What a command that writes the data files says and answers when it found
// and finished a replacement that an interrupted run began: it does not run,
// since running it now could do again what that run did (a second restore
// undoes the first, a second backup replaces the first). Status 1.
int not_run_after_finishing(const char* command);

// A usage error of `command`: the message, a pointer to --help, status 2.
[[noreturn]] void usage_error(const char* command, const std::string& message);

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
