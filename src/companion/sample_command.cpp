// kesp-db sample: the synthetic sample database, for trying kesp out.
#include <filesystem>
#include <system_error>

#include "companion/companion.h"
#include "companion/sample_database.h"
#include "database/route_store.h"
#include "platform/process_output.h"

int sample_command(const Words& words)
{
    bool force = false;
    std::string folder;
    for (const std::string& word : words) {
        if (word == "--force")
            force = true;
        else if (!word.empty() && word[0] == '-')
            usage_error("sample", "unknown option " + word);
        else if (folder.empty())
            folder = word;
        else
            usage_error("sample", "unexpected argument " + word);
    }
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        std::filesystem::current_path(folder, error);
        if (error)
            companion_fail(2, "can't change to folder %s", folder.c_str());
    }
    lock_routes("kesp-db");
    if (!force)
        for (const char* name : {"nodes.bin", "routes.bin"})
            if (!existing_data_file(name).empty())
                companion_fail(1, "%s exists already; --force replaces the data files",
                               existing_data_file(name).c_str());
    SampleDatabase sample = make_sample_database();
    write_data_file("nodes.bin", "NODES.BIN", sample.nodes);
    write_data_file("routes.bin", "ROUTES.BIN", sample.routes);
    put_text(Stream::out, "wrote the sample NODES.BIN and ROUTES.BIN\n");
    return 0;
}
