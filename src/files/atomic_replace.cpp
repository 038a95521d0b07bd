#include "files/atomic_replace.h"

#include <cerrno>

#include "platform/platform.h"
#include "output/process_output.h"

namespace {

// Interrupts stay held or guarded (for the other files prepared with this
// one) until the caller discards them all. errno stays the failure's.
WriteResult fail(PlatformFile* file, const std::string& temporary_path)
{
    int error = errno;
    if (file != nullptr)
        platform.close_written(file);
    if (!temporary_path.empty()) {
        platform.remove(temporary_path.c_str());
        platform.let_go(temporary_path.c_str());
    }
    errno = error;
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
    return WriteResult::written;
}

// The second name of an old file kept while later files go in place: the
// temporary file's own letters, so that it is as unique as that one.
std::string kept_name(const PreparedFile& file)
{
    return file.target + ".old-" + file.temporary.substr(file.temporary.size() - 6);
}

// Puts one file in place; `keep_old` when a later one may still fail, so
// that the old file must stay at hand to be put back.
int place_one(PreparedFile& file, bool keep_old)
{
    const char* temporary = file.temporary.c_str();
    const char* target = file.target.c_str();
    if (file.mode == WriteMode::create_new) {
        int placed = platform.place_new(temporary, target);
        if (placed != place_done && placed != place_left_behind)
            return placed;
        file.take_back = TakeBack::remove_new;
        if (placed == place_left_behind)
            file.stray = file.temporary;
        return place_done;
    }
    int kind = keep_old ? platform.file_kind(target) : kind_regular;
    if (kind != kind_regular) {
        if (!platform.replace(temporary, target))
            return place_failed;
        file.take_back = kind == kind_missing ? TakeBack::remove_new : TakeBack::nothing;
        return place_done;
    }
    if (!keep_old)
        return platform.replace(temporary, target) ? place_done : place_failed;
    int swapped = platform.exchange(temporary, target);
    if (swapped == exchange_done) {
        file.take_back = TakeBack::swap_back;
        file.old_name = file.temporary;
        return place_done;
    }
    if (swapped == exchange_failed)
        return place_failed;
    std::string kept = kept_name(file);
    if (!platform.add_name(target, kept.c_str()))
        return place_failed;
    if (!platform.replace(temporary, target)) {
        int error = errno;
        platform.remove(kept.c_str());
        errno = error;
        return place_failed;
    }
    file.take_back = TakeBack::rename_back;
    file.old_name = kept;
    return place_done;
}

// Puts the old file back in the place of a new one; false when it stays replaced.
bool take_back(PreparedFile& file)
{
    const char* target = file.target.c_str();
    switch (file.take_back) {
    case TakeBack::nothing:
        return false;
    case TakeBack::remove_new:
        return platform.remove(target);
    case TakeBack::swap_back:
        if (platform.exchange(file.old_name.c_str(), target) != exchange_done)
            return false;
        // The temporary name has the new file again; discard_prepared() removes it.
        file.old_name.clear();
        return true;
    case TakeBack::rename_back:
        if (!platform.replace(file.old_name.c_str(), target))
            return false;
        file.old_name.clear();
        return true;
    }
    return false;
}

// Removes the old file's name once every file is in place; it stays a stray when that fails.
void remove_old_name(PreparedFile& file)
{
    if (file.old_name.empty())
        return;
    if (!platform.remove(file.old_name.c_str())) {
        file.stray = file.old_name;
        file.stray_is_old = true;
    }
    file.old_name.clear();
}

} // namespace

WriteResult prepare_file(const std::string& path, const std::vector<FilePart>& parts, WriteMode mode,
                         PreparedFile* prepared)
{
    *prepared = PreparedFile{};
    prepared->target = platform.write_target(path.c_str());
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
    prepared->checksum = checksum_start;
    for (const FilePart& part : parts) {
        if (platform.write(file, part.bytes, part.size) != static_cast<long>(part.size))
            return fail(file, temporary_path);
        prepared->size += part.size;
        prepared->checksum = bytes_checksum(part.bytes, part.size, prepared->checksum);
    }
    // Owner before mode: a change of owner clears the set-id bits.
    platform.copy_owner(file, target.c_str());
    if (!platform.copy_permissions(file, target.c_str()) || !platform.sync(file))
        return fail(file, temporary_path);
    if (!platform.close_written(file))
        return fail(nullptr, temporary_path);
    prepared->temporary = temporary_path;
    return WriteResult::written;
}

void discard_prepared(std::vector<PreparedFile>& files)
{
    int error = errno;
    for (PreparedFile& file : files)
        if (!file.temporary.empty()) {
            platform.remove(file.temporary.c_str());
            platform.let_go(file.temporary.c_str());
            file.temporary.clear();
        }
    release_temporary();
    errno = error;
}

namespace {

// After a later file failed: the old file back in place of an earlier one,
// and no name of the new file left where it can be removed.
void take_back_earlier(PreparedFile& file)
{
    file.placed = !take_back(file);
    if (file.placed) {
        // Out of the temporary name, which the next write would take for a dead writer's.
        std::string kept = kept_name(file);
        if (file.take_back == TakeBack::swap_back && platform.replace(file.old_name.c_str(), kept.c_str()))
            file.old_name = kept;
        if (!file.old_name.empty()) {
            file.stray = file.old_name;
            file.stray_is_old = true;
        }
    } else if (file.take_back != TakeBack::rename_back) {
        // The temporary name holds the new file again, or is gone with the rename.
        bool removed = platform.remove(file.temporary.c_str()) || errno == ENOENT;
        file.stray = removed ? "" : file.temporary;
    }
    platform.let_go(file.temporary.c_str());
    file.temporary.clear();
}

} // namespace

WriteResult put_in_place(std::vector<PreparedFile>& files)
{
    begin_replace();
    for (std::size_t k = 0; k < files.size(); ++k) {
        PreparedFile& file = files[k];
        int placed = place_one(file, k + 1 < files.size());
        if (placed != place_done) {
            int error = errno;
            file.failed = true;
            for (std::size_t earlier = k; earlier-- > 0;)
                take_back_earlier(files[earlier]);
            errno = error;
            discard_prepared(files);
            return placed == place_exists ? WriteResult::exists : WriteResult::failed;
        }
        // Held no longer: the hold followed the file into its place, where it
        // would keep the old file from being put back over it on Windows.
        platform.let_go(file.temporary.c_str());
        file.placed = true;
    }
    for (PreparedFile& file : files) {
        remove_old_name(file);
        platform.let_go(file.temporary.c_str());
        file.temporary.clear();
    }
    release_temporary();
    // The new files are in place; the folder sync only makes them survive a crash.
    for (const PreparedFile& file : files)
        platform.sync_folder(file.target.c_str());
    return WriteResult::written;
}

std::uint64_t bytes_checksum(const void* bytes, std::size_t size, std::uint64_t sum)
{
    const unsigned char* byte = static_cast<const unsigned char*>(bytes);
    for (std::size_t k = 0; k < size; ++k) {
        sum ^= byte[k];
        sum *= 0x100000001b3ull;
    }
    return sum;
}

WriteResult write_file_atomically(const std::string& path, const std::vector<FilePart>& parts, WriteMode mode)
{
    std::vector<PreparedFile> files(1);
    WriteResult prepared = prepare_file(path, parts, mode, &files[0]);
    if (prepared != WriteResult::written) {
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
    bool bare = target.find_first_of("/\\") == std::string::npos;
    for (const std::string& name : names)
        if (is_temporary_name(base, name))
            platform.remove_if_stale((bare ? name : folder + "/" + name).c_str());
}

WriteResult write_output_file(const std::string& path, const std::vector<FilePart>& parts)
{
    std::string target = platform.write_target(path.c_str());
    std::vector<std::string> names;
    if (platform.list_directory(folder_of(target).c_str(), &names))
        remove_stale_temporaries(target, names);
    return write_file_atomically(path, parts, WriteMode::replace);
}
