#include "platform/atomic_replace.h"

#include "platform/platform.h"
#include "platform/process_output.h"

namespace {

bool fail(PlatformFile* file, const std::string& temporary_path)
{
    if (file != nullptr)
        platform.close_written(file);
    if (!temporary_path.empty())
        platform.remove(temporary_path.c_str());
    release_temporary();
    return false;
}

} // namespace

bool replace_file_atomically(const std::string& path, const std::vector<FilePart>& parts)
{
    std::string target = platform.resolve_links(path.c_str());
    flush_output();
    std::string temporary_path;
    PlatformFile* file = platform.create_temporary(target.c_str(), &temporary_path);
    if (file == nullptr)
        return fail(nullptr, temporary_path);
    guard_temporary(temporary_path.c_str());
    for (const FilePart& part : parts)
        if (platform.write(file, part.bytes, part.size) != static_cast<long>(part.size))
            return fail(file, temporary_path);
    // Owner before mode: a change of owner clears the set-id bits.
    platform.copy_owner(file, target.c_str());
    if (!platform.copy_permissions(file, target.c_str()) || !platform.sync(file))
        return fail(file, temporary_path);
    if (!platform.close_written(file))
        return fail(nullptr, temporary_path);
    begin_replace();
    if (!platform.replace(temporary_path.c_str(), target.c_str()))
        return fail(nullptr, temporary_path);
    release_temporary();
    // The new file is in place; the folder sync only makes it survive a crash.
    platform.sync_folder(target.c_str());
    return true;
}
