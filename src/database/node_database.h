#pragma once
// NODES.BIN as kesp holds it: the table of nodes and the search by name.
// The file's record layout is in node_record.h.

#include <cstddef>
#include <cstdint>
#include <string>

#include "database/node_record.h"

constexpr int node_table_size = 600;  // slot 0 stays empty, so 599 nodes at most

struct NodeDatabase {
    NodeRecord nodes[node_table_size];  // node k in slot k, k = 1..count
    int count;
};

extern NodeDatabase node_database;

// Reads NODES.BIN from `folder` ("" the working folder). Ends the run with
// status 2 when it cannot be opened or read, or holds more nodes than the table.
void load_nodes(const std::string& folder);

// Fills the node database from `count` whole NODES.BIN records at `bytes`
// (at most the table's room) and indexes their names for find_node.
void fill_node_table(const unsigned char* bytes, int count);

// The node index (1..count) of the node named `name`, or -1: exactly what a
// binary search over the table answers, also for unsorted tables and
// duplicate names, but in constant time from a table made by index_node_names().
int find_node(const char* name);

// find_node for the `length` characters at the start of `word`, which has
// eight bytes (the rest are not looked at).
int find_node_in_word(const char* word, std::size_t length);

// Makes find_node's table; load_nodes does it, and so must anything else that
// fills the node database.
void index_node_names();

// The node with index `index` (1..count).
inline const NodeRecord& node_at(int index)
{
    return node_database.nodes[index];
}
