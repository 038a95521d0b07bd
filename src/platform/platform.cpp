/*
 * Holds the table in use and helpers shared by the systems, which differ here just in separators
 * and drives. The path functions work on the text alone, so a path need not exist. read_fully()
 * goes through the table, so a read function swapped in serves it too.
 */
#include "platform/platform.h"

#include <cstdlib>


// A copy, so swapping an entry leaves the table of real_platform() unchanged.
Platform platform = real_platform();

namespace {

bool is_separator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

std::string::size_type last_separator(const std::string& path)
{
    // i stays one past the character tested, so the unsigned count ends at 0 without wrapping.
    for (std::string::size_type i = path.size(); i > 0; --i)
        if (is_separator(path[i - 1]))
            return i - 1;
    return std::string::npos;
}

bool is_letter_or_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string folder_of(const std::string& path)
{
    std::string::size_type slash = last_separator(path);
    if (slash == std::string::npos)
        return ".";
    // For /plan the separator itself is the folder; cutting before it would give an empty string.
    if (slash == 0)
        return path.substr(0, 1);
    return path.substr(0, slash);
}

std::string base_name_of(const std::string& path)
{
    std::string::size_type slash = last_separator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_absolute_path(const std::string& path)
{
    if (!path.empty() && is_separator(path[0]))
        return true;
#ifdef _WIN32
    // C:plan counts too, since no folder can be put before a drive.
    return path.size() >= 2 && path[1] == ':';
#else
    return false;
#endif
}

std::string path_in(const std::string& folder, const std::string& path)
{
    if (folder.empty() || path.empty() || is_absolute_path(path))
        return path;
    return is_separator(folder.back()) ? folder + path : folder + "/" + path;
}

bool is_temporary_name(const std::string& target_base, const std::string& name)
{
    const std::string prefix = target_base + ".new-";
    constexpr std::string::size_type suffix_length = 6;
    // For plan the prefix has 9 characters, so just names of 15 go on.
    if (name.size() != prefix.size() + suffix_length || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::string::size_type i = prefix.size(); i < name.size(); ++i)
        if (!is_letter_or_digit(name[i]))
            return false;
    return true;
}

long read_fully(PlatformFile* file, void* buffer, std::size_t size)
{
    char* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // One read may give less than asked: of 10 bytes, 6 and then 4.
        long got = platform.read(file, bytes + done, size - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

void throw_run_ended(int status)
{
    throw RunEnded{status};
}

