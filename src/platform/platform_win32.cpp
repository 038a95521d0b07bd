// The platform on Windows: the C runtime's descriptors in binary mode, and
// the replace-existing move for putting the new ROUTES.BIN in place.
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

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

unsigned chunk(std::size_t size)
{
    return size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
}

PlatformFile* win32_open_for_reading(const char* path)
{
    return wrap(::_open(path, _O_RDONLY | _O_BINARY));
}

long win32_read(PlatformFile* file, void* buffer, std::size_t size)
{
    return ::_read(file->descriptor, buffer, chunk(size));
}

void win32_close_read(PlatformFile* file)
{
    ::_close(file->descriptor);
    delete file;
}

PlatformFile* win32_create_temporary(const char* target, std::string* temporary_path)
{
    // A read-only file stays as it is, as if we wrote it in place.
    DWORD attributes = ::GetFileAttributesA(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return nullptr;
    unsigned long seed = ::GetCurrentProcessId() ^ ::GetTickCount();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".new-%08lx", seed + static_cast<unsigned long>(attempt));
        std::string name = std::string(target) + suffix;
        int descriptor = ::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (descriptor >= 0) {
            *temporary_path = name;
            return wrap(descriptor);
        }
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

long win32_write(PlatformFile* file, const void* buffer, std::size_t size)
{
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        int put = ::_write(file->descriptor, bytes + done, chunk(size - done));
        if (put <= 0)
            break;
        done += static_cast<std::size_t>(put);
    }
    return static_cast<long>(done);
}

bool win32_copy_permissions(PlatformFile*, const char*)
{
    // The old file was writable (see create_temporary); a new file is too.
    return true;
}

bool win32_sync(PlatformFile* file)
{
    return ::_commit(file->descriptor) == 0;
}

bool win32_close_written(PlatformFile* file)
{
    int result = ::_close(file->descriptor);
    delete file;
    return result == 0;
}

bool win32_replace(const char* from, const char* to)
{
    // rename() will not replace an existing file here.
    return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void win32_remove(const char* path)
{
    ::_unlink(path);
}

std::vector<std::string> win32_list_directory(const char* folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = ::FindFirstFileA((std::string(folder) + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileA(search, &entry));
    ::FindClose(search);
    return names;
}

std::string win32_resolve_links(const char* path)
{
    return path;
}

void win32_exit_process(int status)
{
    std::exit(status);
}

} // namespace

const Platform& real_platform()
{
    static const Platform table = {
        win32_open_for_reading, win32_read,           win32_close_read,
        win32_create_temporary, win32_write,          win32_copy_permissions,
        win32_sync,             win32_close_written,  win32_replace,
        win32_remove,           win32_list_directory, win32_resolve_links,
        win32_exit_process,
    };
    return table;
}

void prepare_process_streams()
{
    // Reports and messages end lines with LF alone, as on every other system.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}
