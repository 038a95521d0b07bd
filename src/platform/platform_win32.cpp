// The platform on Windows: the C runtime's descriptors in binary mode, and
// the replace-existing move for putting the new ROUTES.BIN in place.
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    unsigned long seed = ::GetCurrentProcessId() * 7919ul ^ ::GetTickCount();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".new-%06lx", (seed + static_cast<unsigned long>(attempt)) & 0xFFFFFFul);
        std::string name = std::string(target) + suffix;
        // Shared for deletion, so that the Ctrl-C handler can remove it while it is open.
        HANDLE handle = ::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
            if (descriptor < 0) {
                ::CloseHandle(handle);
                ::DeleteFileA(name.c_str());
                return nullptr;
            }
            *temporary_path = name;
            return wrap(descriptor);
        }
        DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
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

void win32_copy_owner(PlatformFile*, const char*)
{
    // A new file takes the folder's inherited permissions; owners are not ours to change.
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

bool win32_sync_folder(const char*)
{
    // MOVEFILE_WRITE_THROUGH has already flushed the rename.
    return true;
}

HANDLE lock_mutex = nullptr;

// The folder's full path, case folded, hashed to fit a mutex name.
std::string path_lock_name(const std::string& folder_path)
{
    char full[MAX_PATH * 4];
    DWORD length = ::GetFullPathNameA(folder_path.c_str(), sizeof full, full, nullptr);
    std::string folder = length > 0 && length < sizeof full ? std::string(full, length) : folder_path;
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    unsigned long long hash = 14695981039346656037ull;
    for (char c : folder) {
        char folded = c == '/' ? '\\' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        hash = (hash ^ static_cast<unsigned char>(folded)) * 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "Local\\kesp-routes-%016llx", hash);
    return name;
}

// The folder's volume serial number and file index name the folder itself,
// the same under every drive letter, share or spelling that reaches it.
// Two folders sharing an index (a file system that gives none, or ReFS's
// longer ones cut short) only share a lock. Empty when the folder cannot be asked.
std::string identity_lock_name(const std::string& folder_path)
{
    // Backup semantics opens a folder; sharing everything keeps others' work going.
    HANDLE folder = ::CreateFileA(folder_path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return "";
    BY_HANDLE_FILE_INFORMATION information;
    BOOL known = ::GetFileInformationByHandle(folder, &information);
    ::CloseHandle(folder);
    if (!known)
        return "";
    char name[64];
    std::snprintf(name, sizeof name, "Local\\kesp-routes-%08lx-%08lx-%08lx",
                  static_cast<unsigned long>(information.dwVolumeSerialNumber),
                  static_cast<unsigned long>(information.nFileIndexHigh),
                  static_cast<unsigned long>(information.nFileIndexLow));
    return name;
}

// One name per folder. When the folder will not say who it is, its path
// still keeps apart the runs that name it the same way, which is better
// than refusing to write at all.
std::string lock_name(const char* target)
{
    std::string folder = folder_of(target);
    std::string name = identity_lock_name(folder);
    return name.empty() ? path_lock_name(folder) : name;
}

int win32_lock_for_writing(const char* target, bool wait)
{
    if (lock_mutex == nullptr) {
        lock_mutex = ::CreateMutexA(nullptr, FALSE, lock_name(target).c_str());
        if (lock_mutex == nullptr)
            return lock_failed;
    }
    // An abandoned mutex is one whose holder ended without letting go: ours now.
    switch (::WaitForSingleObject(lock_mutex, wait ? INFINITE : 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:
        return lock_taken;
    case WAIT_TIMEOUT:
        return lock_busy;
    default:
        ::CloseHandle(lock_mutex);
        lock_mutex = nullptr;
        return lock_failed;
    }
}

void win32_unlock()
{
    if (lock_mutex != nullptr) {
        ::ReleaseMutex(lock_mutex);
        ::CloseHandle(lock_mutex);
        lock_mutex = nullptr;
    }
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

bool win32_write_stream(int stream, const void* bytes, std::size_t size)
{
    PlatformFile file{stream};
    return win32_write(&file, bytes, size) == static_cast<long>(size);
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
        win32_create_temporary, win32_write,          win32_copy_owner,
        win32_copy_permissions, win32_sync,           win32_close_written,
        win32_replace,          win32_sync_folder,    win32_remove,
        win32_list_directory,   win32_resolve_links,  win32_lock_for_writing,
        win32_unlock,           win32_write_stream,   win32_exit_process,
    };
    return table;
}

void prepare_process_streams()
{
    // Reports and messages end lines with LF alone, as on every other system.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

namespace {

// The status Windows gives a console program ended by Ctrl-C.
constexpr UINT interrupted_status = 0xC000013A;

// 0: nothing guarded; 1: writing; 2: the rename has started; 3: an interrupt claimed the file.
volatile LONG temporary_state = 0;
char guarded_path[MAX_PATH * 4];

BOOL WINAPI on_console_interrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (::InterlockedCompareExchange(&temporary_state, 3, 1) == 1) {
        // Shared for deletion: the file goes when the process closes it, now.
        ::DeleteFileA(guarded_path);
        ::ExitProcess(interrupted_status);
    }
    return FALSE;
}

} // namespace

void guard_temporary(const char* temporary_path)
{
    std::size_t length = std::strlen(temporary_path);
    if (length >= sizeof guarded_path)
        return;
    std::memcpy(guarded_path, temporary_path, length + 1);
    ::InterlockedExchange(&temporary_state, 1);
    ::SetConsoleCtrlHandler(on_console_interrupt, TRUE);
}

void begin_replace()
{
    if (::InterlockedCompareExchange(&temporary_state, 2, 1) == 3)
        // The handler is removing the file and ending the process.
        for (;;)
            ::Sleep(INFINITE);
}

void release_temporary()
{
    ::SetConsoleCtrlHandler(on_console_interrupt, FALSE);
    ::InterlockedExchange(&temporary_state, 0);
}

void simulate_interrupt()
{
    // As Windows would: the handler first, then the default action.
    if (!on_console_interrupt(CTRL_C_EVENT))
        ::ExitProcess(interrupted_status);
}
