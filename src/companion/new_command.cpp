// kesp-db new: a ROUTES.BIN with an index and no routes.
#include "companion/companion.h"
#include "database/route_store.h"
#include "platform/process_output.h"

int new_command(const Words& words)
{
    bool force = false;
    for (const std::string& word : words) {
        if (word == "--force")
            force = true;
        else
            usage_error("new", "unexpected argument " + word);
    }
    lock_routes("kesp-db");
    // Looked at under the lock; creating fails anyway when the name turns up.
    if (!force && !existing_data_file("routes.bin").empty())
        companion_fail(1, "ROUTES.BIN exists already; --force replaces it");
    const std::string index(route_index_size, '\0');
    write_data_files({{"routes.bin", "ROUTES.BIN", &index}}, force ? WriteMode::replace : WriteMode::create_new);
    put_text(Stream::out, "wrote ROUTES.BIN: an index with no routes\n");
    return 0;
}
