#pragma once
// A fresh folder with NODES.BIN and ROUTES.BIN, and the real kesp binary run in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fixtures.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

class KespRun : public testing::Test {
protected:
    void SetUp() override
    {
        write_file(folder.file("NODES.BIN"), standard_nodes_bin());
        write_file(folder.file("ROUTES.BIN"), full_routes_bin());
    }

    RunResult kesp(const std::vector<std::string>& arguments, const std::string& stdout_path = "")
    {
        return run_program(built_program("kesp"), arguments, folder.path(), stdout_path);
    }

    // Writes `text` as plan.txt and runs kesp on it.
    RunResult plan(const std::string& text)
    {
        write_file(folder.file("plan.txt"), text);
        return kesp({"plan.txt"});
    }

    std::string routes() const { return read_file(folder.file("ROUTES.BIN")); }

    TempDir folder;
};

// The banner followed by `text`.
inline std::string after_banner(const std::string& text)
{
    return std::string(banner) + text;
}

// `text` with `folder`, as a program names its current folder in messages, written DIR.
inline std::string with_dir(std::string text, const std::string& folder)
{
    const std::string shown = std::filesystem::canonical(folder).string();
    for (std::size_t at = text.find(shown); at != std::string::npos; at = text.find(shown, at + 3))
        text.replace(at, shown.size(), "DIR");
    return text;
}
