#pragma once
// The sample database in memory, for property tests: loading it, its node
// names, filing a plan into it with kesp, and the routes a ROUTES.BIN stores.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "companion/store/sample_database.h"

const SampleDatabase& sample();

// Loads the sample into the node database and route store.
void load_sample();

// The names kesp finds in the sample's NODES.BIN, each once.
std::vector<std::string> sample_names();

struct Filing {
    int status;
    std::string out;
    std::string err;
    std::string routes;  // ROUTES.BIN after the run
};

// kesp run in memory on `plan` beside the sample database.
Filing file_with_kesp(const std::string& plan);

// The stored record of each pair (from, to) of a ROUTES.BIN, "" for none.
std::map<std::pair<int, int>, std::string> stored_pairs(const std::string& routes);
