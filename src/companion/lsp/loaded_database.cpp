#include "companion/lsp/loaded_database.h"

#include <cerrno>

#include "companion/companion.h"
#include "companion/lsp/document_uri.h"
#include "companion/lsp/lsp_server.h"
#include "companion/lsp/server_output.h"
#include "companion/store/node_table.h"
#include "database/data_file_names.h"
#include "database/interrupted_replacement.h"
#include "database/node_database.h"
#include "database/route_store.h"
#include "platform/platform.h"

namespace {

std::string file_signature(const std::string& path)
{
    std::uint64_t size = 0;
    std::int64_t changed = 0;
    if (!platform.file_stamp(path.c_str(), &size, &changed))
        return "-";
    return std::to_string(size) + "@" + std::to_string(changed);
}

// The data files of `folder` by kesp's name rules, as a signature; "" when
// it holds no NODES.BIN.
std::string folder_signature(const std::string& folder)
{
    if (folder.empty() || platform.folder_problem(folder.c_str()) != 0)
        return "";
    forget_folder_listing();
    std::string nodes = find_data_file(folder, "nodes.bin");
    std::string routes = find_data_file(folder, "routes.bin");
    std::string signature;
    if (platform.file_kind(nodes.c_str()) == kind_regular)
        signature = nodes + ":" + file_signature(nodes) + " " + routes + ":" + file_signature(routes);
    forget_folder_listing();
    return signature;
}

// The error that ended a load, kept by the server's sink (set where each
// load starts), and the reason the system gave for the last one.
struct LoadProblem {
    Finding finding;
    int error;
};

LoadProblem load_problem;

// A load's error ends the load, not the server.
void keep_load_problem(Finding& finding)
{
    if (finding.severity != Severity::error)
        return;
    load_problem.error = errno;
    load_problem.finding = finding;
    throw RunEnded{finding.status};
}

// The problem of a load as kesp-db says it, chosen by the finding's code.
std::string kesp_message(const LoadProblem& problem, const std::string& folder)
{
    return "kesp-db: " + data_file_text(problem.finding, problem.error, whole_folder(folder)).text;
}

// Runs `load` with its errors kept instead of said; false (the message in
// *problem) when one ended it. Whatever ends the run ends only the load.
template <typename Load>
bool load_surviving(Load load, const std::string& folder, std::string* problem)
{
    Platform surviving = platform;
    surviving.exit_process = throw_run_ended;
    if (run_scoped(surviving, {keep_load_problem, false, false, nullptr}, nullptr, load) == run_not_ended)
        return true;
    if (problem->empty())
        *problem = kesp_message(load_problem, folder);
    return false;
}

void load_database(LanguageServer& server, const std::string& folder, const std::string& signature)
{
    LoadedDatabase& database = server.database;
    database = LoadedDatabase{folder, signature, false, false, "", {}};
    forget_folder_listing();
    // Said in the log; the words the editor shows when it cannot be finished.
    load_problem.finding = Finding{};
    load_problem.finding.kind = FindingKind::replacement_unfinished;
    load_problem.finding.message =
        "can't finish replacing the data files, which an interrupted run began; see kesp-db check";
    load_problem.finding.status = 2;
    database.nodes = load_surviving(
        [&] {
            finish_interrupted_replacement("kesp-db", folder, whole_folder(folder), false);
            load_nodes(folder);
        },
        folder, &database.problem);
    if (database.nodes) {
        std::vector<NodeEntry> table;
        std::string ignored;
        load_surviving([&] { table = read_node_table(folder); }, folder, &ignored);
        database.frequency.assign(static_cast<std::size_t>(node_database.count) + 1, "");
        for (const NodeEntry& entry : table)
            if (entry.index <= node_database.count)
                database.frequency[static_cast<std::size_t>(entry.index)] = entry.frequency;
        database.routes = load_surviving([&] { load_routes(folder); }, folder, &database.problem);
    } else {
        node_database.count = 0;
    }
    forget_folder_listing();
    log_line(server, "database " + folder + (database.problem.empty() ? "" : ": " + database.problem));
}

} // namespace

// Makes the database for `uri` the loaded one, reloading it when its files
// changed; the folders looked in, for the message when there is none.
std::string prepare_database(LanguageServer& server, const std::string& uri)
{
    std::string beside = uri_folder(uri);
    std::string folder = beside;
    std::string signature = folder_signature(beside);
    if (signature.empty()) {
        folder = server.configured_database;
        signature = folder_signature(folder);
    }
    if (signature.empty()) {
        server.database = LoadedDatabase{"", "", false, false, "", {}};
        node_database.count = 0;
        std::string looked = beside.empty() ? "" : beside + " (beside the plan)";
        if (!server.configured_database.empty())
            looked += (looked.empty() ? "" : " and in ") + server.configured_database + " (kesp.database)";
        return looked.empty() ? "no folder beside the plan and no kesp.database setting" : looked;
    }
    if (folder != server.database.folder || signature != server.database.signature)
        load_database(server, folder, signature);
    return "";
}

DatabaseView database_view(const LanguageServer& server)
{
    return {server.database.nodes, server.database.routes, &server.database.frequency};
}

// ROUTES.BIN as loaded kept aside, when a lint may file in memory.
void keep_routes(LanguageServer& server)
{
    if (server.database.nodes && server.database.routes)
        keep_loaded_routes(&server.loaded_routes, server.database.folder + "\n" + server.database.signature);
}
