#pragma once
// NODES.BIN as kesp-db shows it: every record, with its frequency and what
// keeps kesp from finding it.

#include <string>
#include <vector>

#include "database/node_database.h"

struct NodeEntry {
    int index;           // 1..count, in file order
    NodeRecord record;   // as kesp decodes it
    std::string frequency;  // "115.15", or "" for a node without one
    bool duplicate;      // its name appears more than once
    bool out_of_order;   // its name sorts before the one before it
    bool findable;       // find_node() answers this very record
};

// Whether kesp's search by name misses this record: the one rule by which
// kesp-db nodes flags a name and kesp-db check reports it. Records past kesp's
// 599 are not counted here: kesp does not take such a file at all.
bool kesp_cannot_find(const NodeEntry& node);

// The frequency of a 13-byte record in MHz, "" for none (hundredths 0, and
// whole MHz 0 or 0x40).
std::string node_frequency(const unsigned char* record);

// Reads every whole record of NODES.BIN in `folder` (also past kesp's 599).
// The node database in use is left as it was. *trailing: the bytes of a
// trailing partial record.
std::vector<NodeEntry> read_node_table(const std::string& folder, std::size_t* trailing = nullptr);

// Makes the node database the first 599 of `nodes`, as kesp would hold them.
void hold_node_table(const std::vector<NodeEntry>& nodes);
