#include "database/node_database.h"

#include <cstring>
#include <string>

#include "database/data_file_names.h"
#include "database/little_endian.h"
#include "driver/fatal.h"
#include "platform/platform.h"

NodeDatabase node_database;

namespace {

// 0.1399822222222222, given by its bits so that no decimal rounding creeps in.
constexpr double range_factor = 0x1.1eaeffd3ba0efp-3;

// Compares as unsigned bytes; a prefix orders first.
int compare_names(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y) {
        ++x;
        ++y;
    }
    return static_cast<int>(*x) - static_cast<int>(*y);
}

} // namespace

std::uint8_t convert_range(std::uint16_t raw_range)
{
    long miles = static_cast<long>(raw_range * range_factor + 0.5);
    return static_cast<std::uint8_t>(miles & 0xFF);
}

NodeRecord decode_node(const unsigned char* bytes)
{
    NodeRecord node = {};
    for (int i = 0; i < 5 && bytes[i] != 0 && bytes[i] != ' '; ++i)
        node.name[i] = static_cast<char>(bytes[i]);
    node.coord_a = read_u16(bytes + 9);
    node.coord_b = read_u16(bytes + 7);
    node.range_nm = convert_range(read_u16(bytes + 11));
    return node;
}

void load_nodes()
{
    std::string path = find_data_file("nodes.bin");
    PlatformFile* file = platform.open_for_reading(path.c_str());
    if (file == nullptr)
        file_error("route: can't open file NODES.BIN\n", 2);

    node_database.count = 0;
    unsigned char record[node_record_size];
    for (;;) {
        long got = read_fully(file, record, node_record_size);
        if (got < 0) {
            platform.close_read(file);
            file_error("route: error reading NODES.BIN\n", 2);
        }
        if (got < node_record_size)
            break;
        // Cutting the list would make later nodes "not found" for no visible reason.
        if (node_database.count == node_table_size - 1) {
            platform.close_read(file);
            file_error("route: too many nodes in NODES.BIN (max=599)\n", 2);
        }
        node_database.nodes[++node_database.count] = decode_node(record);
    }
    platform.close_read(file);
}

int find_node(const char* name)
{
    int lo = 0;
    int hi = node_database.count + 1;
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        int order = compare_names(name, node_database.nodes[mid].name);
        if (order == 0)
            return mid;
        if (order > 0)
            lo = mid;
        else
            hi = mid;
    }
    return -1;
}

const NodeRecord& node_at(int index)
{
    return node_database.nodes[index];
}
