#include "companion/companion_messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "companion/safe_text.h"
#include "companion/work_folder.h"
#include "platform/platform.h"
#include "diagnostics/run_scope.h"

void companion_fail(int status, const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    print_text(Stream::err, "kesp-db: %s\n", printable(text).c_str());
    end_run(status);
}

int not_run_after_finishing(const char* command)
{
    print_text(Stream::err, "kesp-db: %s was not run, lest it repeat what the interrupted run did: run it again if it "
                            "is still wanted\n",
               command);
    return 1;
}

void usage_error(const char* command, const std::string& message)
{
    print_text(Stream::err, "kesp-db: %s\n", printable(message).c_str());
    print_text(Stream::err, "kesp-db: try 'kesp-db %s--help' for more information\n",
               *command != '\0' ? (std::string(command) + " ").c_str() : "");
    end_run(2);
}

namespace {

// What kesp-db says of each of kesp's data-file errors, by its code: the
// words before and after the file's name, whether the system's reason is
// added, and the next step where the file does not exist.
struct DataFileWording {
    FindingKind kind;
    const char* before;   // before the label
    const char* label;    // nullptr: the one the message names
    const char* after;    // after "LABEL in FOLDER"
    bool failed_call;     // a call that failed: the system's reason follows
    bool opening;         // opening for data refuses what is not a regular file
    int status;           // 0: the finding's own
};

const DataFileWording data_file_wordings[] = {
    {FindingKind::nodes_cannot_open, "can't open file ", "NODES.BIN", "", true, true, 0},
    {FindingKind::routes_cannot_open, "can't open file ", "ROUTES.BIN", "", true, true, 0},
    {FindingKind::nodes_read_error, "error reading ", "NODES.BIN", "", true, false, 0},
    {FindingKind::routes_read_error, "error reading ", "ROUTES.BIN", "", true, false, 0},
    {FindingKind::too_many_nodes_in_file, "too many nodes in ", "NODES.BIN", " (max=599)", false, false, 0},
    {FindingKind::routes_cannot_lock, "can't lock ", "ROUTES.BIN", "", true, false, 0},
    {FindingKind::routes_too_short, "", "ROUTES.BIN", " is shorter than its 1352-byte index", false, false, 0},
    // A file that cannot be written is status 2, as one that cannot be read.
    {FindingKind::routes_write_error, "error writing new ", "ROUTES.BIN", "", true, false, 2},
};

} // namespace

DataFileText data_file_text(const Finding& finding, int system_error, const std::string& folder)
{
    for (const DataFileWording& wording : data_file_wordings) {
        if (wording.kind != finding.kind)
            continue;
        std::string label = wording.label;
        std::string text = wording.before + label + " in " + folder + wording.after;
        if (wording.opening && system_error == EINVAL)
            text += ": not a regular file";  // what opening for data refuses
        else if (wording.failed_call && system_error != 0)
            text += std::string(": ") + std::strerror(system_error);
        if (wording.opening && system_error == ENOENT)
            text += label == "NODES.BIN" ? "; make one with `kesp-db sample " + folder + "`, or name the folder with -C"
                                         : "; start one with `kesp-db -C " + folder + " new`, or name the folder with -C";
        return {text, wording.status != 0 ? wording.status : finding.status};
    }
    // Not a data file's: kesp's own words.
    std::string text = finding.message;
    if (finding.kesp_line != 0)
        text = "line " + std::to_string(finding.kesp_line) + ": " + text;
    return {text, finding.status};
}

namespace {

// What kesp's code finds, said by kesp-db: its words after "kesp-db: ", a
// data file's with the folder, the reason and a next step.
void kesp_db_report(Finding& finding)
{
    int system_error = errno;
    if (finding.kesp_silent)
        return;
    if (finding.severity == Severity::warning) {
        print_text(Stream::err, "kesp-db: warning: %s\n", printable(finding.message).c_str());
        return;
    }
    DataFileText said = data_file_text(finding, system_error, current_folder());
    companion_fail(said.status, "%s", said.text.c_str());
}

} // namespace

FindingSink kesp_db_finding_sink()
{
    return {kesp_db_report, false, false, nullptr};
}

void speak_as_kesp_db()
{
    finding_sink = kesp_db_finding_sink();
}
