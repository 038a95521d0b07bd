#include "companion/companion.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "database/data_file_names.h"
#include "database/primary_airports.h"
#include "plan/tokens.h"
#include "platform/finding.h"
#include "platform/atomic_replace.h"
#include "platform/platform.h"
#include "platform/process_output.h"

void companion_fail(int status, const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    print_text(Stream::err, "kesp-db: %s\n", text);
    end_run(status);
}

void usage_error(const char* command, const std::string& message)
{
    print_text(Stream::err, "kesp-db: %s\n", message.c_str());
    print_text(Stream::err, "Try 'kesp-db %s--help' for more information.\n",
               *command != '\0' ? (std::string(command) + " ").c_str() : "");
    end_run(2);
}

bool asks_for_help(const Words& words)
{
    for (const std::string& word : words)
        if (word == "--help" || word == "-h")
            return true;
    return false;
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

namespace {

std::vector<std::string> files_written;

} // namespace

std::string existing_data_file(const char* lower_case_name)
{
    forget_folder_listing();
    const std::vector<std::string>& names = current_folder_names();
    if (folder_listing_failed())
        companion_fail(2, "can't list the current folder to see whether %s exists: %s",
                       upper_cased(lower_case_name).c_str(), std::strerror(errno));
    std::string name = find_data_file(lower_case_name);
    return std::binary_search(names.begin(), names.end(), name) ? name : "";
}

ReadResult read_whole_file(const std::string& path, std::string* bytes, bool regular_only)
{
    PlatformFile* file = platform.open_for_reading(path.c_str(), regular_only);
    if (file == nullptr)
        return ReadResult::cannot_open;
    bytes->clear();
    char block[65536];
    for (;;) {
        long got = platform.read(file, block, sizeof block);
        if (got < 0) {
            platform.close_read(file);
            return ReadResult::read_error;
        }
        if (got == 0)
            break;
        bytes->append(block, static_cast<std::size_t>(got));
    }
    platform.close_read(file);
    return ReadResult::read;
}

std::string read_data_file(const char* lower_case_name, const char* label)
{
    std::string bytes;
    ReadResult result = read_whole_file(find_data_file(lower_case_name), &bytes, true);
    if (result == ReadResult::cannot_open)
        file_error("data-cannot-open", format_message("route: can't open file %s\n", label).c_str(), 2);
    if (result == ReadResult::read_error)
        file_error("data-read-error", format_message("route: error reading %s\n", label).c_str(), 2);
    return bytes;
}

namespace {

[[noreturn]] void refuse_write(WriteResult result, const char* label)
{
    if (result == WriteResult::exists)
        companion_fail(1, "%s exists already; --force replaces it", label);
    if (result == WriteResult::not_regular)
        companion_fail(1, "%s is not a regular file; nothing was replaced", label);
    companion_fail(1, "error writing new %s", label);
}

} // namespace

void write_data_files(const std::vector<DataFile>& files, WriteMode mode)
{
    std::vector<PreparedFile> prepared(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        std::string name = find_data_file(files[k].lower_case_name);
        if (!std::binary_search(current_folder_names().begin(), current_folder_names().end(), name))
            name = files[k].label;  // new files are named as the simulator ships them
        const std::string& bytes = *files[k].bytes;
        WriteResult result = prepare_file(name, {{bytes.data(), bytes.size()}}, mode, &prepared[k]);
        if (result != WriteResult::written) {
            discard_prepared(prepared);
            refuse_write(result, files[k].label);
        }
    }
    WriteResult result = put_in_place(prepared);
    forget_folder_listing();
    for (std::size_t k = 0; k < files.size(); ++k)
        if (prepared[k].temporary.empty() && result == WriteResult::written)
            files_written.push_back(files[k].label);
    if (result != WriteResult::written) {
        std::string labels;
        for (const DataFile& file : files)
            labels += (labels.empty() ? "" : " or ") + std::string(file.label);
        refuse_write(result, labels.c_str());
    }
}

const std::vector<std::string>& written_files()
{
    return files_written;
}
