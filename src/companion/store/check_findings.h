#pragma once
// What kesp-db check finds, grouped: every detail about one subject (a pair,
// NODES.BIN, ROUTES.BIN) of one kind (error or note) is one finding, in the
// order the subjects were first met. A crafted ROUTES.BIN gives millions of
// details, so a group is found through a map, not by a scan.

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One thing found: what it is about and what is wrong with it, one detail a line.
struct PairFinding {
    bool error;
    std::string subject;
    std::vector<std::string> details;
};

struct Findings {
    std::vector<PairFinding> found;
    // The first finding of each kind and subject, by its place in `found`.
    std::map<std::pair<bool, std::string>, std::size_t> first_of;
    bool no_nodes = false;  // NODES.BIN holds none: said once, not for every node a route names
};

// Adds a detail to the first finding of its kind about `subject`, or starts one.
void add(Findings& findings, bool error, const std::string& subject, const std::string& detail);

// A finding of its own, never grouped with another about the same file.
void add_alone(Findings& findings, bool error, const std::string& subject, const std::string& detail);
