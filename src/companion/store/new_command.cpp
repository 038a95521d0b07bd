// kesp-db new: a ROUTES.BIN with an index and no routes.
#include <cstdint>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/store/store_commands.h"
#include "companion/store/backups.h"
#include "database/route_store.h"
#include "output/process_output.h"

namespace {

enum Option { force_option, no_backup_option };

} // namespace

int new_command(const Words& words)
{
    // The parse takes its option list from new_entry at the end, so an id in Option and its row
    // there must stay matched.
    CommandLine line = command_line(new_entry, words);
    if (!line.operands.empty())
        usage_error("new", "unexpected argument " + line.operands[0]);
    // given() answers the option's position in the line, counted from 0, and a negative number
    // when it is absent. Position 0 therefore counts as given, and the test must be >= 0.
    bool force = given(line, force_option) >= 0;
    lock_routes("kesp-db", work_folder());
    // Looked at under the lock; creating fails anyway when the name turns up.
    if (!force && !existing_data_file("routes.bin").empty())
        companion_fail(1, "ROUTES.BIN exists already in %s; --force replaces it", current_folder().c_str());
    // The array starts with no defined contents, so empty_route_index() has to fill it before
    // routes_file_bytes() reads it. With 26 airports it takes 26 * 26 * 2 = 1352 bytes, the size
    // the usage text names.
    std::uint16_t entries[primary_airport_count][primary_airport_count];
    empty_route_index(entries);
    // The second argument is the record data that follows the index; empty here, it leaves the
    // index alone. Both writers below take the string by pointer, so it must live until they
    // return.
    const std::string index = routes_file_bytes(entries, "");
    if (force)
        replace_keeping_backups({{"routes.bin", "ROUTES.BIN", &index}}, given(line, no_backup_option) < 0);
    else
        write_data_files({{"routes.bin", "ROUTES.BIN", &index}}, WriteMode::create_new);
    print_text(Stream::err, "kesp-db: wrote ROUTES.BIN in %s: an index with no routes\n", current_folder().c_str());
    return 0;
}

const Command new_entry = {
    "new",
    "write a ROUTES.BIN that holds no routes",
    "usage: kesp-db new [--force [--no-backup]]\n"
    "\n"
    "Writes a ROUTES.BIN of an index with no routes (1352 zero bytes), ready for\n"
    "kesp to file into.\n"
    "\n"
    "  --force          replace an existing ROUTES.BIN, keeping it as ROUTES.BIN.bak\n"
    "  --no-backup      keep no backup\n",
    new_command,
    ValueKind::none,
    false,
    {{force_option, "force", 0, false},
     {no_backup_option, "no-backup", 0, false}},
    nullptr,
    DataFiles::replaced,
};
