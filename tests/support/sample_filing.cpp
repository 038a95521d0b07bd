/*
 * Loads the sample database through in-memory files, files plans into it and lists the routes
 * stored. All of this shares memory_files, and the loads share one node database and route store,
 * so each load replaces the one before: after stored_pairs, the routes it was given are the ones
 * loaded.
 */
#include "support/sample_filing.h"

#include "database/data_file_names.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_store.h"
#include "support/memory_platform.h"

namespace {

void load_in_memory_platform(const std::string& routes)
{
    memory_files = {{"NODES.BIN", sample().nodes}, {"ROUTES.BIN", routes}};
    // A listing kept from before saw other files.
    forget_folder_listing();
    // The memory platform is in place just for the two loads; afterwards the caller's is back.
    Platform saved = platform;
    platform = memory_platform();
    load_nodes("");
    load_routes("");
    platform = saved;
}

} // namespace

const SampleDatabase& sample()
{
    static const SampleDatabase database = make_sample_database();
    return database;
}

void load_sample()
{
    load_in_memory_platform(sample().routes);
}

std::vector<std::string> sample_names()
{
    load_sample();
    std::vector<std::string> names;
    // Nodes are numbered from 1. A name is kept only at the node it leads back to, so a shared
    // name appears once.
    for (int k = 1; k <= node_database.count; ++k)
        if (find_node(node_at(k).name) == k)
            names.push_back(node_at(k).name);
    return names;
}

Filing file_with_kesp(const std::string& plan)
{
    // Set afresh for each run, so one plan does not build on another's routes.
    memory_files = {{"NODES.BIN", sample().nodes}, {"ROUTES.BIN", sample().routes}, {"plan.txt", plan}};
    int status = run_in_memory({"kesp", "plan.txt"});
    return {status, memory_out, memory_err, memory_files["ROUTES.BIN"]};
}

std::map<std::pair<int, int>, std::string> stored_pairs(const std::string& routes)
{
    load_in_memory_platform(routes);
    std::map<std::pair<int, int>, std::string> pairs;
    for (int a = 0; a < primary_airport_count; ++a)
        for (int b = 0; b < primary_airport_count; ++b) {
            long length = 0;
            const unsigned char* record = a == b ? nullptr : stored_record(a, b, &length);
            pairs[{a, b}] = record == nullptr ? "" : std::string(reinterpret_cast<const char*>(record),
                                                                  static_cast<std::size_t>(length));
        }
    return pairs;
}
