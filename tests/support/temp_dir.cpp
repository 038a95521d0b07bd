/*
 * Gives tests temporary folders and small file helpers. TempDir owns its folder from construction
 * to destruction, while death_test_folder only works out a path and creates nothing. Files are
 * read and written in binary mode, so line ends come back as they were stored, and failures to
 * open or write are thrown.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    // Tests may start programs from several threads at once.
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("kesp-test-" + std::to_string(random()));
        std::error_code error;
        // False also when the folder already exists, so another process's folder is not taken
        // over; the next attempt draws a new name.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code error;
    fs::remove_all(path_, error);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path)
{
    std::error_code error;
    // The link itself is looked at, so a link whose target is gone still counts as existing.
    return fs::exists(fs::symlink_status(path, error));
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no set order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string death_test_folder(const std::string& name)
{
    // Set once by the first process of a run; a death test's child inherits it.
    const char* const variable = "KESP_TEST_RUN";
    const char* run = std::getenv(variable);
    // The first call makes the id and later ones read it back, so a name keeps its path throughout
    // the run.
    std::string id = run != nullptr ? run : std::to_string(std::random_device{}()) + std::to_string(std::rand());
    if (run == nullptr) {
#ifdef _WIN32
        _putenv_s(variable, id.c_str());
#else
        setenv(variable, id.c_str(), 1);
#endif
    }
    return std::filesystem::temp_directory_path().string() + "/kesp-" + id + "-" + name;
}
