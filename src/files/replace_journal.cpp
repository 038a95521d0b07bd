#include "files/replace_journal.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

const char* const journal_name = "REPLACE.JOURNAL";

namespace {

const char* const journal_heading = "kesp-db journal 1\n";

// A journal is a few lines; anything larger is not one.
constexpr std::size_t most_journal_bytes = 64 * 1024;

std::string escaped(const std::string& path)
{
    std::string text;
    for (char c : path) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte <= '~' && byte != '%') {
            text += c;
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            text += code;
        }
    }
    return text;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unescaped(const std::string& text, std::string* path)
{
    path->clear();
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '%') {
            *path += text[k];
            continue;
        }
        if (k + 2 >= text.size())
            return false;
        int high = hex_digit(text[k + 1]);
        int low = hex_digit(text[k + 2]);
        if (high < 0 || low < 0)
            return false;
        *path += static_cast<char>(high * 16 + low);
        k += 2;
    }
    return !path->empty();
}

// `path` as the journal in `folder` names it: taken in that folder when it
// lies there, whole otherwise, so that a run in another working folder finds it.
std::string in_journal_folder(const std::string& folder, const std::string& path)
{
    std::string prefix = folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
    if (!prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    if (is_absolute_path(path) || folder.empty())
        return path;
    return path_in(platform.working_folder(), path);
}

bool holds(const std::string& path, std::uint64_t size, std::uint64_t checksum)
{
    std::string bytes;
    return read_at_most(path, static_cast<std::size_t>(size), &bytes) && bytes.size() == size &&
           bytes_checksum(bytes.data(), bytes.size()) == checksum;
}

struct Placing {
    std::string temporary;  // as the platform names them
    std::string target;
    bool in_place;          // the target holds the new bytes
    bool at_hand;           // the temporary file holds them
};

// The second name an old file keeps while later files go in place (atomic_replace.cpp).
std::string kept_name(const std::string& target, const std::string& temporary)
{
    return target + ".old-" + temporary.substr(temporary.size() - 6);
}

// Whether `bytes` are the new bytes of some file the journal put in place.
bool held_elsewhere(const std::string& bytes, const std::vector<JournalEntry>& entries)
{
    for (const JournalEntry& entry : entries)
        if (bytes.size() == entry.size && bytes_checksum(bytes.data(), bytes.size()) == entry.checksum)
            return true;
    return false;
}

// An old file left at `name` once the new one is in place: removed where a
// file of the journal holds its bytes, else kept as TARGET.old-XXXXXX.
void settle_old_file(const std::string& name, const Placing& placing, const std::vector<JournalEntry>& entries,
                     std::size_t most, JournalRecovery* recovery, std::size_t k)
{
    if (platform.file_kind(name.c_str()) != kind_regular)
        return;
    std::string bytes;
    if (read_at_most(name, most, &bytes) && held_elsewhere(bytes, entries)) {
        platform.remove(name.c_str());
        return;
    }
    // Never over a file of that name, which may be someone's own.
    std::string kept = kept_name(placing.target, placing.temporary);
    if (name != kept && platform.place_new(name.c_str(), kept.c_str()) != place_done)
        kept = name;
    recovery->kept.push_back({entries[k].target, in_journal_folder("", kept)});
}

} // namespace

bool read_at_most(const std::string& path, std::size_t most, std::string* bytes)
{
    bytes->clear();
    PlatformFile* file = platform.open_for_reading(path.c_str(), true);
    if (file == nullptr)
        return false;
    bytes->resize(most + 1);
    long got = read_fully(file, &(*bytes)[0], bytes->size());
    platform.close_read(file);
    if (got < 0)
        return false;
    bytes->resize(static_cast<std::size_t>(got));
    return true;
}

std::string journal_text(const std::vector<JournalEntry>& entries)
{
    std::string text = journal_heading;
    for (const JournalEntry& entry : entries) {
        char numbers[80];
        std::snprintf(numbers, sizeof numbers, "%" PRIu64 " %016" PRIx64 " %s ", entry.size, entry.checksum,
                      entry.mode == WriteMode::create_new ? "create" : "replace");
        text += numbers + escaped(entry.temporary) + " " + escaped(entry.target) + "\n";
    }
    return text;
}

bool read_journal_text(const std::string& text, std::vector<JournalEntry>* entries)
{
    entries->clear();
    std::size_t heading = std::strlen(journal_heading);
    if (text.compare(0, heading, journal_heading) != 0)
        return false;
    for (std::size_t at = heading; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        JournalEntry entry = {};
        char mode[8];
        char temporary[4096];
        char target[4096];
        int used = 0;
        if (line.size() >= sizeof temporary ||
            std::sscanf(line.c_str(), "%" SCNu64 " %16" SCNx64 " %7s %4095s %4095s%n", &entry.size, &entry.checksum,
                        mode, temporary, target, &used) != 5 ||
            static_cast<std::size_t>(used) != line.size())
            return false;
        if (std::strcmp(mode, "create") == 0)
            entry.mode = WriteMode::create_new;
        else if (std::strcmp(mode, "replace") == 0)
            entry.mode = WriteMode::replace;
        else
            return false;
        if (!unescaped(temporary, &entry.temporary) || !unescaped(target, &entry.target))
            return false;
        entries->push_back(entry);
    }
    return !entries->empty();
}

WriteResult put_in_place_journaled(std::vector<PreparedFile>& files, const std::string& folder)
{
    std::vector<JournalEntry> entries;
    for (const PreparedFile& file : files)
        entries.push_back({file.size, file.checksum, file.mode, in_journal_folder(folder, file.temporary),
                           in_journal_folder(folder, file.target)});
    std::string text = journal_text(entries);
    std::string journal = path_in(folder, journal_name);
    std::vector<PreparedFile> journal_file(1);
    WriteResult written =
        prepare_file(journal, {{text.data(), text.size()}}, WriteMode::replace, &journal_file[0]);
    // The journal in place and synced before the first rename, with interrupts held from here to the last.
    bool placed = false;
    if (written == WriteResult::written) {
        begin_replace();
        placed = platform.replace(journal_file[0].temporary.c_str(), journal_file[0].target.c_str());
        if (placed) {
            platform.let_go(journal_file[0].temporary.c_str());
            journal_file[0].temporary.clear();
        }
    }
    if (!placed || !platform.sync_folder(journal_file[0].target.c_str())) {
        int error = errno;
        if (placed)
            platform.remove(journal_file[0].target.c_str());
        discard_prepared(journal_file);
        discard_prepared(files);
        errno = error;
        return written == WriteResult::written ? WriteResult::failed : written;
    }
    WriteResult result = put_in_place(files);
    int error = errno;
    // Every file is new, or every old file was put back: the journal has nothing left to say.
    platform.remove(journal_file[0].target.c_str());
    platform.sync_folder(journal_file[0].target.c_str());
    errno = error;
    return result;
}

JournalRecovery finish_journal(const std::string& folder)
{
    JournalRecovery recovery;
    std::string journal = path_in(folder, journal_name);
    int kind = platform.file_kind(journal.c_str());
    if (kind == kind_missing)
        return recovery;
    std::string text;
    std::vector<JournalEntry> entries;
    if (kind != kind_regular || !read_at_most(journal, most_journal_bytes, &text) ||
        text.size() > most_journal_bytes || !read_journal_text(text, &entries)) {
        recovery.result = JournalRecovery::not_a_journal;
        recovery.error = errno;
        return recovery;
    }
    std::vector<Placing> placings;
    std::size_t most = 0;
    bool any_gone = false;
    for (const JournalEntry& entry : entries) {
        recovery.targets.push_back(entry.target);
        Placing placing = {path_in(folder, entry.temporary), path_in(folder, entry.target), false, false};
        placing.in_place = holds(placing.target, entry.size, entry.checksum);
        placing.at_hand = !placing.in_place && holds(placing.temporary, entry.size, entry.checksum);
        any_gone = any_gone || (!placing.in_place && !placing.at_hand);
        if (entry.size > most)
            most = static_cast<std::size_t>(entry.size);
        placings.push_back(placing);
    }
    if (any_gone) {
        for (std::size_t k = 0; k < placings.size() && recovery.missing.empty(); ++k)
            if (!placings[k].in_place && !placings[k].at_hand)
                recovery.missing = entries[k].target;
        // A new file in place beside one that is nowhere: a failed run could
        // not put that one back, and said so; finishing cannot mend it.
        for (const Placing& placing : placings)
            if (placing.in_place) {
                recovery.result = JournalRecovery::cannot_finish;
                return recovery;
            }
        // Temporary files go only after a failed run has put the old files
        // back: the new ones left are of a replacement that did not happen.
        for (const Placing& placing : placings)
            if (placing.at_hand)
                platform.remove(placing.temporary.c_str());
        platform.remove(journal.c_str());
        platform.sync_folder(journal.c_str());
        recovery.result = JournalRecovery::taken_back;
        return recovery;
    }
    for (std::size_t k = 0; k < placings.size(); ++k) {
        Placing& placing = placings[k];
        if (!placing.at_hand)
            continue;
        // What stands there now is no file the run would have replaced.
        if (platform.file_kind(placing.target.c_str()) == kind_other) {
            recovery.result = JournalRecovery::cannot_finish;
            recovery.not_regular = entries[k].target;
            return recovery;
        }
        bool placed = entries[k].mode == WriteMode::create_new &&
                              platform.file_kind(placing.target.c_str()) == kind_missing
                          ? platform.place_new(placing.temporary.c_str(), placing.target.c_str()) == place_done
                          : platform.replace(placing.temporary.c_str(), placing.target.c_str());
        if (!placed) {
            recovery.result = JournalRecovery::cannot_finish;
            recovery.error = errno;
            return recovery;
        }
        placing.in_place = true;
        placing.at_hand = false;
        platform.sync_folder(placing.target.c_str());
    }
    // Each new file is in place; what the renames left under other names are old files.
    for (std::size_t k = 0; k < placings.size(); ++k) {
        settle_old_file(placings[k].temporary, placings[k], entries, most, &recovery, k);
        settle_old_file(kept_name(placings[k].target, placings[k].temporary), placings[k], entries, most, &recovery,
                        k);
    }
    if (!platform.remove(journal.c_str())) {
        recovery.result = JournalRecovery::cannot_finish;
        recovery.error = errno;
        return recovery;
    }
    platform.sync_folder(journal.c_str());
    recovery.result = JournalRecovery::finished;
    return recovery;
}
