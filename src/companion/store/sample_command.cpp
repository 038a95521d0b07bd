// kesp-db sample: the synthetic sample database, for trying kesp out.
#include <cerrno>
#include <cstring>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/store/backups.h"
#include "companion/store/sample_database.h"
#include "database/route_store.h"
#include "platform/platform.h"
#include "platform/process_output.h"

namespace {

// Makes `folder` (taken in the work folder) the work folder, creating it (not
// its parents) when it does not exist.
void enter_folder(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && base_name_of(path).empty())
        path.pop_back();  // "dir/" is dir
    std::string here = work_path(path);
    int kind = platform.file_kind(here.c_str());
    if (kind == kind_missing || kind == kind_unknown) {
        std::string parent = base_name_of(path) == path ? "" : folder_of(path);
        int problem = parent.empty() ? 0 : platform.folder_problem(work_path(parent).c_str());
        if (problem != 0 && problem != EACCES)
            companion_fail(2, "can't make folder %s: its parent %s does not exist; make it first", folder.c_str(),
                           parent.c_str());
        if (!platform.make_folder(here.c_str()) && errno != EEXIST)
            companion_fail(2, "can't make folder %s: %s", folder.c_str(), std::strerror(errno));
    }
    int problem = platform.folder_problem(here.c_str());
    if (problem != 0)
        companion_fail(2, "can't change to folder %s: %s", folder.c_str(), std::strerror(problem));
    set_work_folder(here);
}

} // namespace

const CommandRules sample_rules = {"sample", ValueKind::folder, false, {{"force", 0, false}, {"no-backup", 0, false}}};

int sample_command(const Words& words)
{
    CommandLine line = command_line("sample", words, sample_rules.options);
    if (line.operands.size() > 1)
        usage_error("sample", "unexpected argument " + line.operands[1]);
    enum { force_option, no_backup };
    bool force = given(line, force_option) >= 0;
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
    SampleDatabase sample = make_sample_database();
    // Both written and synced before either is put in place: a failure keeps both old files.
    const std::vector<DataFile> files = {{"nodes.bin", "NODES.BIN", &sample.nodes},
                                         {"routes.bin", "ROUTES.BIN", &sample.routes}};
    if (force)
        replace_keeping_backups(files, given(line, no_backup) < 0);
    else
        write_data_files(files, WriteMode::create_new);
    print_text(Stream::err, "kesp-db: wrote the sample NODES.BIN and ROUTES.BIN in %s\n", current_folder().c_str());
    return 0;
}
