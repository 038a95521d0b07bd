#pragma once
// Several files put in place as one step, also across a crash. Renames are
// atomic one at a time only, so before the first of them a journal beside
// the files, REPLACE.JOURNAL, records which temporary file becomes which
// name and what the new bytes are; it is synced before any rename and
// removed after the last. A run killed between two renames leaves it, and
// whoever opens the folder next finishes the replacement (rolls it forward)
// before reading anything, so that no reader ever sees a mixed set.
//
// The journal is text: its first line, then a line a file, in the order
// they go in place:
//   kesp-db journal 1
//   SIZE CHECKSUM create|replace TEMPORARY TARGET
// SIZE in bytes and CHECKSUM (bytes_checksum) in 16 hexadecimal digits are
// of the new bytes; the paths are taken in the journal's folder (unless
// absolute), with every byte outside '!' to '~', and '%', written %XX.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/atomic_replace.h"

extern const char* const journal_name;  // "REPLACE.JOURNAL"

struct JournalEntry {
    std::uint64_t size;
    std::uint64_t checksum;
    WriteMode mode;
    std::string temporary;  // as written in the journal: in its folder
    std::string target;
};

std::string journal_text(const std::vector<JournalEntry>& entries);
// false when `text` is not a journal this code wrote.
bool read_journal_text(const std::string& text, std::vector<JournalEntry>* entries);

// put_in_place() with a journal in `folder` ("" the working folder) from
// before the first rename until after the last. A failure to write the
// journal leaves every file as it was, as a failed put_in_place() does.
WriteResult put_in_place_journaled(std::vector<PreparedFile>& files, const std::string& folder);

// The bytes of the regular file `path`, at most `most` + 1 of them (one more
// tells that it is larger); false when it cannot be opened or read.
bool read_at_most(const std::string& path, std::size_t most, std::string* bytes);

// What finishing a journal found and did.
struct JournalRecovery {
    enum Result {
        no_journal,
        finished,       // every new file is in place now
        taken_back,     // the run had put the old files back itself: nothing to finish
        cannot_finish,  // a new file is nowhere, or putting one in place failed (errno in `error`)
        not_a_journal,  // the file is not one this code wrote, or cannot be read
    } result = no_journal;
    std::vector<std::string> targets;  // every file the journal names, as given in it
    // Old files that no other file holds, each kept under a name of its own: the target and that name.
    std::vector<std::pair<std::string, std::string>> kept;
    std::string missing;  // cannot_finish: the target whose new bytes are gone, or "" when a call failed
    std::string not_regular;  // cannot_finish: a target that is now a folder, FIFO or device
    int error = 0;
};

// Finishes the replacement that a journal in `folder` records: each new file
// put in place where it is not yet, then each old file removed where another
// file holds its bytes and otherwise kept as TARGET.old-XXXXXX, then the
// journal removed. REQUIRES: the caller holds the lock that keeps writers of
// the folder apart.
JournalRecovery finish_journal(const std::string& folder);
