// kesp-db sample: the synthetic sample database, for trying kesp out.
#include <cerrno>
#include <cstring>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/store/store_commands.h"
#include "companion/store/backups.h"
#include "companion/store/sample_database.h"
#include "database/route_store.h"
#include "platform/platform.h"
#include "output/process_output.h"

namespace {

// Makes `folder` (taken in the work folder) the work folder, creating it (not
// its parents) when it does not exist.
void enter_folder(const std::string& folder)
{
    std::string path = folder;
    // The size test keeps a path of nothing but slashes from becoming empty: "//" ends as "/".
    while (path.size() > 1 && base_name_of(path).empty())
        path.pop_back();  // "dir/" is dir
    std::string here = work_path(path);
    int kind = platform.file_kind(here.c_str());
    // An unknown kind is tried too: if the folder is there after all, making it fails with EEXIST,
    // which is let through to the check further down.
    if (kind == kind_missing || kind == kind_unknown) {
        std::string parent = base_name_of(path) == path ? "" : folder_of(path);
        // A bare name such as "demo" has no parent part, so nothing is checked. EACCES does not
        // show that the parent is missing, so it is left to make_folder to succeed or give the
        // error to report.
        int problem = parent.empty() ? 0 : platform.folder_problem(work_path(parent).c_str());
        if (problem != 0 && problem != EACCES)
            companion_fail(2, "can't make folder %s: its parent %s does not exist; make it first", folder.c_str(),
                           parent.c_str());
        if (!platform.make_folder(here.c_str()) && errno != EEXIST)
            companion_fail(2, "can't make folder %s: %s", folder.c_str(), std::strerror(errno));
    }
    // Reached for a folder just made and for one that was there before; something that exists but
    // is no folder is caught here too.
    int problem = platform.folder_problem(here.c_str());
    if (problem != 0)
        companion_fail(2, "can't change to folder %s: %s", folder.c_str(), std::strerror(problem));
    set_work_folder(here);
}

// These ids tie the option rows in sample_entry to the given() calls in sample_command.
enum Option { force_option, no_backup_option };

} // namespace

int sample_command(const Words& words)
{
    CommandLine line = command_line(sample_entry, words);
    if (line.operands.size() > 1)
        usage_error("sample", "unexpected argument " + line.operands[1]);
    bool force = given(line, force_option) >= 0;
    // The folder must be entered before lock_routes, which locks whatever work_folder() then
    // names; the existence check and the writing follow in that same folder.
    if (!line.operands.empty()) {
        if (line.operands[0].empty())
            usage_error("sample", "the folder name is empty");
        enter_folder(line.operands[0]);
    }
    if (lock_routes("kesp-db", work_folder()))
        return not_run_after_finishing("sample");
    // Looked at under the lock; creating fails anyway when a name turns up.
    if (!force)
        for (const char* name : {"nodes.bin", "routes.bin"}) {
            std::string existing = existing_data_file(name);
            if (!existing.empty())
                companion_fail(1, "%s exists already in %s; --force replaces the data files", existing.c_str(),
                               current_folder().c_str());
        }
    // Made only after the refusals above, so a refused run does no generating and leaves the node
    // database alone.
    SampleDatabase sample = make_sample_database();
    // Both written and synced before either is put in place: a failure keeps both old files.
    const std::vector<DataFile> files = {{"nodes.bin", "NODES.BIN", &sample.nodes},
                                         {"routes.bin", "ROUTES.BIN", &sample.routes}};
    // Backups are kept unless --no-backup was given. Without --force the files are written as
    // create_new, so the check above is not the only guard against overwriting.
    if (force)
        replace_keeping_backups(files, given(line, no_backup_option) < 0);
    else
        write_data_files(files, WriteMode::create_new);
    print_text(Stream::err, "kesp-db: wrote the sample NODES.BIN and ROUTES.BIN in %s\n", current_folder().c_str());
    return 0;
}

// A const at namespace scope is local to its source file by default; the extern declaration in
// store_commands.h gives this one external linkage and lets sample_command use it above its
// definition.
const Command sample_entry = {
    "sample",
    "write the synthetic sample database",
    "usage: kesp-db sample [DIR] [--force [--no-backup]]\n"
    "\n"
    "Writes the synthetic sample database (NODES.BIN and ROUTES.BIN, invented\n"
    "stations and routes for trying kesp out) into DIR, or the current folder.\n"
    "DIR is made when its parent folder exists.\n"
    "\n"
    "  --force          replace existing data files, keeping each as NAME.bak\n"
    "  --no-backup      keep no backups\n",
    sample_command,
    ValueKind::folder,
    false,
    {{force_option, "force", 0, false},
     {no_backup_option, "no-backup", 0, false}},
    nullptr,
    DataFiles::own,
};
