#pragma once
// NODES.BIN: the simulator's navigation nodes, read only.
//
// No header; a sequence of 13-byte records, sorted by name in ascending byte
// order. A trailing partial record is ignored. Integers little-endian.
//   offset 0, 5 bytes  name, ASCII; ends at the first blank or NUL, or after 5
//   offset 5, 1 byte   frequency, hundredths of MHz, packed decimal (unused)
//   offset 6, 1 byte   frequency, whole MHz above 100, packed decimal (unused)
//   offset 7, 2 bytes  map coordinate, held as coord_b
//   offset 9, 2 bytes  map coordinate, held as coord_a
//   offset 11, 2 bytes reception range, unsigned, in the file's own unit

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int node_record_size = 13;
constexpr int node_table_size = 600;  // slot 0 stays empty, so 599 nodes at most

struct NodeRecord {
    char name[6];          // up to 5 characters, NUL-padded
    std::uint16_t coord_a;
    std::uint16_t coord_b;
    std::uint8_t range_nm; // reception range in nautical miles
};

struct NodeDatabase {
    NodeRecord nodes[node_table_size];  // node k in slot k, k = 1..count
    int count;
};

extern NodeDatabase node_database;

// Reads NODES.BIN from `folder` ("" the working folder). Ends the run with
// status 2 when it cannot be opened or read, or holds more nodes than the table.
void load_nodes(const std::string& folder);

// Decodes one 13-byte file record.
NodeRecord decode_node(const unsigned char* bytes);

// Fills the node database from `count` whole NODES.BIN records at `bytes`
// (at most the table's room) and indexes their names for find_node.
void fill_node_table(const unsigned char* bytes, int count);

// Converts a raw range to whole nautical miles, rounded, halves up, low 8 bits kept.
std::uint8_t convert_range(std::uint16_t raw_range);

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
