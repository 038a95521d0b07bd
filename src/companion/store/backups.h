#pragma once
// The backups kesp-db keeps of the data files it replaces (new --force,
// sample --force, compact, restore): NAME.bak beside each, one generation,
// and BACKUP.STAMP, which says of each backup its size and checksum, the size
// and checksum of the file that replaced it, and whether the last run that
// kept backups made it. A file named like a backup is replaced only when the
// stamp knows it, unchanged: then it is an older backup of kesp-db's.
//
// BACKUP.STAMP is text, one line a backup after its first line:
//   kesp-db backups 1
//   routes.bin SIZE CHECKSUM SIZE CHECKSUM last|older
// the data file's name in lower case, the backup's size in bytes and its
// 64-bit FNV-1a checksum in 16 hexadecimal digits, the same of the file put
// in its place, and whether the last run that kept backups made it.

#include <cstdint>
#include <string>
#include <vector>

#include "companion/companion.h"

struct BackupEntry {
    std::string data_file;  // "routes.bin" or "nodes.bin"
    std::uint64_t backup_size;
    std::uint64_t backup_sum;
    std::uint64_t current_size;  // of the file put in the backup's place
    std::uint64_t current_sum;
    bool last;
};

// The 64-bit FNV-1a checksum of `bytes`.
std::uint64_t checksum(const std::string& bytes);

// Whether `bytes` are the ones an entry's size and checksum describe.
bool same_bytes(const std::string& bytes, std::uint64_t size, std::uint64_t sum);

// The text of BACKUP.STAMP, and its entries back from it: false when the
// text is not such a stamp.
std::string stamp_text(const std::vector<BackupEntry>& entries);
bool read_stamp_text(const std::string& text, std::vector<BackupEntry>* entries);

// The backups of the work folder as its stamp tells them; a stamp that
// cannot be read, or is not kesp-db's, ends the run with status 1 or 2.
std::vector<BackupEntry> read_backups();

// The name of the backup of `lower_case_name` in the work folder: an existing
// one by kesp's name rules, else the data file's own name and ".bak"; "" when
// none exists and `existing_only`.
std::string backup_name(const char* lower_case_name, bool existing_only);

// write_data_files(), replacing: with `keep_backups`, each data file that
// exists is first kept as its backup, the backups, the stamp and the data
// files put in place all or nothing, and each backup is said on the error
// stream. Refused with status 1, nothing written, when a file stands where a
// backup goes that is not an older backup.
void replace_keeping_backups(const std::vector<DataFile>& files, bool keep_backups);
