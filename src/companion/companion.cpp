#include "companion/companion.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "companion/safe_text.h"
#include "database/data_file_names.h"
#include "database/primary_airports.h"
#include "diagnostics/run_scope.h"
#include "plan/tokens.h"
#include "diagnostics/finding.h"
#include "files/atomic_replace.h"
#include "files/replace_journal.h"
#include "platform/platform.h"
#include "output/process_output.h"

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

bool colour_wanted(const std::string& when)
{
    if (when == "always")
        return true;
    if (when == "never")
        return false;
    const char* no_colour = std::getenv("NO_COLOR");
    return (no_colour == nullptr || *no_colour == '\0') && platform.stream_is_terminal(1);
}

void usage_error(const char* command, const std::string& message)
{
    print_text(Stream::err, "kesp-db: %s\n", printable(message).c_str());
    print_text(Stream::err, "kesp-db: try 'kesp-db %s--help' for more information\n",
               *command != '\0' ? (std::string(command) + " ").c_str() : "");
    end_run(2);
}

bool asks_for_help(const Words& words)
{
    for (const std::string& word : words) {
        if (word == "--")
            return false;
        if (word == "--help" || word == "-h")
            return true;
    }
    return false;
}

namespace {

// What a run of kesp-db keeps beside kesp's own state.
struct CompanionRun {
    std::string work_folder;                // "" the working folder, until -C names another
    std::vector<std::string> files_written;  // labels, for the last message
};

CompanionRun companion_run;

} // namespace

void reset_companion_state()
{
    companion_run = CompanionRun{};
}

const std::string& work_folder()
{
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

void parse_airport_pair(const char* command, const std::string& word, int* a, int* b)
{
    std::vector<std::string> ids(1);
    for (char c : word) {
        if (!is_separator(c))
            ids.back() += upper_case_letter(c);
        else if (!ids.back().empty())
            ids.emplace_back();
    }
    if (ids.back().empty())
        ids.pop_back();
    if (ids.size() != 2)
        usage_error(command, "give a pair of airports as FROM-TO, for example ABQ-ATL, not " + word);
    for (const std::string& id : ids)
        if (find_primary(id.c_str()) < 0)
            usage_error(command, "airport " + id + " is not a primary airport");
    *a = find_primary(ids[0].c_str());
    *b = find_primary(ids[1].c_str());
    if (*a == *b)
        usage_error(command, "the two airports of " + word + " are the same");
}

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

namespace {

// Room in *bytes for `more` bytes: doubled from 64 KiB, so that the buffer
// lands on a limit that is a power of two (256 MiB) and never passes it.
void make_room(std::string* bytes, std::size_t more, std::uint64_t most)
{
    std::size_t needed = bytes->size() + more;
    if (needed <= bytes->capacity())
        return;
    std::uint64_t grown = std::max<std::uint64_t>({needed, 2 * std::uint64_t{bytes->capacity()}, 65536});
    bytes->reserve(static_cast<std::size_t>(std::min(grown, most)));
}

long read_platform_file(void* file, char* buffer, std::size_t size)
{
    return platform.read(static_cast<PlatformFile*>(file), buffer, size);
}

} // namespace

ReadResult read_within(ReadSome read_some, void* source, std::string* bytes, std::uint64_t most, bool stop_at_nul)
{
    char block[65536];
    for (;;) {
        // One byte past the limit tells that there is more; none after it is asked for.
        std::uint64_t left = most - std::min<std::uint64_t>(bytes->size(), most);
        std::size_t wanted = left < sizeof block ? static_cast<std::size_t>(left) + 1 : sizeof block;
        long got = read_some(source, block, wanted);
        if (got < 0)
            return ReadResult::read_error;
        if (got == 0)
            return ReadResult::read;
        std::size_t count = static_cast<std::size_t>(got);
        if (count > left)
            return ReadResult::too_large;
        make_room(bytes, count, most);
        bytes->append(block, count);
        if (stop_at_nul && std::memchr(block, '\0', count) != nullptr)
            return ReadResult::holds_nul;
    }
}

ReadResult read_whole_file(const std::string& path, std::string* bytes, bool regular_only, std::uint64_t most,
                           bool stop_at_nul)
{
    PlatformFile* file = platform.open_for_reading(path.c_str(), regular_only);
    if (file == nullptr)
        return ReadResult::cannot_open;
    bytes->clear();
    // A regular file's size is known: one larger than the limit is not read,
    // and one within it is read into a buffer of its size.
    std::uint64_t size = 0;
    std::int64_t changed = 0;
    if (platform.file_kind(path.c_str()) == kind_regular && platform.file_stamp(path.c_str(), &size, &changed)) {
        if (size > most) {
            platform.close_read(file);
            return ReadResult::too_large;
        }
        bytes->reserve(static_cast<std::size_t>(size));
    }
    ReadResult result = read_within(read_platform_file, file, bytes, most, stop_at_nul);
    platform.close_read(file);
    return result;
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

const std::vector<std::string>& written_files()
{
    return companion_run.files_written;
}

void forget_written_files()
{
    companion_run.files_written.clear();
}
