// Runs each workload's kesp command and floor command in turn, round after
// round (interleaved, so that a busy machine slows both alike), with both
// output streams read through pipes, and prints a table of time ratios and
// peak resident memory.
//   bench_runner ROUNDS WORKLOADS
// WORKLOADS has one workload per line: NAME | FOLDER | KESP COMMAND | FLOOR COMMAND
// (commands split at blanks; an argument "@FILE" stands for the lines of FILE,
// and "<FILE" makes FILE the command's standard input, else it reads /dev/null).

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Parses the whole workload list before the first run, so splitting and "@" expansion stay outside
// the timings. main hands each command to run_once, which forks, drains the child's two pipes,
// reaps it and gives back wall time and peak memory as a Sample. The two samples of a round become
// one ratio, and each table row comes from a workload's ratios and its two highest peaks. A
// malformed line ends the program before anything runs; a failed command ends it with status 2.
struct Command {
    std::vector<std::string> words;
    std::string input;  // the file on its standard input, from the folder
};

struct Workload {
    std::string name;
    std::string folder;
    Command kesp;
    Command floor;
};

struct Sample {
    double seconds;
    // From ru_maxrss, which Linux counts in KiB.
    long peak_kib;
};

std::string trim(const std::string& text)
{
    // Only blanks are cut, so a tab stays in the field. Text of blanks alone finds no first
    // character and gives an empty string.
    std::size_t first = text.find_first_not_of(' ');
    std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

Command split_command(const std::string& folder, const std::string& text)
{
    Command command;
    std::vector<std::string>& words = command.words;
    command.input = "/dev/null";
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        // A lone "<" fails the size test and is passed on as an ordinary argument.
        if (word[0] == '<' && word.size() > 1) {
            // Kept relative as written: run_once opens it after changing into the folder. A later
            // "<FILE" replaces an earlier one.
            command.input = word.substr(1);
            continue;
        }
        if (word[0] != '@') {
            words.push_back(word);
            continue;
        }
        std::ifstream list(folder + "/" + word.substr(1));
        std::string line;
        // Each line becomes one argument whole, so unlike words in the workload line it may
        // contain blanks.
        while (std::getline(list, line))
            if (!line.empty())
                words.push_back(line);
    }
    return command;
}

std::vector<Workload> read_workloads(const char* path)
{
    std::vector<Workload> workloads;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::size_t start = 0, bar;
        while ((bar = line.find('|', start)) != std::string::npos) {
            fields.push_back(trim(line.substr(start, bar - start)));
            start = bar + 1;
        }
        // The text after the last bar is a field too, so a good line has exactly three bars.
        fields.push_back(trim(line.substr(start)));
        if (fields.size() != 4) {
            std::fprintf(stderr, "bench_runner: bad line: %s\n", line.c_str());
            std::exit(2);
        }
        workloads.push_back({fields[0], fields[1], split_command(fields[1], fields[2]),
                             split_command(fields[1], fields[3])});
    }
    return workloads;
}

// Runs `command` in `folder`, reads both its output streams to the end.
Sample run_once(const std::string& folder, const Command& command)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    // The clock starts before fork, so process creation and exec count towards the time of both
    // commands.
    auto started = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        close(out[1]);
        close(err[1]);
        // Comes before open and execv, so relative input and program paths are resolved from the
        // workload's folder.
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        int input = open(command.input.c_str(), O_RDONLY);
        if (input < 0 || dup2(input, 0) < 0)
            _exit(127);
        close(input);
        std::vector<char*> argv;
        for (const std::string& word : command.words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its copies of the write ends, or read would never report end of file
    // and the loop below would not finish.
    close(out[1]);
    close(err[1]);
    pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_streams = 2;
    static char sink[1 << 16];
    // Both pipes are drained together: reading one to its end first could leave the child blocked
    // on the other once that pipe is full.
    while (open_streams > 0) {
        poll(streams, 2, -1);
        for (pollfd& stream : streams)
            if (stream.fd >= 0 && stream.revents != 0 && read(stream.fd, sink, sizeof sink) <= 0) {
                close(stream.fd);
                // poll ignores a negative descriptor, so the finished stream stays in the array
                // without waking the loop again.
                stream.fd = -1;
                --open_streams;
            }
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, whereas RUSAGE_CHILDREN would give the largest peak
    // of all children so far.
    wait4(child, &status, 0, &usage);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Exit status 1 still counts as a valid run. The child's own 127, for a failed chdir, open or
    // exec, is caught here.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "bench_runner: %s failed (status %d)\n", command.words[0].c_str(), status);
        std::exit(2);
    }
    return {seconds, usage.ru_maxrss};
}

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value, which main
// ensures by running at least one round.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_runner ROUNDS WORKLOADS\n");
        return 2;
    }
    int rounds = std::max(1, std::atoi(argv[1]));
    std::vector<Workload> workloads = read_workloads(argv[2]);
    std::printf("| workload | kesp / floor, median | min | max | peak RSS, kesp − floor |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Workload& workload : workloads) {
        // One unmeasured run each, to warm the caches.
        run_once(workload.folder, workload.kesp);
        run_once(workload.folder, workload.floor);
        std::vector<double> ratios;
        long kesp_peak = 0, floor_peak = 0;
        for (int round = 0; round < rounds; ++round) {
            Sample kesp, floor;
            // The command that goes first alternates, so neither one always gains or suffers from
            // following the other.
            if (round % 2 == 0) {
                kesp = run_once(workload.folder, workload.kesp);
                floor = run_once(workload.folder, workload.floor);
            } else {
                floor = run_once(workload.folder, workload.floor);
                kesp = run_once(workload.folder, workload.kesp);
            }
            ratios.push_back(kesp.seconds / floor.seconds);
            kesp_peak = std::max(kesp_peak, kesp.peak_kib);
            floor_peak = std::max(floor_peak, floor.peak_kib);
        }
        // Memory is the difference of the two highest peaks, not a median: 3072 KiB against 2048
        // KiB prints +1.00 MiB.
        std::printf("| %s | %.2f | %.2f | %.2f | %+.2f MiB |\n", workload.name.c_str(), median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), (kesp_peak - floor_peak) / 1024.0);
        std::fflush(stdout);
    }
    return 0;
}
