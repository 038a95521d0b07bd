/*
 * Builds a Platform table whose file functions keep writes, renames and removals in memory and
 * fall back to a base table for the files still on disk. A lookup goes first to `written`, then to
 * `removed`, and only then to the disk, so a run sees its own changes as if they had been made.
 * That state is shared by all the functions here and outlives a single run, which lets several
 * runs build on each other. Call clear_filing_overlay before the first run of a filing, and
 * overlay_written before clearing again.
 */
#include "companion/store/filing_overlay.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "companion/companion.h"
#include "platform/platform.h"
#include "text/text_case.h"

namespace {

// A file of the overlay being read or written; the base's own are passed on.
struct OverlayFile {
    std::string name;
    // For a reader this is a copy taken at opening, so a later write to the same path does not
    // change what it reads. For a writer it stays empty, as write() appends to `written` directly.
    std::string bytes;
    std::size_t position;
    bool writing;
};

// The functions below get no overlay passed to them, so the base is kept here; a second
// filing_overlay call replaces it for tables handed out earlier too.
Platform base_table;
std::map<std::string, std::string> written;  // by kesp's path
// Paths the run took away while the disk may still hold them. An entry stays when the path is
// written again, and `written` then wins.
std::set<std::string> removed;
// The open handles that are OverlayFile objects; a handle not in this set belongs to the base.
std::set<const void*> overlay_files;
int temporaries = 0;

std::string real_path(const char* path)
{
    return work_path(path);
}

bool in_overlay(const std::string& path)
{
    return written.count(path) != 0;
}

bool hidden(const std::string& path)
{
    return removed.count(path) != 0 && !in_overlay(path);
}

PlatformFile* as_platform(OverlayFile* file)
{
    overlay_files.insert(file);
    return reinterpret_cast<PlatformFile*>(file);
}

OverlayFile* as_overlay(PlatformFile* file)
{
    // The set is asked before the cast, since a base handle points to something else entirely.
    return overlay_files.count(file) != 0 ? reinterpret_cast<OverlayFile*>(file) : nullptr;
}

void forget(PlatformFile* file)
{
    // The address must leave the set before it is freed: a later base handle could get the same
    // address and would then be taken for an overlay file.
    overlay_files.erase(file);
    delete reinterpret_cast<OverlayFile*>(file);
}

PlatformFile* open_for_reading(const char* path, bool regular_only)
{
    // `regular_only` needs no check for a file in memory, which file_kind reports as regular.
    auto found = written.find(path);
    if (found != written.end())
        return as_platform(new OverlayFile{path, found->second, 0, false});
    if (hidden(path))
        return nullptr;
    return base_table.open_for_reading(real_path(path).c_str(), regular_only);
}

long read(PlatformFile* file, void* buffer, std::size_t size)
{
    OverlayFile* own = as_overlay(file);
    if (own == nullptr)
        return base_table.read(file, buffer, size);
    // With 10 bytes held, position 8 and size 4, this gives 2, and the next call gives 0 for the
    // end of the file.
    std::size_t count = std::min(size, own->bytes.size() - own->position);
    std::memcpy(buffer, own->bytes.data() + own->position, count);
    own->position += count;
    return static_cast<long>(count);
}

void close_read(PlatformFile* file)
{
    if (as_overlay(file) != nullptr)
        forget(file);
    else
        base_table.close_read(file);
}

PlatformFile* create_temporary(const char* target, std::string* temporary_path)
{
    *temporary_path = std::string(target) + ".new-" + std::to_string(100000 + ++temporaries);
    // The temporary exists from here on, even if nothing is ever written to it. The first one for
    // ROUTES.BIN is ROUTES.BIN.new-100001.
    written[*temporary_path] = "";
    return as_platform(new OverlayFile{*temporary_path, "", 0, true});
}

long write(PlatformFile* file, const void* buffer, std::size_t size)
{
    OverlayFile* own = as_overlay(file);
    written[own->name].append(static_cast<const char*>(buffer), size);
    return static_cast<long>(size);
}

bool close_written(PlatformFile* file)
{
    forget(file);
    return true;
}

bool exists(const char* path)
{
    return in_overlay(path) || (!hidden(path) && base_table.file_kind(real_path(path).c_str()) != kind_missing);
}

void move(const char* from, const char* to)
{
    written[to] = written[from];
    written.erase(from);
    // Hides a disk file of the old name too; without this it would show through once the entry in
    // `written` is gone.
    removed.insert(from);
}

bool replace(const char* from, const char* to)
{
    move(from, to);
    return true;
}

int place_new(const char* from, const char* to)
{
    // Unlike replace, this refuses a name taken in memory or on disk, unless the run removed the
    // disk file first.
    if (exists(to))
        return place_exists;
    move(from, to);
    return place_done;
}

bool add_name(const char* existing, const char* name)
{
    if (exists(name) || !in_overlay(existing))
        return false;
    // Stands in for a second link with a copy, so later writes to one name do not reach the other.
    // A source found only on disk is refused above.
    written[name] = written[existing];
    return true;
}

int file_kind(const char* path)
{
    if (in_overlay(path))
        return kind_regular;
    if (hidden(path))
        return kind_missing;
    return base_table.file_kind(real_path(path).c_str());
}

bool remove(const char* path)
{
    // Only the record changes, never the disk, and a path that did not exist also gives true.
    written.erase(path);
    removed.insert(path);
    return true;
}

bool list_directory(const char* folder, std::vector<std::string>* names)
{
    if (!base_table.list_directory(real_path(folder).c_str(), names))
        return false;
    std::string listed = folder;
    names->erase(std::remove_if(names->begin(), names->end(),
                                [&](const std::string& name) { return hidden(path_in(listed == "." ? "" : listed, name)); }),
                 names->end());
    // Adds the files that exist only in memory; the search by name keeps one that is also on disk
    // from being listed twice.
    for (const auto& file : written)
        if (folder_of(file.first) == folder_of(listed + "/x") &&
            std::find(names->begin(), names->end(), base_name_of(file.first)) == names->end())
            names->push_back(base_name_of(file.first));
    return true;
}

bool file_stamp(const char* path, std::uint64_t* size, std::int64_t* changed)
{
    auto found = written.find(path);
    if (found != written.end()) {
        *size = found->second.size();
        *changed = 0;
        return true;
    }
    return !hidden(path) && base_table.file_stamp(real_path(path).c_str(), size, changed);
}

} // namespace

Platform filing_overlay(const Platform& base)
{
    base_table = base;
    // Starts from a copy, so that whatever is not replaced below still goes to the base.
    Platform table = base;
    table.open_for_reading = open_for_reading;
    table.read = read;
    table.close_read = close_read;
    table.create_temporary = create_temporary;
    table.let_go = [](const char*) {};
    table.write = write;
    table.copy_owner = [](PlatformFile*, const char*) {};
    table.copy_permissions = [](PlatformFile*, const char*) { return true; };
    table.sync = [](PlatformFile*) { return true; };
    table.close_written = close_written;
    table.replace = replace;
    table.place_new = place_new;
    table.exchange = [](const char*, const char*) { return exchange_unsupported; };
    table.add_name = add_name;
    table.file_kind = file_kind;
    table.sync_folder = [](const char*) { return true; };
    table.remove = remove;
    table.remove_if_stale = remove;
    table.list_directory = list_directory;
    // kesp's names stay its own: a link is followed when kesp-db writes the result.
    table.resolve_links = [](const char* path) { return std::string(path); };
    table.write_target = [](const char* path) { return std::string(path); };
    table.folder_problem = [](const char* path) { return base_table.folder_problem(work_path(path).c_str()); };
    table.make_folder = [](const char*) { return true; };
    table.file_stamp = file_stamp;
    // kesp-db holds the writers' lock itself, or (a dry run) writes nothing to keep apart.
    table.lock_for_writing = [](const char*, bool) { return lock_taken; };
    table.unlock = [] {};
    // An exit inside the run must not end kesp-db, which still has to compare and write the
    // result.
    table.exit_process = throw_run_ended;
    return table;
}

void clear_filing_overlay()
{
    written.clear();
    removed.clear();
    temporaries = 0;
}

bool overlay_written(const char* lower_case_name, std::string* bytes)
{
    // The whole base name is compared, so a leftover ROUTES.BIN.new-100001 does not match
    // "routes.bin". A file written empty still counts as written.
    for (const auto& file : written)
        if (upper_cased(base_name_of(file.first)) == upper_cased(lower_case_name)) {
            *bytes = file.second;
            return true;
        }
    return false;
}
