// kesp-db restore: the data files put back as the last backup kept them.
#include <algorithm>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/store/store_commands.h"
#include "companion/safe_text.h"
#include "companion/store/backups.h"
#include "database/data_file_names.h"
#include "database/route_store.h"
#include "output/process_output.h"
#include "text/text_case.h"

namespace {

enum Option { force_option };

} // namespace

// Works in two stages: every backup is read and checked in memory first, and only then are the
// files replaced in a single call. A failed check on the second file therefore leaves the first
// one untouched.
int restore_command(const Words& words)
{
    CommandLine line = command_line(restore_entry, words);
    if (!line.operands.empty())
        usage_error("restore", "unexpected argument " + line.operands[0]);
    bool force = given(line, force_option) >= 0;
    lock_routes("kesp-db", work_folder());
    // Done once the lock is held, so that the name lookups below do not rest on a folder listing
    // taken before it.
    forget_folder_listing();
    std::vector<BackupEntry> entries = read_backups();
    // NODES.BIN first, as sample writes them.
    std::sort(entries.begin(), entries.end(),
              [](const BackupEntry& a, const BackupEntry& b) { return a.data_file < b.data_file; });
    std::vector<std::string> labels;
    std::vector<std::string> contents;
    // These point into entries, so they may be collected only after the sort, which moves the
    // elements. Their order carries over to labels and contents, and position k means the same
    // file in all three.
    std::vector<const BackupEntry*> restoring;
    for (const BackupEntry& entry : entries)
        if (entry.last)
            restoring.push_back(&entry);
    // Entries may exist without one marked last; that counts as having nothing to restore.
    if (restoring.empty())
        companion_fail(1, "no backup to restore in %s (new --force, sample --force and compact keep one)",
                       current_folder().c_str());
    labels.reserve(restoring.size());
    contents.reserve(restoring.size());
    for (const BackupEntry* entry : restoring) {
        std::string label = upper_cased(entry->data_file);
        std::string backup = backup_name(entry->data_file.c_str(), true);
        std::string bytes;
        if (backup.empty() || read_whole_file(work_path(backup), &bytes, true) != ReadResult::read)
            companion_fail(1, "the backup of %s in %s is gone or cannot be read; nothing was restored", label.c_str(),
                           current_folder().c_str());
        // The backup must still have the size and checksum recorded for it. --force does not lift
        // this check: it only allows overwriting a changed data file, not restoring from a changed
        // backup.
        if (!same_bytes(bytes, entry->backup_size, entry->backup_sum))
            companion_fail(1, "%s in %s changed since kesp-db made it; nothing was restored", printable(backup).c_str(),
                           current_folder().c_str());
        std::string name = existing_data_file(entry->data_file.c_str());
        std::string current;
        // A data file that is missing or cannot be read counts as changed, just like one whose
        // size or checksum differs. Putting a backup in place of a deleted ROUTES.BIN therefore
        // takes --force.
        bool unchanged = !name.empty() && read_whole_file(work_path(name), &current, true) == ReadResult::read &&
                         same_bytes(current, entry->current_size, entry->current_sum);
        // This still runs inside the checking loop, so a refusal here comes before anything has
        // been written.
        if (!unchanged && !force)
            companion_fail(1, "%s in %s changed since the backup was made; --force puts the backup back all the same, "
                              "keeping the file it replaces as the backup",
                           label.c_str(), current_folder().c_str());
        labels.push_back(label);
        contents.push_back(bytes);
    }
    // DataFile holds bare pointers to the names, labels and contents. They are taken only now that
    // those vectors have their final size, and the vectors must outlive the replacing call.
    std::vector<DataFile> files;
    for (std::size_t k = 0; k < restoring.size(); ++k)
        files.push_back({restoring[k]->data_file.c_str(), labels[k].c_str(), &contents[k]});
    // The files it replaces become the backups, so that a second restore undoes the first.
    replace_keeping_backups(files, true);
    // Reported only after the replacing call has returned, so no file is announced as restored
    // before that.
    for (const std::string& label : labels)
        print_text(Stream::err, "kesp-db: restored %s in %s from its backup\n", label.c_str(),
                   current_folder().c_str());
    return 0;
}

// The option row carries force_option, the id that restore_command() asks given() for, and takes
// no value.
const Command restore_entry = {
    "restore",
    "put back the data files that the last backup kept",
    "usage: kesp-db restore [--force]\n"
    "\n"
    "Puts back the ROUTES.BIN.bak (and NODES.BIN.bak) that the last new --force,\n"
    "sample --force, compact or restore kept, and keeps the files it replaces as\n"
    "the backups, so that a second restore undoes the first. Refused when there\n"
    "is no backup, when a backup changed, or when a data file changed since the\n"
    "backup was made (BACKUP.STAMP holds the size and checksum of each).\n"
    "\n"
    "  --force          put the backup back over a data file that changed\n",
    restore_command,
    ValueKind::none,
    false,
    {{force_option, "force", 0, false}},
    nullptr,
    DataFiles::replaced,
};
