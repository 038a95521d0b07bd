#pragma once
// Runs the built kesp binary in a folder and collects what it printed.

#include <string>
#include <vector>

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` in `folder`, standard input empty. When
// `stdout_path` is given, standard output goes there instead of being
// collected; stdout_to_closed_pipe (POSIX only) makes it a pipe nobody reads.
RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& stdout_path = "");

// The path of a program built beside the tests ("kesp", "kesp-db"),
// or of another file there.
std::string built_file(const std::string& name);
std::string built_program(const std::string& name);

constexpr const char* stdout_to_closed_pipe = "<closed pipe>";

// The banner every run prints first.
extern const char* const banner;
