// kesp-db new: a ROUTES.BIN with an index and no routes.
#include <cstdint>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/store/backups.h"
#include "database/route_store.h"
#include "platform/process_output.h"

const CommandRules new_rules = {"new", ValueKind::none, false, {{"force", 0, false}, {"no-backup", 0, false}}};

int new_command(const Words& words)
{
    CommandLine line = command_line("new", words, new_rules.options);
    if (!line.operands.empty())
        usage_error("new", "unexpected argument " + line.operands[0]);
    // These are positions in new_rules.options, so both lists must keep the same order.
    enum { force_option, no_backup };
    bool force = given(line, force_option) >= 0;
    // Taken before the folder is looked at, so that another holder of the lock can't add the file
    // between the check and the write.
    lock_routes("kesp-db", work_folder());
    // Looked at under the lock; creating fails anyway when the name turns up.
    if (!force && !existing_data_file("routes.bin").empty())
        companion_fail(1, "ROUTES.BIN exists already in %s; --force replaces it", current_folder().c_str());
    std::uint16_t entries[primary_airport_count][primary_airport_count];
    empty_route_index(entries);
    // The route data is empty, so the file holds what the index alone needs.
    const std::string index = routes_file_bytes(entries, "");
    // --no-backup matters only together with --force: without it the file must be new, and there
    // is nothing to keep.
    if (force)
        replace_keeping_backups({{"routes.bin", "ROUTES.BIN", &index}}, given(line, no_backup) < 0);
    else
        write_data_files({{"routes.bin", "ROUTES.BIN", &index}}, WriteMode::create_new);
    print_text(Stream::err, "kesp-db: wrote ROUTES.BIN in %s: an index with no routes\n", current_folder().c_str());
    return 0;
}
