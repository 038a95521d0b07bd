/*
 * Deals with what an interrupted run left in a folder. For a journal,
 * finish_interrupted_replacement() takes the writers' lock unless the caller has it, lets
 * finish_journal() do the work and turns its result into a message, a return value or end_run(2).
 * settle_stale_temporaries() handles leftover temporary files apart from that: one whose bytes
 * another given file holds may go, one that may be the last copy is renamed and reported.
 */
#include "database/interrupted_replacement.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "database/data_file_names.h"
#include "diagnostics/run_scope.h"
#include "platform/platform.h"
#include "output/process_output.h"
#include "files/replace_journal.h"

namespace {

// "A", "A and B", "A, B and C": the files' names, without their folders.
std::string listed(const std::vector<std::string>& paths)
{
    std::string text;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        if (k > 0)
            text += k + 1 == paths.size() ? " and " : ", ";
        text += base_name_of(paths[k]);
    }
    return text;
}

bool has_journal(const std::string& folder)
{
    const std::vector<std::string>& names = folder_names(folder);
    // A failed listing comes back empty and would hide a journal, so the file itself is then asked
    // about; whatever is not kind_missing counts as one.
    return std::binary_search(names.begin(), names.end(), std::string(journal_name)) ||
           (folder_listing_failed(folder) && platform.file_kind(path_in(folder, journal_name).c_str()) != kind_missing);
}

} // namespace

bool finish_interrupted_replacement(const char* program, const std::string& folder, const std::string& folder_text,
                                    bool locked)
{
    if (!has_journal(folder))
        return false;
    // The lock writers take, on the file ROUTES.BIN finally names.
    std::string routes = platform.resolve_links(find_data_file(folder, "routes.bin").c_str());
    // With `locked` the caller already holds the lock, so it is neither taken here nor released
    // below.
    if (!locked && platform.lock_for_writing(routes.c_str(), true) != lock_taken) {
        print_text(Stream::err, "%s: can't lock the folder to finish the replacement an interrupted run began\n",
                   program);
        end_run(2);
    }
    std::string in_folder = folder_text.empty() ? "" : " in " + folder_text;
    JournalRecovery recovery = finish_journal(folder);
    // The kept listing was taken before finish_journal() ran, so later lookups would see the
    // folder as it was.
    forget_folder_listing();
    if (!locked)
        platform.unlock();
    std::string files = listed(recovery.targets);
    switch (recovery.result) {
    // The journal was seen before the lock was held, so another run may have dealt with it in
    // between.
    case JournalRecovery::no_journal:
        return false;
    case JournalRecovery::finished:
        print_text(Stream::err, "%s: finished replacing %s%s, which an interrupted run had begun\n", program,
                   files.c_str(), in_folder.c_str());
        for (const auto& kept : recovery.kept)
            print_text(Stream::err, "%s: kept the old %s as %s%s: no other file holds it\n", program,
                       base_name_of(kept.first).c_str(), base_name_of(kept.second).c_str(), in_folder.c_str());
        return true;
    case JournalRecovery::taken_back:
        print_text(Stream::err, "%s: an interrupted run had put back the old %s%s; nothing was changed\n", program,
                   files.c_str(), in_folder.c_str());
        return true;
    case JournalRecovery::cannot_finish:
        // A missing or irregular file is named in preference to the error number, which is printed
        // only when neither is set.
        if (!recovery.missing.empty())
            print_text(Stream::err,
                       "%s: can't finish replacing %s%s, which an interrupted run began: the new %s is gone; "
                       "see kesp-db check, and remove %s once the files are as they should be\n",
                       program, files.c_str(), in_folder.c_str(), base_name_of(recovery.missing).c_str(),
                       journal_name);
        else if (!recovery.not_regular.empty())
            print_text(Stream::err,
                       "%s: can't finish replacing %s%s, which an interrupted run began: %s is not a regular file; "
                       "see kesp-db check\n",
                       program, files.c_str(), in_folder.c_str(), base_name_of(recovery.not_regular).c_str());
        else
            print_text(Stream::err,
                       "%s: can't finish replacing %s%s, which an interrupted run began: %s; see kesp-db check\n",
                       program, files.c_str(), in_folder.c_str(), std::strerror(recovery.error));
        end_run(2);
    case JournalRecovery::not_a_journal:
        print_text(Stream::err, "%s: %s%s is not a journal kesp-db wrote; move it away\n", program, journal_name,
                   in_folder.c_str());
        end_run(2);
    }
    return false;
}

namespace {

bool same_bytes_as(const std::string& bytes, const std::string& path)
{
    std::string other;
    return read_at_most(path, bytes.size(), &other) && other == bytes;
}

// The bytes of `path`, which is not larger than any data file; false when it cannot be read or is.
bool read_leftover(const std::string& path, std::string* bytes)
{
    // 16,777,216 bytes. A larger leftover counts as unread, so it is never taken for a known copy
    // and is kept, not removed.
    constexpr std::size_t most = 16u << 20;
    return read_at_most(path, most, bytes) && bytes->size() <= most;
}

} // namespace

void settle_stale_temporaries(const char* program, const std::string& target, const std::vector<std::string>& names,
                              const std::vector<std::string>& alike, const std::string& folder_text)
{
    std::string folder = folder_of(target);
    std::string base = base_name_of(target);
    // A target without a folder keeps its temporaries' names bare too; for "data/routes.bin" they
    // get "data/" in front.
    bool bare = target.find_first_of("/\\") == std::string::npos;
    std::string in_folder = folder_text.empty() ? "" : " in " + folder_text;
    for (const std::string& name : names) {
        if (!is_temporary_name(base, name))
            continue;
        std::string path = bare ? name : folder + "/" + name;
        std::string bytes;
        // A file that cannot be read, on either side, proves nothing, so the leftover then stays
        // unknown unless a file in `alike` matches it.
        bool known = read_leftover(path, &bytes) && same_bytes_as(bytes, target);
        for (const std::string& other : alike)
            known = known || same_bytes_as(bytes, other);
        if (known) {
            platform.remove_if_stale(path.c_str());
            continue;
        }
        // The last six characters carry over: a name ending in "a1b2c3" beside "routes.bin"
        // becomes "routes.bin.interrupted-a1b2c3". substr() throws on a shorter name, so
        // is_temporary_name() must accept none.
        std::string kept = target + ".interrupted-" + name.substr(name.size() - 6);
        // The check comes first so that a file kept earlier under this name is not replaced. If
        // the name is taken or the rename fails, the temporary stays where it is, without a
        // message.
        if (platform.file_kind(kept.c_str()) != kind_missing || !platform.replace(path.c_str(), kept.c_str()))
            continue;
        print_text(Stream::err, "%s: kept %s, which an interrupted run left, as %s%s: it may hold data no other file has\n",
                   program, name.c_str(), base_name_of(kept).c_str(), in_folder.c_str());
    }
}
