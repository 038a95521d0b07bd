/*
 * Decodes the fixed-size records of NODES.BIN into entries and works out for each whether a search
 * by name would reach it. The reading goes over the records twice: first to decode them and count
 * names, then to ask find_node() about each with the file's own table in place. Both the reader
 * and hold_node_table() write to the global node_database, but the reader puts the earlier
 * contents back before it returns. Records are numbered from 1 in the database and from 0 in the
 * vectors, so every step between them shifts by one.
 */
#include "companion/store/node_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "companion/companion.h"

namespace {

// Takes one decimal digit from each half of the byte: 0x15 gives 1 * 10 + 5 = 15. A half above 9
// is not refused but carried, so 0x1A gives 20.
int packed_decimal(unsigned value)
{
    return static_cast<int>((value >> 4) * 10 + (value & 0x0F));
}

} // namespace

std::string node_frequency(const unsigned char* record)
{
    // The whole part stores only what lies above 100 MHz, and its top bit is masked off as no part
    // of the number. Whole 0x15 with hundredths 0x15 gives 100 + 15 and 15, so "115.15".
    NodeFields fields = decode_node_fields(record);
    unsigned hundredths = fields.hundredths;
    unsigned whole = fields.whole_mhz;
    if (hundredths == 0 && (whole == 0 || whole == 0x40))
        return "";
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", 100 + packed_decimal(whole & 0x7F), packed_decimal(hundredths));
    return text;
}

bool kesp_cannot_find(const NodeEntry& node)
{
    // Entries past the table also have findable false, since read_node_table() never looks them
    // up, so the index test is what keeps them from being reported here.
    return node.index < node_table_size && !node.findable;
}

std::vector<NodeEntry> read_node_table(const std::string& folder, std::size_t* trailing)
{
    std::string bytes = read_data_file(folder, "nodes.bin", "NODES.BIN");
    std::vector<NodeEntry> nodes;
    std::map<std::string, int> seen;
    // The bound asks for a full record, so a partial one at the end is left out and shows only in
    // *trailing.
    for (std::size_t at = 0; at + node_record_size <= bytes.size(); at += node_record_size) {
        const auto* record = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        NodeEntry node = {};
        node.index = static_cast<int>(nodes.size()) + 1;
        node.record = decode_node(record);
        node.frequency = node_frequency(record);
        if (!nodes.empty() &&
            std::strcmp(node.record.name, nodes.back().record.name) < 0)  // unsigned bytes, as kesp compares
            node.out_of_order = true;
        ++seen[node.record.name];
        nodes.push_back(node);
    }
    if (trailing != nullptr)
        *trailing = bytes.size() % node_record_size;

    // find_node() answers from the node database: the file is put there only
    // while each record's answer is taken, then the one in use is put back.
    std::unique_ptr<NodeDatabase> in_use(new NodeDatabase(node_database));
    fill_node_table(reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size() / node_record_size));
    // This needs a second pass because a name's count is final only when the whole file has been
    // read. Of two records with the same name at least one comes out unfindable, as find_node()
    // answers a single index.
    for (NodeEntry& node : nodes) {
        node.duplicate = seen[node.record.name] > 1;
        node.findable = node.index < node_table_size && find_node(node.record.name) == node.index;
    }
    // The names are indexed again after the copy, so that lookups go by the restored table and not
    // by the file just examined.
    node_database = *in_use;
    index_node_names();
    return nodes;
}

void hold_node_table(const std::vector<NodeEntry>& nodes)
{
    // Slot 0 stays unused, which leaves room for node_table_size - 1 records. Entry k - 1 of the
    // vector goes to slot k, and what does not fit is dropped without a message.
    std::size_t count = std::min(nodes.size(), static_cast<std::size_t>(node_table_size - 1));
    node_database.count = static_cast<int>(count);
    for (std::size_t k = 1; k <= count; ++k)
        node_database.nodes[k] = nodes[k - 1].record;
    index_node_names();
}
