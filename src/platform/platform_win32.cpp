// The platform on Windows: the C runtime's descriptors in binary mode, and
// the replace-existing move for putting the new ROUTES.BIN in place.
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <direct.h>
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

PlatformFile* win32_open_for_reading(const char* path, bool regular_only)
{
    int descriptor = ::_open(path, _O_RDONLY | _O_BINARY);
    if (descriptor < 0 || !regular_only)
        return wrap(descriptor);
    // A device (CON, NUL, a serial port) or a pipe is not a data file.
    if (::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor))) != FILE_TYPE_DISK) {
        ::_close(descriptor);
        errno = EINVAL;
        return nullptr;
    }
    return wrap(descriptor);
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

// The temporary files this process writes, each with a handle that reads
// it: while one is open no other run can open the file unshared, which is
// how a cleaner tells a live writer's file from a dead one's. Shared for
// deletion, so that the file can still be renamed and removed.
struct Hold {
    std::string path;
    HANDLE handle;
};
std::vector<Hold> holds;

void hold_new_file(const std::string& path)
{
    HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
        holds.push_back({path, handle});
}

void win32_let_go(const char* temporary_path)
{
    for (std::size_t k = 0; k < holds.size(); ++k)
        if (holds[k].path == temporary_path) {
            ::CloseHandle(holds[k].handle);
            holds.erase(holds.begin() + static_cast<long>(k));
            return;
        }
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
            hold_new_file(name);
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
    // rename() will not replace an existing file here. While another run
    // replaces or holds the same file, the move is refused for a moment:
    // try again a little later, as for a file a virus scanner has open.
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
            return true;
        DWORD error = ::GetLastError();
        bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!busy || attempt == 50) {
            if (busy)
                errno = EACCES;
            return false;
        }
        ::Sleep(10);
    }
}

int win32_place_new(const char* from, const char* to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
    if (::MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH) != 0)
        return place_done;
    DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? place_exists : place_failed;
}

int win32_exchange(const char*, const char*)
{
    // No file system here swaps two names in one step.
    return exchange_unsupported;
}

bool win32_add_name(const char* existing, const char* name)
{
    return ::CreateHardLinkA(name, existing, nullptr) != 0;
}

int win32_file_kind(const char* path)
{
    DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kind_missing : kind_unknown;
    }
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 ? kind_other : kind_regular;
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

bool win32_remove(const char* path)
{
    return ::_unlink(path) == 0;
}

bool win32_remove_if_stale(const char* path)
{
    // Opening unshared fails while any writer still has the file open.
    HANDLE handle = ::CreateFileA(path, DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    return ::CloseHandle(handle) != 0;
}

bool win32_list_directory(const char* folder, std::vector<std::string>* names)
{
    names->clear();
    WIN32_FIND_DATAA entry;
    HANDLE search = ::FindFirstFileA((std::string(folder) + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        errno = ::GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EIO;
        return false;
    }
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..")
            names->push_back(name);
    } while (::FindNextFileA(search, &entry));
    bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(search);
    if (!complete)
        errno = EIO;
    return complete;
}

// Windows has no links to follow here; the whole path, as the system names
// it, is what a resolved path is elsewhere: absolute, with its own separators.
std::string win32_resolve_links(const char* path)
{
    char* full = ::_fullpath(nullptr, path, 0);
    if (full == nullptr)
        return path;
    std::string result = full;
    std::free(full);
    return result;
}

std::string win32_working_folder()
{
    char* folder = ::_getcwd(nullptr, 0);
    if (folder == nullptr)
        return ".";
    std::string result = folder;
    std::free(folder);
    return result;
}

int win32_folder_problem(const char* path)
{
    DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = ::GetLastError();
        return error == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

bool win32_make_folder(const char* path)
{
    return ::_mkdir(path) == 0;
}

bool win32_file_stamp(const char* path, std::uint64_t* size, std::int64_t* changed)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return false;
    *size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // 100-nanosecond steps.
    std::uint64_t ticks = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                          data.ftLastWriteTime.dwLowDateTime;
    *changed = static_cast<std::int64_t>(ticks) * 100;
    return true;
}

long win32_read_input(void* buffer, std::size_t size)
{
    static bool binary = false;
    if (!binary) {
        ::_setmode(0, _O_BINARY);
        binary = true;
    }
    return ::_read(0, buffer, chunk(size));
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

bool win32_stream_is_terminal(int stream)
{
    return ::_isatty(stream) != 0;
}

} // namespace

const Platform& real_platform()
{
    static const Platform table = {
        win32_open_for_reading, win32_read,           win32_close_read,
        win32_create_temporary, win32_let_go,         win32_write,
        win32_copy_owner,       win32_copy_permissions, win32_sync,
        win32_close_written,    win32_replace,        win32_place_new,
        win32_exchange,         win32_add_name,       win32_file_kind,
        win32_sync_folder,      win32_remove,         win32_remove_if_stale,
        win32_list_directory,   win32_resolve_links,  win32_resolve_links,
        win32_working_folder,   win32_folder_problem, win32_make_folder,
        win32_file_stamp,
        win32_lock_for_writing, win32_unlock,         win32_read_input,
        win32_write_stream,
        win32_exit_process,
        win32_stream_is_terminal,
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

// 0: nothing guarded; 1: writing; 2: the renames have started; 3: an
// interrupt claimed the files; 4: a temporary file is being created.
volatile LONG temporary_state = 0;
char guarded_paths[max_guarded_files][MAX_PATH * 4];
volatile LONG guarded_count = 0;
volatile LONG interrupt_waiting = 0;  // an interrupt waits for the file's name

BOOL WINAPI on_console_interrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // The handler runs on a thread of its own: it waits until the file being
    // created has a name to remove.
    if (temporary_state == 4)
        ::InterlockedExchange(&interrupt_waiting, 1);
    while (temporary_state == 4)
        ::Sleep(1);
    if (::InterlockedCompareExchange(&temporary_state, 3, 1) == 1) {
        // Shared for deletion: each file goes when the process closes it, now.
        for (LONG i = 0; i < guarded_count; ++i)
            ::DeleteFileA(guarded_paths[i]);
        ::ExitProcess(interrupted_status);
    }
    // During the renames the process ends only once they are done.
    while (temporary_state == 2)
        ::Sleep(1);
    return FALSE;
}

} // namespace

void hold_interrupts()
{
    ::InterlockedExchange(&temporary_state, 4);
    ::SetConsoleCtrlHandler(on_console_interrupt, TRUE);
}

void guard_temporary(const char* temporary_path)
{
    std::size_t length = std::strlen(temporary_path);
    if (length < sizeof guarded_paths[0] && guarded_count < max_guarded_files) {
        std::memcpy(guarded_paths[guarded_count], temporary_path, length + 1);
        ::InterlockedIncrement(&guarded_count);
    }
    ::SetConsoleCtrlHandler(on_console_interrupt, TRUE);
    ::InterlockedExchange(&temporary_state, 1);
    // A held interrupt acts now: the handler claims the files and ends the process.
    if (interrupt_waiting)
        for (;;)
            ::Sleep(INFINITE);
}

void begin_replace()
{
    if (::InterlockedCompareExchange(&temporary_state, 2, 1) == 3)
        // The handler is removing the files and ending the process.
        for (;;)
            ::Sleep(INFINITE);
}

void release_temporary()
{
    ::InterlockedExchange(&interrupt_waiting, 0);
    ::InterlockedExchange(&guarded_count, 0);
    ::InterlockedExchange(&temporary_state, 0);
    ::SetConsoleCtrlHandler(on_console_interrupt, FALSE);
}

namespace {

DWORD WINAPI interrupt_thread(LPVOID)
{
    if (!on_console_interrupt(CTRL_C_EVENT))
        ::ExitProcess(interrupted_status);
    return 0;
}

} // namespace

void simulate_interrupt()
{
    // As Windows would: the handler first, then the default action; on a
    // thread of its own while a file is being created, since it waits for it.
    if (temporary_state == 4) {
        ::InterlockedExchange(&interrupt_waiting, 1);
        HANDLE thread = ::CreateThread(nullptr, 0, interrupt_thread, nullptr, 0, nullptr);
        if (thread != nullptr)
            ::CloseHandle(thread);
        return;
    }
    if (!on_console_interrupt(CTRL_C_EVENT))
        ::ExitProcess(interrupted_status);
}
