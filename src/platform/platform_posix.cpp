// The platform on POSIX systems: plain file descriptors.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

PlatformFile* posix_open_for_reading(const char* path, bool regular_only)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || (regular_only && !S_ISREG(status.st_mode))) {
        int error = S_ISREG(status.st_mode) ? errno : EINVAL;
        ::close(descriptor);
        errno = error;
        return nullptr;
    }
    // A plan may come through a pipe: its reads wait for the writer as usual.
    if (!S_ISREG(status.st_mode))
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return wrap(descriptor);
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

// The temporary files this process writes, each with a descriptor that
// holds an flock on it: the lock tells other runs its writer lives. flock,
// not fcntl, since closing the written descriptor must not drop it.
struct Hold {
    std::string path;
    int descriptor;
};
std::vector<Hold> holds;

// Locks the file just made; false when a run that took it for a dead
// writer's removed it before the lock was taken, and it must be made again.
bool hold_new_file(int descriptor, const std::string& path)
{
    int hold = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (hold < 0)
        return true;  // unheld, as where the file system has no locks
    int locked;
    do
        locked = ::flock(hold, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    struct stat status;
    if (locked == 0 && ::fstat(hold, &status) == 0 && status.st_nlink == 0) {
        ::close(hold);
        return false;
    }
    holds.push_back({path, hold});
    return true;
}

PlatformFile* posix_create_temporary(const char* target, std::string* temporary_path)
{
    // A file its owner may not write stays as it is, as if we wrote it in place.
    if (::access(target, W_OK) != 0 && errno != ENOENT)
        return nullptr;
    std::string pattern = std::string(target) + ".new-XXXXXX";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int descriptor = ::mkstemp(name.data());
        if (descriptor < 0)
            return nullptr;
        ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
        if (hold_new_file(descriptor, name.data())) {
            *temporary_path = name.data();
            return wrap(descriptor);
        }
        ::close(descriptor);
    }
    errno = EEXIST;
    return nullptr;
}

void posix_let_go(const char* temporary_path)
{
    for (std::size_t k = 0; k < holds.size(); ++k)
        if (holds[k].path == temporary_path) {
            ::close(holds[k].descriptor);
            holds.erase(holds.begin() + static_cast<long>(k));
            return;
        }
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

void posix_copy_owner(PlatformFile* file, const char* model)
{
    struct stat status;
    if (::stat(model, &status) != 0)
        return;
    if (status.st_uid == ::geteuid() && status.st_gid == ::getegid())
        return;
    // Only root may give a file away; for anyone else the new file stays theirs.
    int ignored = ::fchown(file->descriptor, status.st_uid, status.st_gid);
    (void)ignored;
}

bool posix_copy_permissions(PlatformFile* file, const char* model)
{
    struct stat status;
    if (::stat(model, &status) == 0)
        return ::fchmod(file->descriptor, status.st_mode & 07777) == 0;
    if (errno != ENOENT)
        return false;
    // A new file: what creating it in place would have given.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(file->descriptor, 0666 & ~mask) == 0;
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
    return ::rename(from, to) == 0;
}

int posix_place_new(const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return place_done;
    if (errno == EEXIST)
        return place_exists;
    // File systems without the flag still make hard links.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return place_failed;
#endif
    if (::link(from, to) != 0)
        return errno == EEXIST ? place_exists : place_failed;
    return ::unlink(from) == 0 ? place_done : place_left_behind;
}

int posix_exchange(const char* a, const char* b)
{
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0)
        return exchange_done;
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? exchange_unsupported : exchange_failed;
#else
    (void)a;
    (void)b;
    errno = ENOSYS;
    return exchange_unsupported;
#endif
}

bool posix_add_name(const char* existing, const char* name)
{
    return ::link(existing, name) == 0;
}

int posix_file_kind(const char* path)
{
    struct stat status;
    if (::stat(path, &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? kind_missing : kind_unknown;
    return S_ISREG(status.st_mode) ? kind_regular : kind_other;
}

bool posix_sync_folder(const char* path)
{
    int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (folder < 0)
        return false;
    bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced;
}

std::string posix_working_folder()
{
    char* folder = ::getcwd(nullptr, 0);
    if (folder == nullptr)
        return ".";
    std::string result = folder;
    std::free(folder);
    return result;
}

int posix_folder_problem(const char* path)
{
    struct stat status;
    if (::stat(path, &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    // What entering it would need: the right to search it.
    return ::access(path, X_OK) == 0 ? 0 : errno;
}

bool posix_make_folder(const char* path)
{
    return ::mkdir(path, 0777) == 0;
}

bool posix_file_stamp(const char* path, std::uint64_t* size, std::int64_t* changed)
{
    struct stat status;
    if (::stat(path, &status) != 0)
        return false;
    *size = static_cast<std::uint64_t>(status.st_size);
    *changed = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return true;
}

// The descriptor of the locked folder; the lock goes with it when the process ends.
int lock_descriptor = -1;

int posix_lock_for_writing(const char* target, bool wait)
{
    if (lock_descriptor < 0) {
        // The folder, not the file: the file itself is replaced by every writer.
        lock_descriptor = ::open(folder_of(target).c_str(), O_RDONLY | O_CLOEXEC);
        if (lock_descriptor < 0)
            return lock_failed;
    }
    for (;;) {
        if (::flock(lock_descriptor, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0)
            return lock_taken;
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK && !wait)
            return lock_busy;
        ::close(lock_descriptor);
        lock_descriptor = -1;
        return lock_failed;
    }
}

void posix_unlock()
{
    if (lock_descriptor >= 0) {
        ::close(lock_descriptor);
        lock_descriptor = -1;
    }
}

bool posix_remove(const char* path)
{
    return ::unlink(path) == 0;
}

bool posix_remove_if_stale(const char* path)
{
    // Not through a link or into a FIFO that merely has such a name.
    int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    // The lock is free only when its writer has ended; the name is checked
    // again under it, since that writer may have renamed the file by now.
    struct stat opened, named;
    bool removed = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &opened) == 0 &&
                   ::lstat(path, &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
                   ::unlink(path) == 0;
    ::close(descriptor);
    return removed;
}

bool posix_list_directory(const char* folder, std::vector<std::string>* names)
{
    names->clear();
    DIR* directory = ::opendir(folder);
    if (directory == nullptr)
        return false;
    for (;;) {
        errno = 0;
        struct dirent* entry = ::readdir(directory);
        if (entry == nullptr)
            break;
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names->push_back(name);
    }
    int error = errno;
    ::closedir(directory);
    errno = error;
    return error == 0;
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

std::string posix_write_target(const char* path)
{
    std::string current = path;
    int links = 0;
    for (;; ++links) {
        char* resolved = ::realpath(current.c_str(), nullptr);
        if (resolved != nullptr) {
            std::string result = resolved;
            std::free(resolved);
            return result;
        }
        struct stat status;
        if (links == 40 || ::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        char text[4096];
        ssize_t length = ::readlink(current.c_str(), text, sizeof text);
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof text)
            break;
        std::string next(text, static_cast<std::size_t>(length));
        current = next[0] == '/' ? next : folder_of(current) + "/" + next;
    }
    if (links == 0)
        return path;
    // A link to a file still to be made: the file in the folder it names.
    char* folder = ::realpath(folder_of(current).c_str(), nullptr);
    if (folder == nullptr)
        return current;
    std::string result = folder;
    std::free(folder);
    return (result == "/" ? result : result + "/") + base_name_of(current);
}

long posix_read_input(void* buffer, std::size_t size)
{
    for (;;) {
        ssize_t count = ::read(0, buffer, size);
        if (count < 0 && errno == EINTR)
            continue;
        return static_cast<long>(count);
    }
}

// A pipe that takes a long output in 64 KiB at a time wakes its reader and
// waits for it at every buffer: once an output fills most of a buffer, its pipe
// (where it is one) is widened to 1 MiB, where the system allows it.
void widen_pipe_of_long_output(int stream, std::size_t size)
{
#ifdef F_SETPIPE_SZ
    static bool tried[3];
    if (size < 32 * 1024 || stream < 0 || stream > 2 || tried[stream])
        return;
    tried[stream] = true;
    struct stat status {};
    if (::fstat(stream, &status) == 0 && S_ISFIFO(status.st_mode))
        ::fcntl(stream, F_SETPIPE_SZ, 1 << 20);  // a refusal leaves the pipe as it was
#else
    (void)stream;
    (void)size;
#endif
}

bool posix_write_stream(int stream, const void* bytes, std::size_t size)
{
    widen_pipe_of_long_output(stream, size);
    PlatformFile file{stream};
    return posix_write(&file, bytes, size) == static_cast<long>(size);
}

void posix_exit_process(int status)
{
    std::exit(status);
}

bool posix_stream_is_terminal(int stream)
{
    return ::isatty(stream) == 1;
}

} // namespace

const Platform& real_platform()
{
    static const Platform table = {
        posix_open_for_reading, posix_read,           posix_close_read,
        posix_create_temporary, posix_let_go,         posix_write,
        posix_copy_owner,       posix_copy_permissions, posix_sync,
        posix_close_written,    posix_replace,        posix_place_new,
        posix_exchange,         posix_add_name,       posix_file_kind,
        posix_sync_folder,      posix_remove,         posix_remove_if_stale,
        posix_list_directory,   posix_resolve_links,  posix_write_target,
        posix_working_folder,   posix_folder_problem, posix_make_folder,
        posix_file_stamp,
        posix_lock_for_writing, posix_unlock,         posix_read_input,
        posix_write_stream,
        posix_exit_process,
        posix_stream_is_terminal,
    };
    return table;
}

void prepare_process_streams()
{
    // A closed pipe must show up as a write error on standard output, not kill
    // the run; so must a file size limit (ulimit -f), as EFBIG, so that the
    // temporary file goes and the failed write is reported.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

const int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP};
char guarded_paths[max_guarded_files][4096];
volatile std::sig_atomic_t guarded_count = 0;
bool handlers_set = false;
struct sigaction saved_actions[3];
bool holding = false;
sigset_t saved_mask;

// Only async-signal-safe calls: unlink, then the signal's own action.
extern "C" void remove_temporary_and_reraise(int signal_number)
{
    for (int i = 0; i < guarded_count; ++i)
        ::unlink(guarded_paths[i]);
    // SA_RESETHAND has put the default action back; it runs when the handler returns.
    ::raise(signal_number);
}

void set_handlers()
{
    if (handlers_set)
        return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = remove_temporary_and_reraise;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (int signal_number : interrupt_signals)
        sigaddset(&action.sa_mask, signal_number);
    for (int i = 0; i < 3; ++i) {
        ::sigaction(interrupt_signals[i], nullptr, &saved_actions[i]);
        // A signal the caller ignores (nohup) stays ignored.
        if (saved_actions[i].sa_handler != SIG_IGN)
            ::sigaction(interrupt_signals[i], &action, nullptr);
    }
    handlers_set = true;
}

void let_interrupts_through()
{
    if (holding) {
        holding = false;
        ::sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
    }
}

} // namespace

void hold_interrupts()
{
    if (holding)
        return;
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (int signal_number : interrupt_signals)
        sigaddset(&interrupts, signal_number);
    ::sigprocmask(SIG_BLOCK, &interrupts, &saved_mask);
    holding = true;
}

void guard_temporary(const char* temporary_path)
{
    std::size_t length = std::strlen(temporary_path);
    if (length < sizeof guarded_paths[0] && guarded_count < max_guarded_files) {
        std::memcpy(guarded_paths[guarded_count], temporary_path, length + 1);
        guarded_count = guarded_count + 1;
    }
    set_handlers();
    let_interrupts_through();
}

void begin_replace()
{
    // The handler runs on this thread, so it cannot be half-way through. From
    // here an interrupt waits until the renames are done, so that two files
    // put in place together are never split by one.
    hold_interrupts();
}

void release_temporary()
{
    if (handlers_set)
        for (int i = 0; i < 3; ++i)
            ::sigaction(interrupt_signals[i], &saved_actions[i], nullptr);
    handlers_set = false;
    guarded_count = 0;
    let_interrupts_through();
}

void simulate_interrupt()
{
    ::raise(SIGINT);
}
