/*
 * Replaces data files while keeping the bytes they held beside them, and records both sides of
 * each replacement in a stamp. replace_keeping_backups() reads the stamp, checks any file standing
 * where a backup would go against it, and hands backups, stamp and new data files to one
 * write_files_together() call. The refusals here end the run through companion_fail() before that
 * call. Existence is decided from the listing of the work folder, so the listing is dropped before
 * the first lookup. stamp_text() and read_stamp_text() must change together, since one parses what
 * the other prints.
 */
#include "companion/store/backups.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "companion/safe_text.h"
#include "database/data_file_names.h"
#include "database/interrupted_replacement.h"
#include "files/atomic_replace.h"
#include "platform/platform.h"
#include "output/process_output.h"
#include "text/text_case.h"

namespace {

// Written and compared as a whole line. With another text here, stamps already on disk no longer
// parse and read_backups() ends the run.
const char* const stamp_heading = "kesp-db backups 1";

// Larger than any data file: a backup beyond it is not one of kesp-db's.
constexpr std::uint64_t most_bytes = 16u << 20;

bool exists_in_work_folder(const std::string& name)
{
    // The search needs the names sorted as std::string compares them, and it matches case exactly.
    // Callers therefore pass a name that data_file_name() has already resolved.
    const std::vector<std::string>& names = folder_names(work_folder());
    return std::binary_search(names.begin(), names.end(), name);
}

// The whole file `name` of the work folder; a failure ends the run with status 2.
std::string read_or_fail(const std::string& name, const char* why)
{
    std::string bytes;
    // Cleared so that an error left by an earlier call is not reported as this one's.
    errno = 0;
    ReadResult result = read_whole_file(work_path(name), &bytes, true, most_bytes);
    if (result == ReadResult::read)
        return bytes;
    // Copied before the calls that build the message can change it.
    int error = errno;
    companion_fail(2, "can't read %s in %s %s: %s", printable(name).c_str(), current_folder().c_str(), why,
                   result == ReadResult::too_large ? "larger than any data file"
                   : error == EINVAL             ? "not a regular file"
                                                 : std::strerror(error));
}

// One file to put in place, with the storage its DataFile points at.
struct Planned {
    // The data file's name plus ".bak", or "backup.stamp". The loops in replace_keeping_backups()
    // cut four characters to get the data file back: routes.bin.bak gives routes.bin.
    std::string lower_case_name;
    std::string label;
    std::string bytes;
    WriteMode mode;
};

// A backup whose write would land on a data file (a link, or a chain of
// them, from one name to the other) would replace the file it keeps.
void refuse_a_backup_that_is_a_data_file(const std::string& backup, const std::vector<DataFile>& files)
{
    // The targets are compared with links followed, and with each data file of the run, not just
    // the one being backed up: a ROUTES.BIN.bak that leads to NODES.BIN is refused too when both
    // are written.
    std::string lands_on = platform.write_target(work_path(backup).c_str());
    for (const DataFile& file : files) {
        std::string name = data_file_name(work_folder(), file.lower_case_name);
        if (platform.write_target(work_path(name).c_str()) == lands_on)
            companion_fail(1, "%s and %s in %s are one file, through a link: a backup would replace what it keeps; "
                              "make %s a file of its own, or give --no-backup",
                           printable(backup).c_str(), printable(name).c_str(), current_folder().c_str(),
                           printable(backup).c_str());
    }
}

} // namespace

std::uint64_t checksum(const std::string& bytes)
{
    return bytes_checksum(bytes.data(), bytes.size());
}

bool same_bytes(const std::string& bytes, std::uint64_t size, std::uint64_t sum)
{
    // The size is compared first, so bytes of another length are never hashed.
    return bytes.size() == size && checksum(bytes) == sum;
}

std::string stamp_text(const std::vector<BackupEntry>& entries)
{
    std::string text = std::string(stamp_heading) + "\n";
    for (const BackupEntry& entry : entries) {
        // A line for routes.bin takes at most 93 characters: 10 for the name, 20 for each size, 16
        // for each checksum, 5 for the last word, five spaces and the newline.
        char line[160];
        std::snprintf(line, sizeof line, "%s %" PRIu64 " %016" PRIx64 " %" PRIu64 " %016" PRIx64 " %s\n",
                      entry.data_file.c_str(), entry.backup_size, entry.backup_sum, entry.current_size,
                      entry.current_sum, entry.last ? "last" : "older");
        text += line;
    }
    return text;
}

// On false, `entries` may still hold the lines parsed before the bad one, so the caller must not
// use them. A heading with no lines after it is a valid, empty stamp.
bool read_stamp_text(const std::string& text, std::vector<BackupEntry>* entries)
{
    entries->clear();
    std::string heading = std::string(stamp_heading) + "\n";
    if (text.compare(0, heading.size(), heading) != 0)
        return false;
    std::size_t at = heading.size();
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without its newline is refused, which catches a stamp cut short.
        if (end == std::string::npos)
            return false;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Each array is one larger than the width in its sscanf conversion, for the closing NUL;
        // change the two together.
        char name[16];
        char generation[8];
        BackupEntry entry = {};
        int end_of_line = 0;
        // %n is not counted among the six conversions and is stored only once all of them
        // succeeded. Comparing it with the line's length refuses anything after the last word,
        // such as "last x".
        if (std::sscanf(line.c_str(), "%15s %" SCNu64 " %16" SCNx64 " %" SCNu64 " %16" SCNx64 " %7s%n", name,
                        &entry.backup_size, &entry.backup_sum, &entry.current_size, &entry.current_sum, generation,
                        &end_of_line) != 6 ||
            static_cast<std::size_t>(end_of_line) != line.size())
            return false;
        entry.data_file = name;
        if (entry.data_file != "routes.bin" && entry.data_file != "nodes.bin")
            return false;
        if (std::strcmp(generation, "last") != 0 && std::strcmp(generation, "older") != 0)
            return false;
        entry.last = std::strcmp(generation, "last") == 0;
        // One entry a data file: the lookup in replace_keeping_backups() takes the first match and
        // would pass over a second.
        for (const BackupEntry& other : *entries)
            if (other.data_file == entry.data_file)
                return false;
        entries->push_back(entry);
    }
    return true;
}

std::vector<BackupEntry> read_backups()
{
    std::string name = data_file_name(work_folder(), "backup.stamp");
    std::vector<BackupEntry> entries;
    // No stamp means no known backups, not an error; a file that stands where a backup goes is
    // then refused as unknown.
    if (!exists_in_work_folder(name))
        return entries;
    std::string text = read_or_fail(name, "to see which backups kesp-db made");
    if (!read_stamp_text(text, &entries))
        companion_fail(1, "%s in %s is not kesp-db's stamp of its backups; move it away, or give --no-backup",
                       printable(name).c_str(), current_folder().c_str());
    return entries;
}

std::string backup_name(const char* lower_case_name, bool existing_only)
{
    std::string lower = std::string(lower_case_name) + ".bak";
    std::string name = data_file_name(work_folder(), lower.c_str());
    if (exists_in_work_folder(name))
        return name;
    return existing_only ? "" : data_file_name(work_folder(), lower_case_name) + ".bak";
}

void replace_keeping_backups(const std::vector<DataFile>& files, bool keep_backups)
{
    if (!keep_backups) {
        write_data_files(files, WriteMode::replace);
        return;
    }
    forget_folder_listing();
    // A folder that can't be listed must not pass for an empty one, where the data files would
    // seem absent and be replaced without a backup.
    if (folder_listing_failed(work_folder()))
        companion_fail(2, "can't list the folder %s to see which backups exist: %s", current_folder().c_str(),
                       std::strerror(errno));
    std::vector<BackupEntry> entries = read_backups();
    // Only entries renewed below become "last" again. A run that replaces routes.bin alone thus
    // leaves a nodes.bin entry in the stamp as "older".
    for (BackupEntry& entry : entries)
        entry.last = false;
    std::vector<Planned> backups;
    for (const DataFile& file : files) {
        std::string name = data_file_name(work_folder(), file.lower_case_name);
        // Nothing is replaced where no regular file is (writing refuses anything else).
        if (!exists_in_work_folder(name) || platform.file_kind(work_path(name).c_str()) != kind_regular)
            continue;
        std::string old_bytes = read_or_fail(name, "to keep a backup of it (--no-backup replaces it without one)");
        std::string target = backup_name(file.lower_case_name, false);
        refuse_a_backup_that_is_a_data_file(target, files);
        auto known = std::find_if(entries.begin(), entries.end(),
                                  [&](const BackupEntry& entry) { return entry.data_file == file.lower_case_name; });
        // Creating, not replacing, is the default, so a file that turns up after the listing is
        // not overwritten.
        WriteMode mode = WriteMode::create_new;
        if (exists_in_work_folder(target)) {
            std::string standing = read_or_fail(target, "to see whether it is an older backup");
            // Compared with what the stamp says of the backup, not of the file that replaced it: a
            // backup edited by hand no longer matches and is kept.
            if (known == entries.end() || !same_bytes(standing, known->backup_size, known->backup_sum))
                companion_fail(1, "%s in %s is not a backup kesp-db made, or changed since; move it away, or give "
                                  "--no-backup",
                               printable(target).c_str(), current_folder().c_str());
            mode = WriteMode::replace;
        }
        // The old file's size and checksum come first, then those of the new one. This overwrites
        // the entry of the earlier backup, whose bytes are replaced in the same run.
        BackupEntry entry = {file.lower_case_name, old_bytes.size(), checksum(old_bytes), file.bytes->size(),
                             checksum(*file.bytes), true};
        if (known != entries.end())
            *known = entry;
        else
            entries.push_back(entry);
        // The lower-case name finds an existing backup; a new one is named after its data file.
        backups.push_back({std::string(file.lower_case_name) + ".bak", target, old_bytes, mode});
    }
    // The stamp is not rewritten here, so the "last" marks cleared above stay as they were on
    // disk.
    if (backups.empty()) {
        write_data_files(files, WriteMode::replace);
        return;
    }
    std::string stamp_name = data_file_name(work_folder(), "backup.stamp");
    // The stamp must be the last element: the closing loop skips it by stopping one short.
    backups.push_back({"backup.stamp", exists_in_work_folder(stamp_name) ? stamp_name : "BACKUP.STAMP",
                       stamp_text(entries), exists_in_work_folder(stamp_name) ? WriteMode::replace
                                                                              : WriteMode::create_new});
    // Backups first: until the data files are in place they can all be taken back.
    std::vector<DataFile> together;
    // `together` points into the elements of `backups`, which must not grow or change from here
    // until the files are written.
    for (const Planned& planned : backups) {
        // For the stamp this gives "backup.s", which its branch doesn't use.
        std::string data_file = planned.lower_case_name.substr(0, planned.lower_case_name.size() - 4);
        if (planned.lower_case_name == "backup.stamp")
            remove_stale_temporaries(work_path(planned.label), folder_names(work_folder()));
        else
            settle_stale_temporaries("kesp-db", work_path(planned.label), folder_names(work_folder()),
                                     {work_path(data_file_name(work_folder(), data_file.c_str()))}, current_folder());
        together.push_back({planned.lower_case_name.c_str(), planned.label.c_str(), &planned.bytes, planned.mode});
    }
    // The mode is set to replace here, whatever mode the caller's DataFile carries.
    for (const DataFile& file : files)
        together.push_back({file.lower_case_name, file.label, file.bytes, WriteMode::replace});
    write_files_together(together);
    for (std::size_t k = 0; k + 1 < backups.size(); ++k)
        print_text(Stream::err, "kesp-db: kept the old %s as %s in %s; kesp-db restore puts it back\n",
                   upper_cased(backups[k].lower_case_name.substr(0, backups[k].lower_case_name.size() - 4)).c_str(),
                   printable(backups[k].label).c_str(), current_folder().c_str());
}
