/*
 * Starts a program on Windows with its standard handles redirected, waits for it to end and
 * returns its status and output. The output goes to files rather than pipes, so a child that
 * prints a lot cannot block on a full pipe while the parent waits. The arguments are quoted into
 * one string, because CreateProcessA takes a command line and not a list.
 */
#include "support/run_program.h"

#include <stdexcept>
#include <windows.h>

#include "support/temp_dir.h"

const char* const banner = "kesp 1.00 by Quillmere - Orvex flight plan editor\n";

namespace {

// One argument quoted the way the C runtime splits a command line.
std::string quoted(const std::string& argument)
{
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string out = "\"";
    std::size_t backslashes = 0;
    // Backslashes are held back until the next character is known. Before a quote they are doubled
    // and one more escapes the quote, so a\"b becomes a\\\"b; elsewhere they stay as they are.
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    // Doubled, or the last one would escape the closing quote.
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

// The handle is marked inheritable, without which the child could not use it. For reading, the NUL
// device is opened whatever `path` says, so the child meets the end of its input at once.
HANDLE inheritable(const std::string& path, bool writing)
{
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
    HANDLE file = writing ? CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                          : CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    return file;
}

} // namespace

std::string built_file(const std::string& name)
{
    // Starts from the running test program and not from the working folder, which a test may
    // change.
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string folder(module, length);
    return folder.substr(0, folder.find_last_of("\\/")) + "\\" + name;
}

std::string built_program(const std::string& name)
{
    return built_file(name + ".exe");
}

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& stdout_path)
{
    TempDir capture;
    std::string out_path = stdout_path.empty() ? capture.file("out") : stdout_path;
    std::string err_path = capture.file("err");

    std::string command = quoted(program);
    for (const std::string& argument : arguments)
        command += " " + quoted(argument);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable("NUL", false);
    startup.hStdOutput = inheritable(out_path, true);
    startup.hStdError = inheritable(err_path, true);
    PROCESS_INFORMATION process = {};
    // Under wine on a loaded machine a start now and then fails for want of
    // the system's own resources; a moment later it works.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0)
            Sleep(500);
        started = CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                                 &startup, &process);
    }
    // The child holds its own copies by now, and the parent's are closed whether or not it
    // started.
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started)
        throw std::runtime_error("cannot start " + program);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    RunResult result;
    // Keeps the low eight bits, the range of a POSIX exit status: -1 comes back as 255.
    result.status = static_cast<int>(exit_code & 0xFF);
    result.out = stdout_path.empty() ? read_file(out_path) : "";
    result.err = read_file(err_path);
    return result;
}
