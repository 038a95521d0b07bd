// kesp-db git-setup: the .gitattributes lines and git's configuration that
// make git diff show the data files as text and git merge merge ROUTES.BIN
// pair by pair, written once, in one command.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif
#endif

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/store/store_commands.h"
#include "companion/safe_text.h"
#include "files/atomic_replace.h"
#include "platform/platform.h"
#include "output/process_output.h"

namespace {

enum Option { global_option };

// git run with `args` in the work folder: its status (-1 when it cannot be
// run), its standard output in *output, without its last line end.
int run_git(const std::vector<std::string>& args, std::string* output)
{
    std::vector<std::string> words = {"git"};
    // -C makes git work in the work folder while this process stays in its own current folder.
    if (!work_folder().empty()) {
        words.push_back("-C");
        words.push_back(work_folder());
    }
    words.insert(words.end(), args.begin(), args.end());
    output->clear();
#if defined(__EMSCRIPTEN__)
    // A page runs no programs: there is no git to ask.
    int status = -1;
#elif defined(_WIN32)
    // _popen takes one command line instead of separate words, so each word is put in double
    // quotes and a quote inside it becomes \". A folder with a space in its name thus stays one
    // argument.
    std::string command;
    for (const std::string& word : words) {
        std::string quoted = "\"";
        for (char c : word)
            quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
        command += (command.empty() ? "" : " ") + quoted + "\"";
    }
    FILE* pipe = _popen(command.c_str(), "rb");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output->append(buffer, count);
    int status = _pclose(pipe);
#else
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the pipe's write end as its standard output, and then both original ends are
    // closed in it. Standard error is left alone, so git's own messages still reach the user.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    // These pointers reach into the strings of `words`, which must not be changed or moved until
    // the child is started.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    pid_t child = 0;
    int spawned = posix_spawnp(&child, "git", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to close its copy of the write end: while one is open, the read loop below
    // would never see the end of the output and would wait forever.
    close(ends[1]);
    char buffer[4096];
    ssize_t count = 0;
    // The output is read to its end before waitpid. Waiting first could hang, since a child that
    // fills the pipe stops until somebody reads it. An interrupted read is tried again, and any
    // other read error ends the loop with what has arrived so far.
    while (spawned == 0 && (count = read(ends[0], buffer, sizeof buffer)) != 0) {
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            break;
        output->append(buffer, static_cast<std::size_t>(count));
    }
    close(ends[0]);
    if (spawned != 0)
        return -1;
    int wait_status = 0;
    // Collects the child so that it does not stay behind as a zombie; a signal that interrupts the
    // wait only repeats it.
    while (waitpid(child, &wait_status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A git ended by a signal has no exit status and gives -1, the same as one that could not be
    // started.
    int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
#endif
    // Takes off all line ends at the end, not just one, so that a value git prints can be compared
    // directly with the wanted setting.
    while (!output->empty() && (output->back() == '\n' || output->back() == '\r'))
        output->pop_back();
    return status;
}

// This program's own file, links followed; "" when the system does not say.
std::string own_program()
{
#ifdef _WIN32
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length that reaches the buffer size means the path was cut off. It counts as unknown,
    // because a shortened path would name another file.
    return length == 0 || length >= sizeof path ? std::string() : std::string(path, length);
#else
    std::string path = platform.resolve_links("/proc/self/exe");
    // Getting the same path back means the link was not followed, as on a system without /proc, so
    // the program's place is unknown.
    return path == "/proc/self/exe" ? std::string() : path;
#endif
}

// The kesp-db that a search of the PATH finds, links followed; "" for none.
std::string kesp_db_on_path()
{
    const char* path = std::getenv("PATH");
#ifdef _WIN32
    const char separator = ';';
    const char* name = "kesp-db.exe";
#else
    const char separator = ':';
    const char* name = "kesp-db";
#endif
    std::string folders = path != nullptr ? path : "";
    // The <= lets an empty last entry be tried too, and an empty entry means the current folder.
    // For "/a:" the first turn takes "/a" and sets `at` to 3, the second takes "" and tries
    // ./kesp-db, and `at` becomes 4, which ends the loop.
    for (std::size_t at = 0; at <= folders.size();) {
        std::size_t end = folders.find(separator, at);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(at, end - at);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
#ifdef _WIN32
        bool runnable = platform.file_kind(candidate.c_str()) == kind_regular;
#else
        bool runnable = platform.file_kind(candidate.c_str()) == kind_regular && access(candidate.c_str(), X_OK) == 0;
#endif
        // The first hit decides, as it does when a shell looks for a command; a later folder
        // holding this very program does not count.
        if (runnable)
            return platform.resolve_links(candidate.c_str());
        at = end + 1;
    }
    return "";
}

// The word that runs kesp-db in git's commands: its name where the PATH
// finds this very program, else its full path, quoted for the shell.
std::string kesp_db_command()
{
    std::string own = own_program();
    // Both paths have their links followed, so a link on the PATH to this program counts as the
    // same one. Where the own path is unknown there is nothing better to name than the plain
    // command.
    if (own.empty() || kesp_db_on_path() == own)
        return "kesp-db";
    // Git hands these commands to a shell, so the path goes in single quotes. A quote inside
    // closes the string, adds an escaped quote and opens it again: /opt/o'k becomes '/opt/o'\''k'.
    std::string quoted = "'";
    for (char c : own)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    print_text(Stream::err, "kesp-db: kesp-db is not on the PATH (or another one is found first), so git's commands "
                            "name it as %s\n",
               printable(own).c_str());
    return quoted + "'";
}

// The lines of .gitattributes (or the global attributes file), and what is new in them.
const char* const attribute_lines[] = {"ROUTES.BIN diff=kesp merge=kesp", "routes.bin diff=kesp merge=kesp",
                                       "NODES.BIN diff=kesp-nodes", "nodes.bin diff=kesp-nodes"};

// Puts each attribute line in `path` where no line sets its file's pattern
// (a line for the pattern that says otherwise is replaced); true when it changed.
bool write_attributes(const std::string& path, const std::string& shown)
{
    std::string text;
    ReadResult result = read_whole_file(path, &text, false, 1u << 20);
    // A file that does not exist is fine and starts out empty. One that exists but cannot be read
    // stops the command, since writing on would replace its lines with only the ones from here.
    if (result != ReadResult::read && platform.file_kind(path.c_str()) != kind_missing)
        companion_fail(2, "can't read %s: %s", printable(shown).c_str(), std::strerror(errno));
    std::vector<std::string> lines;
    // A last line without a line end is kept, and a final line end adds no empty line: "a\nb" and
    // "a\nb\n" both give two lines.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    bool changed = false;
    for (const char* wanted : attribute_lines) {
        // The pattern is the text before the first space, such as ROUTES.BIN. The comparison below
        // includes that space, so a line for ROUTES.BIN.bak is not taken for it.
        std::string pattern = std::string(wanted).substr(0, std::string(wanted).find(' '));
        bool found = false;
        // Goes on after a match, so that several lines for one pattern all end up the same. Were a
        // differing one left further down, it would win, as git lets later lines override earlier
        // ones.
        for (std::string& line : lines) {
            if (line.compare(0, pattern.size() + 1, pattern + " ") != 0)
                continue;
            found = true;
            if (line != wanted) {
                line = wanted;
                changed = true;
            }
        }
        if (!found) {
            lines.push_back(wanted);
            changed = true;
        }
    }
    // Leaves a file that already says the right thing untouched, which lets git-setup report that
    // nothing changed.
    if (!changed)
        return false;
    std::string written;
    for (const std::string& line : lines)
        written += line + "\n";
    if (write_output_file(path, {{written.data(), written.size()}}) != WriteResult::written)
        companion_fail(2, "error writing %s: %s; git is not set up", printable(shown).c_str(), std::strerror(errno));
    print_text(Stream::err, "kesp-db: wrote %s: ROUTES.BIN diff=kesp merge=kesp, NODES.BIN diff=kesp-nodes\n",
               printable(shown).c_str());
    return true;
}

// The global attributes file: git's core.attributesFile, else its default.
std::string global_attributes_file()
{
    std::string configured;
    if (run_git({"config", "--global", "--get", "core.attributesFile"}, &configured) == 0 && !configured.empty()) {
        const char* home = std::getenv("HOME");
        // Git prints the value as it was configured, so a leading ~ has to be expanded here. With
        // HOME=/home/u, "~/attrs" becomes /home/u plus "/attrs", since substr(1) keeps the slash.
        if (configured.compare(0, 2, "~/") == 0 && home != nullptr)
            configured = std::string(home) + configured.substr(1);
        return configured;
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_CONFIG_HOME counts as unset, as it does for git; otherwise the file would end
    // up in /git at the root.
    if (xdg == nullptr || *xdg == '\0') {
        if (home == nullptr || *home == '\0')
            companion_fail(2, "HOME is not set, so the global attributes file is unknown; set core.attributesFile");
        std::string config = std::string(home) + "/.config";
        // Made one level at a time, parent first. The results are not looked at, so folders that
        // exist already do not stop the setup.
        platform.make_folder(config.c_str());
        platform.make_folder((config + "/git").c_str());
        return config + "/git/attributes";
    }
    platform.make_folder((std::string(xdg) + "/git").c_str());
    return std::string(xdg) + "/git/attributes";
}

} // namespace

// Checks that git runs and that there is a repository before changing anything, then sets the
// configuration, then the attributes. Each step first compares with what is there, so a run that
// stopped halfway can be repeated and does only what is left.
int git_setup_command(const Words& words)
{
    CommandLine line = command_line(git_setup_entry, words);
    if (!line.operands.empty())
        usage_error("git-setup", "unexpected argument " + line.operands[0]);
    bool global = given(line, global_option) >= 0;
    std::string ignored;
    int found = run_git({"--version"}, &ignored);
    // A missing git can show up in two ways: as a failed start, which run_git gives as -1, or as a
    // child that ends with 127, the usual status for a command not found.
    if (found < 0 || found == 127)
        companion_fail(2, "git cannot be run; install git, or put it on the PATH");
    if (!global && run_git({"rev-parse", "--git-dir"}, &ignored) != 0)
        companion_fail(2, "%s is not in a git repository; run git init first, or give --global", current_folder().c_str());
    std::string program = kesp_db_command();
    // The names tie in with the attribute lines: diff=kesp picks diff.kesp.*, and merge=kesp picks
    // merge.kesp.*. Git fills in %O, %A and %B with temporary files of the base, ours and theirs,
    // and expects the result in %A, hence -o %A. %P is the file's real path, which merge needs to
    // find the NODES.BIN beside it.
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"diff.kesp.textconv", program + " dump --textconv"},
        // The ROUTE line, or the comment above it where a hunk starts between the two.
        {"diff.kesp.xfuncname", "^(ROUTE .*|; Clearance data for .*)$"},
        {"diff.kesp-nodes.textconv", program + " nodes --textconv"},
        {"merge.kesp.name", "kesp-db merge: route databases pair by pair"},
        {"merge.kesp.driver", program + " merge %O %A %B -o %A --name %P"},
    };
    bool changed = false;
    for (const auto& setting : settings) {
        std::vector<std::string> get = {"config"};
        if (global)
            get.push_back("--global");
        std::string now;
        // Without --global this asks for the value in effect, from whichever configuration file it
        // comes. After a --global setup with the same values, a repository therefore needs no
        // settings of its own.
        get.insert(get.end(), {"--get", setting.first});
        if (run_git(get, &now) == 0 && now == setting.second)
            continue;
        std::vector<std::string> set = {"config"};
        if (global)
            set.push_back("--global");
        set.insert(set.end(), {setting.first, setting.second});
        if (run_git(set, &now) != 0)
            companion_fail(2, "git config %s failed; git is not set up whole", setting.first.c_str());
        print_text(Stream::err, "kesp-db: set git's %s%s to: %s\n", global ? "global " : "", setting.first.c_str(),
                   printable(setting.second).c_str());
        changed = true;
    }
    std::string attributes = global ? global_attributes_file() : work_path(".gitattributes");
    std::string shown = global ? attributes : ".gitattributes in " + current_folder();
    // The call must stand on the left of ||: with `changed` first, a new setting above would skip
    // writing the attributes altogether.
    changed = write_attributes(attributes, shown) || changed;
    if (!changed)
        print_text(Stream::err, "kesp-db: git was set up already%s; nothing changed\n", global ? " for this user" : "");
    return 0;
}

const Command git_setup_entry = {
    "git-setup",
    "set git up to diff and merge the data files",
    "usage: kesp-db git-setup [--global]\n"
    "\n"
    "Writes the .gitattributes lines of this folder and the git configuration\n"
    "that make git diff show ROUTES.BIN as routes and NODES.BIN as nodes (a\n"
    "hunk header names the route), and git merge merge ROUTES.BIN pair by pair\n"
    "(kesp-db merge). Runs again without change. Where kesp-db is not on the\n"
    "PATH, the commands name it by its full path.\n"
    "\n"
    "  --global         write the user's git configuration and attributes file\n"
    "                   instead of this repository's\n",
    git_setup_command,
    ValueKind::none,
    false,
    {{global_option, "global", 0, false}},
    nullptr,
    DataFiles::own,
};
