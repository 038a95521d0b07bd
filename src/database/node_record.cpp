/*
 * Turns the fixed-layout records of the node file into structs and back. decode_node keeps just
 * the name, coordinates and range in nm, so a record to be written back must go through
 * NodeFields, which also hold the frequency and raw range.
 */
#include "database/node_record.h"

#include <cstring>

#include "database/little_endian.h"

// Rounds to the nearest mile, then keeps the low eight bits: 300 nm comes out as 44.
std::uint8_t convert_range(std::uint16_t raw_range)
{
    long miles = static_cast<long>(raw_range * nm_per_range_unit + 0.5);
    return static_cast<std::uint8_t>(miles & 0xFF);
}

NodeFields decode_node_fields(const unsigned char* bytes)
{
    NodeFields fields = {};
    const unsigned char* name = bytes + node_name_offset;
    // The name ends at the first zero or space; what follows stays zero from the initialization.
    for (int i = 0; i < node_name_size && name[i] != 0 && name[i] != ' '; ++i)
        fields.name[i] = static_cast<char>(name[i]);
    fields.hundredths = bytes[node_hundredths_offset];
    fields.whole_mhz = bytes[node_whole_mhz_offset];
    fields.coord_a = read_u16(bytes + node_coord_a_offset);
    fields.coord_b = read_u16(bytes + node_coord_b_offset);
    fields.raw_range = read_u16(bytes + node_range_offset);
    return fields;
}

void encode_node(const NodeFields& fields, unsigned char* bytes)
{
    // Once a zero is met the remaining bytes are written as zero, so leftovers behind the name
    // never reach the record.
    for (int i = 0, ended = 0; i < node_name_size; ++i) {
        ended = ended || fields.name[i] == '\0';
        bytes[node_name_offset + i] = static_cast<unsigned char>(ended ? '\0' : fields.name[i]);
    }
    bytes[node_hundredths_offset] = fields.hundredths;
    bytes[node_whole_mhz_offset] = fields.whole_mhz;
    write_u16(bytes + node_coord_b_offset, fields.coord_b);
    write_u16(bytes + node_coord_a_offset, fields.coord_a);
    write_u16(bytes + node_range_offset, fields.raw_range);
}

NodeRecord decode_node(const unsigned char* bytes)
{
    NodeFields fields = decode_node_fields(bytes);
    NodeRecord node = {};
    std::memcpy(node.name, fields.name, sizeof node.name);
    node.coord_a = fields.coord_a;
    node.coord_b = fields.coord_b;
    node.range_nm = convert_range(fields.raw_range);
    return node;
}
