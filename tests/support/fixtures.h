#pragma once
// NODES.BIN and ROUTES.BIN made from readable tables, for tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct NodeRow {
    std::string name;  // the 5-byte name field; shorter names are padded with NULs
    std::uint16_t coord_a;
    std::uint16_t coord_b;
    std::uint16_t raw_range;  // in the file's unit; 357 is 50 nm, 0 no range
};

std::string nodes_bin(const std::vector<NodeRow>& rows);

struct LegRow {
    std::string name;
    std::vector<std::pair<std::string, int>> nodes;  // node name, stored half radial
};

// The bytes of one route record filed from `from` to `to`.
std::string route_record(const std::string& from, const std::string& to,
                         const std::vector<LegRow>& legs);

struct StoredRoute {
    std::string from;
    std::string to;
    std::string record;  // its bytes, usually from route_record()
};

// ROUTES.BIN with the routes back to back in the given order, (from, to) and
// (to, from) pointing at each; other entries 0, diagonal entries `diagonal`.
std::string routes_bin(const std::vector<StoredRoute>& routes, std::uint16_t diagonal = 0);

// A small 17-byte route for each of the 325 pairs of airports, in index order.
std::vector<StoredRoute> all_pair_routes();

// ROUTES.BIN of all_pair_routes().
std::string full_routes_bin();

// Entry (i, j) of the route index of a ROUTES.BIN image, by airport IDs.
std::uint16_t index_entry(const std::string& routes_file, const std::string& a, const std::string& b);

// A NODES.BIN of a few nodes used by the standard tests:
//   ABQ (0,0) 50 nm, TCC (300,400) 50 nm, ATL (300,400) no range, ZUN (100,0) 50 nm,
//   FAR (20000,0) 20 nm, AB (0,0) 10 nm, ABCDE (0,0) 10 nm.
std::string standard_nodes_bin();

// Fills the node database straight from NODES.BIN bytes, without a file.
void set_node_database(const std::string& nodes_file);

int airport_index(const std::string& id);

// Files `record` (from route_record()) into the loaded route store, as kesp
// files the ROUTE block of its pair.
void store_as_filed(const std::string& record);

// Hex text of bytes, "41 42 51".
std::string hex(const std::string& bytes);
