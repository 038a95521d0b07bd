// kesp-db file: kesp's own filing of plans, with a backup that restore puts
// back, and the routes it changed said after; --dry-run files into memory
// only and shows the diff the filing would make.
#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/store/store_commands.h"
#include "companion/safe_text.h"
#include "companion/store/backups.h"
#include "companion/store/database_diff.h"
#include "companion/store/filing_overlay.h"
#include "database/data_file_names.h"
#include "database/route_store.h"
#include "driver/run.h"
#include "platform/platform.h"
#include "output/process_output.h"

namespace {

enum Option { dry_run_option };

// The data file as it is now; "" where it cannot be read (kesp's own run says why).
std::string current_bytes(const char* lower_case_name)
{
    std::string bytes;
    // The limit is 16u << 20, or 16777216 bytes. An unreadable file and an empty one both give "",
    // so a filing that creates ROUTES.BIN still differs from the old state.
    if (read_whole_file(find_data_file(work_folder(), lower_case_name), &bytes, true, 16u << 20) != ReadResult::read)
        return "";
    return bytes;
}

} // namespace

// All the plans are filed as one unit: each runs through kesp against the same overlay, so the
// second plan sees the routes of the first, and the data file is replaced once at the end. With
// three plans and the third refused, the first two are dropped with it and kesp's status is
// returned.
int file_command(const Words& words)
{
    CommandLine line = command_line(file_entry, words);
    if (line.operands.empty())
        usage_error("file", "give the plan to file");
    bool dry_run = given(line, dry_run_option) >= 0;
    // Held from the first read to the last write, so that no other filing lands between.
    if (!dry_run)
        lock_routes("kesp-db", work_folder());
    // Must be read before the first plan runs and, for a real filing, under the lock: the
    // comparison and the printed diff below both take these bytes as the old state.
    DatabaseBytes before = {"ROUTES.BIN", current_bytes("nodes.bin"), current_bytes("routes.bin")};
    clear_filing_overlay();
    const Platform overlay = filing_overlay(platform);
    for (const std::string& plan : line.operands) {
        flush_output();
        int status = run_kesp({plan}, overlay);
        if (status != 0) {
            print_text(Stream::err, "kesp-db: kesp refused %s; %s\n", printable(plan).c_str(),
                       dry_run ? "it would file nothing" : "nothing was filed, ROUTES.BIN is as it was");
            clear_filing_overlay();
            return status;
        }
    }
    std::string after;
    bool written = overlay_written("routes.bin", &after);
    // overlay_written has copied the bytes into `after`, so the overlay can be emptied here, ahead
    // of the returns below.
    clear_filing_overlay();
    // kesp may write the file and still leave the same bytes. Returning here keeps
    // replace_keeping_backups from running, so an earlier backup stays what it was.
    if (!written || after == before.routes) {
        print_text(Stream::err, "kesp-db: the filing changes no route; %s\n",
                   dry_run ? "it would write nothing" : "ROUTES.BIN is as it was");
        return 0;
    }
    // Only the routes are written back, so both sides of the diff are given the same nodes.
    DatabaseBytes filed = {dry_run ? "ROUTES.BIN filed" : "ROUTES.BIN", before.nodes, after};
    if (dry_run) {
        DiffLook look;
        print_database_diff(before, filed, look);
        print_text(Stream::err, "kesp-db: --dry-run: nothing was written; kesp-db file without it files the plan%s\n",
                   line.operands.size() == 1 ? "" : "s");
        return 0;
    }
    // The filing reaches the data file only here: a refused plan, an unchanged file and a dry run
    // have all returned by now.
    replace_keeping_backups({{"routes.bin", "ROUTES.BIN", &after}}, true);
    DiffLook look;
    look.stat = true;
    print_database_diff(before, filed, look);
    return 0;
}

const Command file_entry = {
    "file",
    "file plans as kesp does, keeping a backup, or show what they would change",
    "usage: kesp-db file [--dry-run] PLAN...\n"
    "\n"
    "Files each PLAN in turn exactly as kesp PLAN would (kesp's own run: the same\n"
    "messages, statuses and ROUTES.BIN bytes), but keeps the old ROUTES.BIN as\n"
    "ROUTES.BIN.bak first, so that kesp-db restore undoes the filing, and then\n"
    "prints what changed, a line a route (diff --stat's lines). When kesp refuses\n"
    "a plan, nothing is filed and the status is kesp's.\n"
    "\n"
    "  --dry-run        file into memory only and print the diff the filing would\n"
    "                   make (kesp-db diff's text); write nothing. Status 0 when it\n"
    "                   would file, 1 when kesp would refuse a plan\n",
    file_command,
    ValueKind::plan,
    true,
    {{dry_run_option, "dry-run", 0, false}},
    nullptr,
    DataFiles::replaced_unless_dry_run,
};
