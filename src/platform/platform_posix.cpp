// The platform on POSIX systems: plain file descriptors.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct PlatformFile {
    int descriptor;
};

namespace {

PlatformFile* wrap(int descriptor)
{
    if (descriptor < 0)
        return nullptr;
    return new PlatformFile{descriptor};
}

PlatformFile* posix_open_for_reading(const char* path)
{
    return wrap(::open(path, O_RDONLY | O_CLOEXEC));
}

long posix_read(PlatformFile* file, void* buffer, std::size_t size)
{
    for (;;) {
        ssize_t got = ::read(file->descriptor, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        return static_cast<long>(got);
    }
}

void posix_close_read(PlatformFile* file)
{
    ::close(file->descriptor);
    delete file;
}

std::string folder_of(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

PlatformFile* posix_create_temporary(const char* target, std::string* temporary_path)
{
    // A file its owner may not write stays as it is, as if we wrote it in place.
    if (::access(target, W_OK) != 0 && errno != ENOENT)
        return nullptr;
    std::string pattern = std::string(target) + ".new-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = ::mkstemp(name.data());
    if (descriptor < 0)
        return nullptr;
    ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    *temporary_path = name.data();
    return wrap(descriptor);
}

long posix_write(PlatformFile* file, const void* buffer, std::size_t size)
{
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t put = ::write(file->descriptor, bytes + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<std::size_t>(put);
    }
    return static_cast<long>(done);
}

bool posix_copy_permissions(PlatformFile* file, const char* model)
{
    struct stat status;
    if (::stat(model, &status) != 0)
        return false;
    return ::fchmod(file->descriptor, status.st_mode & 07777) == 0;
}

bool posix_sync(PlatformFile* file)
{
    return ::fsync(file->descriptor) == 0;
}

bool posix_close_written(PlatformFile* file)
{
    int result = ::close(file->descriptor);
    delete file;
    return result == 0;
}

bool posix_replace(const char* from, const char* to)
{
    if (::rename(from, to) != 0)
        return false;
    // The rename is done; syncing the folder only makes it survive a crash.
    int folder = ::open(folder_of(to).c_str(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void posix_remove(const char* path)
{
    ::unlink(path);
}

std::vector<std::string> posix_list_directory(const char* folder)
{
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder);
    if (directory == nullptr)
        return names;
    while (struct dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(directory);
    return names;
}

std::string posix_resolve_links(const char* path)
{
    char* resolved = ::realpath(path, nullptr);
    if (resolved == nullptr)
        return path;
    std::string result = resolved;
    std::free(resolved);
    return result;
}

void posix_exit_process(int status)
{
    std::exit(status);
}

} // namespace

const Platform& real_platform()
{
    static const Platform table = {
        posix_open_for_reading, posix_read,           posix_close_read,
        posix_create_temporary, posix_write,          posix_copy_permissions,
        posix_sync,             posix_close_written,  posix_replace,
        posix_remove,           posix_list_directory, posix_resolve_links,
        posix_exit_process,
    };
    return table;
}

void prepare_process_streams()
{
    // A closed pipe must show up as a write error on standard output, not kill the run.
    std::signal(SIGPIPE, SIG_IGN);
}
