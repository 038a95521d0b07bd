#pragma once
// A synthetic sample database: a few hundred invented radio stations and
// fixes, and a route for every pair of primary airports. Sample data only:
// the stations, their places and the routes are made up. The same bytes come
// out on every run and every system.

#include <cstdint>
#include <string>

struct SampleDatabase {
    std::string nodes;   // NODES.BIN
    std::string routes;  // ROUTES.BIN
};

// Makes the sample. Leaves its nodes in the node database. Another seed
// makes another database of its kind (other names and places), for tests.
SampleDatabase make_sample_database(std::uint32_t seed = 20261222u);
