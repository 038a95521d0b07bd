/*
 * Runs kesp, or just its two database loads, against files held in memory instead of on disk.
 */
#include "support/memory_platform.h"

#include "database/node_database.h"
#include "database/route_store.h"
#include "diagnostics/run_scope.h"
#include "driver/run.h"
#include "diagnostics/finding.h"

// `words` must hold at least the program name, because the copy starts one past its beginning.
int run_in_memory(std::vector<std::string> words, const Platform& table)
{
    memory_operations = 0;
    memory_out.clear();
    memory_err.clear();
    return run_kesp(std::vector<std::string>(words.begin() + 1, words.end()), table);
}

bool load_in_memory(const std::string& nodes, const std::string& routes)
{
    memory_files = {{"NODES.BIN", nodes}, {"ROUTES.BIN", routes}};
    memory_err.clear();
    // As a run starts: a listing kept from before saw other files.
    return run_scoped(memory_platform(), finding_sink, reset_run_state, [] {
               load_nodes("");
               load_routes("");
           }) == run_not_ended;
}
