#include "companion/data_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "companion/companion_messages.h"
#include "companion/file_reading.h"
#include "companion/safe_text.h"
#include "companion/work_folder.h"
#include "database/data_file_names.h"
#include "platform/platform.h"
#include "output/process_output.h"
#include "files/replace_journal.h"
#include "text/text_case.h"

std::string existing_data_file(const char* lower_case_name)
{
    forget_folder_listing();
    const std::vector<std::string>& names = folder_names(companion_run.work_folder);
    if (folder_listing_failed(companion_run.work_folder))
        companion_fail(2, "can't list the folder %s to see whether %s exists: %s", current_folder().c_str(),
                       upper_cased(lower_case_name).c_str(), std::strerror(errno));
    std::string name = data_file_name(companion_run.work_folder, lower_case_name);
    return std::binary_search(names.begin(), names.end(), name) ? name : "";
}

std::string read_data_file(const std::string& folder, const char* lower_case_name, const char* label)
{
    std::string bytes;
    errno = 0;  // the reason kesp-db's message gives is this call's
    ReadResult result = read_whole_file(find_data_file(folder, lower_case_name), &bytes, true);
    bool nodes = std::strcmp(label, "NODES.BIN") == 0;
    if (result == ReadResult::cannot_open)
        file_error(nodes ? FindingKind::nodes_cannot_open : FindingKind::routes_cannot_open,
                   format_message("route: can't open file %s", label).c_str(), 2);
    if (result == ReadResult::read_error)
        file_error(nodes ? FindingKind::nodes_read_error : FindingKind::routes_read_error,
                   format_message("route: error reading %s", label).c_str(), 2);
    return bytes;
}

namespace {

// A file's name and folder, as messages give them: "NAME in FOLDER".
std::string name_in_folder(const std::string& path)
{
    bool in_work_folder = path == work_path(base_name_of(path));
    return base_name_of(path) + " in " + (in_work_folder ? current_folder() : folder_of(path));
}

// What the failed placing left, for the message: "nothing was replaced", or
// each earlier file that stays new because it could not be put back.
std::string what_stays(const std::vector<DataFile>& files, const std::vector<PreparedFile>& prepared)
{
    std::string text;
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (!prepared[k].placed)
            continue;
        text += text.empty() ? "; " : "; and ";
        text += std::string("the new ") + files[k].label + " is in place all the same";
        if (prepared[k].stray_is_old)
            text += ", the old one is " + name_in_folder(prepared[k].stray);
        else
            text += ": it could not be put back";
    }
    return text.empty() ? "; nothing was replaced" : text;
}

[[noreturn]] void refuse_write(WriteResult result, const char* label, const std::string& what)
{
    int system_error = errno;
    if (result == WriteResult::exists)
        companion_fail(1, "%s exists already in %s; --force replaces it%s", label, current_folder().c_str(),
                       what == "; nothing was replaced" ? "" : what.c_str());
    if (result == WriteResult::not_regular)
        companion_fail(2, "%s in %s is not a regular file%s", label, current_folder().c_str(), what.c_str());
    companion_fail(2, "error writing new %s in %s%s%s%s", label, current_folder().c_str(),
                   system_error != 0 ? ": " : "", system_error != 0 ? std::strerror(system_error) : "", what.c_str());
}

// A name the writing left because it could not be removed: said, since
// nothing else will tell. The next write of the file removes it. An old file
// that could not be put back is named in the error instead.
void warn_of_strays(const std::vector<DataFile>& files, const std::vector<PreparedFile>& prepared, bool failed)
{
    for (std::size_t k = 0; k < files.size(); ++k)
        if (!prepared[k].stray.empty() && !(failed && prepared[k].placed && prepared[k].stray_is_old))
            print_text(Stream::err, "kesp-db: warning: can't remove %s, %s %s: remove it\n",
                       printable(name_in_folder(prepared[k].stray)).c_str(),
                       prepared[k].stray_is_old ? "the old" : "a second name of the new", files[k].label);
}

} // namespace

void write_data_files(const std::vector<DataFile>& files, WriteMode mode)
{
    std::vector<DataFile> moded = files;
    for (DataFile& file : moded)
        file.mode = mode;
    write_files_together(moded);
}

void write_files_together(const std::vector<DataFile>& files)
{
    std::vector<PreparedFile> prepared(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        std::string name = data_file_name(companion_run.work_folder, files[k].lower_case_name);
        const std::vector<std::string>& names = folder_names(companion_run.work_folder);
        if (!std::binary_search(names.begin(), names.end(), name))
            name = files[k].label;  // new files are named as the simulator ships them
        const std::string& bytes = *files[k].bytes;
        WriteResult result =
            prepare_file(work_path(name), {{bytes.data(), bytes.size()}}, files[k].mode, &prepared[k]);
        if (result != WriteResult::written) {
            int system_error = errno;  // the reason, not what the clean-up met
            discard_prepared(prepared);
            errno = system_error;
            refuse_write(result, files[k].label, "; nothing was replaced");
        }
    }
    // More than one file: a journal keeps them one step also across a crash.
    WriteResult result =
        prepared.size() > 1 ? put_in_place_journaled(prepared, companion_run.work_folder) : put_in_place(prepared);
    int system_error = errno;
    forget_folder_listing();
    if (result != WriteResult::written) {
        std::size_t failed = 0;
        while (failed < files.size() && !prepared[failed].failed)
            ++failed;
        for (std::size_t k = 0; k < files.size(); ++k)
            if (prepared[k].placed)
                companion_run.files_written.push_back(files[k].label);
        warn_of_strays(files, prepared, true);
        errno = system_error;
        // None failed: the journal could not be written, before any rename.
        refuse_write(result, failed < files.size() ? files[failed].label : journal_name, what_stays(files, prepared));
    }
    for (const DataFile& file : files)
        companion_run.files_written.push_back(file.label);
    warn_of_strays(files, prepared, false);
    if (files.size() > 1 && platform.file_kind(work_path(journal_name).c_str()) != kind_missing)
        print_text(Stream::err, "kesp-db: warning: can't remove %s in %s, the journal of this replacement: remove it\n",
                   journal_name, current_folder().c_str());
}
