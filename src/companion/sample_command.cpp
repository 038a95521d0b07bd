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
    // Looked at under the lock; creating fails anyway when a name turns up.
    if (!force)
        for (const char* name : {"nodes.bin", "routes.bin"}) {
            std::string existing = existing_data_file(name);
            if (!existing.empty())
                companion_fail(1, "%s exists already; --force replaces the data files", existing.c_str());
        }
    SampleDatabase sample = make_sample_database();
    // Both written and synced before either is put in place: a failure keeps both old files.
    write_data_files({{"nodes.bin", "NODES.BIN", &sample.nodes}, {"routes.bin", "ROUTES.BIN", &sample.routes}},
                     force ? WriteMode::replace : WriteMode::create_new);
    put_text(Stream::out, "wrote the sample NODES.BIN and ROUTES.BIN\n");
    return 0;
}
