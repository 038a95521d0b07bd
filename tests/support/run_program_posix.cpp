/*
 * Starts a program as a child process with its standard streams redirected, waits for it, and
 * turns its end into a RunResult. Output goes through files in a temporary folder, which must be
 * read before run_program returns and the folder is removed.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

const char* const banner = "kesp 1.00 by Quillmere - Orvex flight plan editor\n";

std::string built_file(const std::string& name)
{
    return std::string(KESP_BUILD_DIR) + "/" + name;
}

std::string built_program(const std::string& name)
{
    return built_file(name);
}

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& stdout_path)
{
    TempDir capture;
    std::string out_path = stdout_path.empty() ? capture.file("out") : stdout_path;
    std::string err_path = capture.file("err");

    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into words, which must stay unchanged until execv has used them.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // A pipe whose reading end is closed before the child starts: every write fails.
    int closed_pipe_ends[2] = {-1, -1};
    if (stdout_path == stdout_to_closed_pipe) {
        if (pipe(closed_pipe_ends) != 0)
            throw std::runtime_error("pipe failed");
        close(closed_pipe_ends[0]);
    }

    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = closed_pipe_ends[1] >= 0 ? closed_pipe_ends[1]
                                            : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The capture files are opened before chdir, so a relative stdout_path is taken from the
        // caller's folder, while a relative program path is looked up in the new one. _exit leaves
        // without flushing stdio buffers copied from the parent.
        if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0)
            _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(program.c_str(), argv.data());
        _exit(121);
    }
    if (closed_pipe_ends[1] >= 0)
        close(closed_pipe_ends[1]);
    int wait_status = 0;
    if (waitpid(child, &wait_status, 0) != child)
        throw std::runtime_error("waitpid failed");
    RunResult result;
    // A child ended by a signal gets 128 plus its number, so signal 11 gives 139.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    result.out = stdout_path.empty() ? read_file(out_path) : "";
    result.err = read_file(err_path);
    return result;
}
