// kesp-db compact: ROUTES.BIN without the bytes that no route reaches.
#include <cstdint>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/store/store_commands.h"
#include "companion/store/backups.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "output/process_output.h"

namespace {

// Side of the square index: one row and one column for each primary airport.
constexpr int n = primary_airport_count;

// covered[k]: whether byte k of the route data belongs to some route entry's record.
std::vector<bool> covered_bytes()
{
    // Walks the index entry by entry, so two entries that point at one record mark the same bytes
    // twice, which changes nothing. Bytes left false are the ones compact_command drops, so a
    // record missed here would be lost.
    const RouteStore& routes = settled_routes();
    std::vector<bool> covered(routes.data_length, false);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            long length = 0;
            // The diagonal is passed over here and again when the entries are moved, so what it
            // holds never keeps a byte.
            if (i == j || routes.kind[i][j] != EntryKind::route || stored_record(i, j, &length) == nullptr)
                continue;
            for (long k = 0; k < length; ++k)
                covered[routes.index[i][j] + static_cast<std::size_t>(k)] = true;
        }
    return covered;
}

enum Option { no_backup_option };

} // namespace

int compact_command(const Words& words)
{
    const RouteStore& routes = settled_routes();
    CommandLine line = command_line(compact_entry, words);
    if (!line.operands.empty())
        usage_error("compact", "unexpected argument " + line.operands[0]);
    // The lock comes before the load, so the routes read here are the ones replaced below.
    lock_routes("kesp-db", work_folder());
    load_routes(work_folder());
    // A damaged entry marks no bytes in covered_bytes, so going on would drop what is left of its
    // record. The run ends here with status 1, before anything is written.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j && routes.kind[i][j] == EntryKind::damaged)
                companion_fail(1, "ROUTES.BIN in %s holds damaged routes; file them again first (kesp-db check lists them)",
                               current_folder().c_str());

    std::vector<bool> covered = covered_bytes();
    // dropped_before[k] counts the unused bytes ahead of byte k. With bytes 10 to 14 unused and no
    // others, dropped_before[15] is 5, so an entry of 15 becomes 10, while an entry of 0 stays 0.
    // The extra element gives the loop room to write k + 1 at the last byte.
    std::vector<std::uint16_t> dropped_before(covered.size() + 1, 0);
    std::string data;
    // Bytes keep their order, and no byte inside a record is dropped, so each record stays in one
    // piece.
    for (std::size_t k = 0; k < covered.size(); ++k) {
        dropped_before[k + 1] = static_cast<std::uint16_t>(dropped_before[k] + (covered[k] ? 0 : 1));
        if (covered[k])
            data.push_back(static_cast<char>(routes.data[k]));
    }
    std::size_t dropped = covered.size() - data.size();
    // Leaves before the replacement, so a file with nothing to drop is not rewritten and gets no
    // new backup.
    if (dropped == 0) {
        print_text(Stream::err, "kesp-db: ROUTES.BIN in %s has no unused bytes; nothing to do\n",
                   current_folder().c_str());
        return 0;
    }

    std::uint16_t entries[n][n];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            std::uint16_t entry = routes.index[i][j];
            // The diagonal and entries that hold no route stay as read.
            if (i != j && routes.kind[i][j] == EntryKind::route)
                entry = static_cast<std::uint16_t>(entry - dropped_before[entry]);
            entries[i][j] = entry;
        }
    const std::string bytes = routes_file_bytes(entries, data);
    // given is below zero when --no-backup is absent, and then the backup is kept.
    replace_keeping_backups({{"routes.bin", "ROUTES.BIN", &bytes}}, given(line, no_backup_option) < 0);
    print_text(Stream::err, "kesp-db: removed %zu unused bytes from ROUTES.BIN in %s\n", dropped,
               current_folder().c_str());
    return 0;
}

const Command compact_entry = {
    "compact",
    "drop the bytes of ROUTES.BIN that no route uses",
    "usage: kesp-db compact [--no-backup]\n"
    "\n"
    "Rewrites ROUTES.BIN without the route bytes that no index entry reaches;\n"
    "every pair reports as before. Refused while routes are damaged. The old\n"
    "file is kept as ROUTES.BIN.bak.\n"
    "\n"
    "  --no-backup      keep no backup\n",
    compact_command,
    ValueKind::none,
    false,
    {{no_backup_option, "no-backup", 0, false}},
    nullptr,
    DataFiles::replaced,
};
