/*
 * Writes files so that a target gets its new content by one rename or placement, not piece by
 * piece. prepare_file() fills and syncs a temporary for each target, then put_in_place() moves the
 * whole set, or discard_prepared() drops it. One of these two must follow preparation, since they
 * end the hold on interrupts and the guard on the temporaries.
 */
#include "platform/atomic_replace.h"

#include "platform/platform.h"
#include "platform/process_output.h"

namespace {

// Interrupts stay held or guarded (for the other files prepared with this
// one) until the caller discards them all.
WriteResult fail(PlatformFile* file, const std::string& temporary_path)
{
    // Closed before the removal, as Windows may refuse to remove an open file.
    if (file != nullptr)
        platform.close_written(file);
    if (!temporary_path.empty())
        platform.remove(temporary_path.c_str());
    return WriteResult::failed;
}

WriteResult check_target(const std::string& target, WriteMode mode)
{
    int kind = platform.file_kind(target.c_str());
    if (mode == WriteMode::create_new && (kind == kind_regular || kind == kind_other))
        return WriteResult::exists;
    // Renaming over a device or FIFO would put a regular file in its place.
    if (kind == kind_other)
        return WriteResult::not_regular;
    // Here this only means that nothing stands in the way; no byte has been written yet.
    return WriteResult::written;
}

} // namespace

WriteResult prepare_file(const std::string& path, const std::vector<FilePart>& parts, WriteMode mode,
                         PreparedFile* prepared)
{
    // With links resolved, the rename replaces the file a link points to and not the link itself.
    prepared->target = platform.resolve_links(path.c_str());
    prepared->temporary.clear();
    prepared->mode = mode;
    const std::string& target = prepared->target;
    WriteResult checked = check_target(target, mode);
    if (checked != WriteResult::written)
        return checked;
    flush_output();
    std::string temporary_path;
    // Until the handler knows the file's name, an interrupt would leave it behind.
    hold_interrupts();
    PlatformFile* file = platform.create_temporary(target.c_str(), &temporary_path);
    if (file == nullptr)
        return fail(nullptr, temporary_path);
    guard_temporary(temporary_path.c_str());
    for (const FilePart& part : parts)
        if (platform.write(file, part.bytes, part.size) != static_cast<long>(part.size))
            return fail(file, temporary_path);
    // Owner before mode: a change of owner clears the set-id bits.
    platform.copy_owner(file, target.c_str());
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (!platform.copy_permissions(file, target.c_str()) || !platform.sync(file))
        return fail(file, temporary_path);
    // A failed close may be a late write error. The file is not closed a second time, hence
    // nullptr.
    if (!platform.close_written(file))
        return fail(nullptr, temporary_path);
    // Set only on success: after a failure the field stays empty, so discard_prepared() does not
    // remove the temporary again.
    prepared->temporary = temporary_path;
    return WriteResult::written;
}

void discard_prepared(std::vector<PreparedFile>& files)
{
    for (PreparedFile& file : files)
        if (!file.temporary.empty()) {
            platform.remove(file.temporary.c_str());
            file.temporary.clear();
        }
    // Needed even when no temporary is left, because a failed prepare_file() can return with
    // interrupts still held.
    release_temporary();
}

WriteResult put_in_place(std::vector<PreparedFile>& files)
{
    begin_replace();
    for (std::size_t k = 0; k < files.size(); ++k) {
        PreparedFile& file = files[k];
        int placed = file.mode == WriteMode::replace
                         ? (platform.replace(file.temporary.c_str(), file.target.c_str()) ? place_done : place_failed)
                         : platform.place_new(file.temporary.c_str(), file.target.c_str());
        // If the third of three files fails, the first two are already in place: those made with
        // create_new are removed, while replaced ones keep their new content.
        if (placed != place_done) {
            // Files this call created go again: nothing was there before them.
            for (std::size_t earlier = 0; earlier < k; ++earlier)
                if (files[earlier].mode == WriteMode::create_new)
                    platform.remove(files[earlier].target.c_str());
            discard_prepared(files);
            return placed == place_exists ? WriteResult::exists : WriteResult::failed;
        }
        // The temporary has become the target, so a later failure must not try to discard it.
        file.temporary.clear();
    }
    release_temporary();
    // The new files are in place; the folder sync only makes them survive a crash.
    for (const PreparedFile& file : files)
        platform.sync_folder(file.target.c_str());
    return WriteResult::written;
}

WriteResult write_file_atomically(const std::string& path, const std::vector<FilePart>& parts, WriteMode mode)
{
    std::vector<PreparedFile> files(1);
    WriteResult prepared = prepare_file(path, parts, mode, &files[0]);
    if (prepared != WriteResult::written) {
        // Also ends the hold on interrupts that the failed preparation may have left.
        discard_prepared(files);
        return prepared;
    }
    return put_in_place(files);
}

bool replace_file_atomically(const std::string& path, const std::vector<FilePart>& parts)
{
    return write_file_atomically(path, parts, WriteMode::replace) == WriteResult::written;
}

void remove_stale_temporaries(const std::string& target, const std::vector<std::string>& names)
{
    std::string folder = folder_of(target);
    std::string base = base_name_of(target);
    // A target without a folder part has its temporaries removed by bare name, with no folder put
    // in front.
    bool bare = target.find_first_of("/\\") == std::string::npos;
    for (const std::string& name : names)
        if (is_temporary_name(base, name))
            platform.remove((bare ? name : folder + "/" + name).c_str());
}

WriteResult write_output_file(const std::string& path, const std::vector<FilePart>& parts)
{
    std::string target = platform.resolve_links(path.c_str());
    std::vector<std::string> names;
    // Clearing leftovers is optional: when the folder cannot be listed, the file is still written.
    if (platform.list_directory(folder_of(target).c_str(), &names))
        remove_stale_temporaries(target, names);
    return write_file_atomically(path, parts, WriteMode::replace);
}
