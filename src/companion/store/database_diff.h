#pragma once
// kesp-db diff's comparison of two databases, for the commands that show
// what they change (file) as diff would.

#include <string>

struct DatabaseBytes {
    std::string shown;  // its name in the --- and +++ lines
    std::string nodes;  // the bytes of NODES.BIN and ROUTES.BIN (at least its index)
    std::string routes;
};

// How a diff is shown: --stat's lines or whole, coloured, with the changed
// radial of a node line marked.
struct DiffLook {
    bool stat = false;
    bool colour = false;
    bool words = false;
};

// Prints how `b` differs from `a`, node by node and pair by pair, as
// kesp-db diff does; the number of differences. Loads each ROUTES.BIN into
// the route store in turn.
int print_database_diff(const DatabaseBytes& a, const DatabaseBytes& b, const DiffLook& look);

// The file `path` whole, shown in messages as `shown`; a failure ends the
// run with status 2, the message ending with `next_step`.
std::string read_database_file(const std::string& path, const std::string& shown, const std::string& next_step);
