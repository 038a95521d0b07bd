#pragma once
// A fresh, empty folder for one test, removed with everything in it afterwards.

#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder);

// The path of a folder in the system's temporary folder named after `name`
// and this test run: the same in a death test's child, which runs the test
// again in a new process, and another in each test process that runs at the
// same time, so that two of them never share it.
std::string death_test_folder(const std::string& name);
