#pragma once
// A NODES.BIN record: what kesp reads of one navigation node, and the file's
// own bytes of it. Readers and writers of NODES.BIN go through here only.
//
// No header; a sequence of 13-byte records, sorted by name in ascending byte
// order. A trailing partial record is ignored. Integers little-endian.
//   offset 0, 5 bytes  name, ASCII; ends at the first blank or NUL, or after 5
//   offset 5, 1 byte   frequency, hundredths of MHz, packed decimal (unused by kesp)
//   offset 6, 1 byte   frequency, whole MHz above 100, packed decimal; bit 7
//                      is not part of the number (unused by kesp)
//   offset 7, 2 bytes  map coordinate, held as coord_b
//   offset 9, 2 bytes  map coordinate, held as coord_a
//   offset 11, 2 bytes reception range, unsigned, in the file's own unit:
//                      nm_per_range_unit nautical miles

#include <cstdint>

constexpr int node_record_size = 13;
constexpr int node_name_offset = 0;
constexpr int node_name_size = 5;
constexpr int node_hundredths_offset = 5;
constexpr int node_whole_mhz_offset = 6;
constexpr int node_coord_b_offset = 7;
constexpr int node_coord_a_offset = 9;
constexpr int node_range_offset = 11;

// 0.1399822222222222, given by its bits so that no decimal rounding creeps in.
constexpr double nm_per_range_unit = 0x1.1eaeffd3ba0efp-3;

// A node as kesp holds it.
struct NodeRecord {
    char name[6];          // up to 5 characters, NUL-padded
    std::uint16_t coord_a;
    std::uint16_t coord_b;
    std::uint8_t range_nm; // reception range in nautical miles
};

// Every field of a record as the file stores it.
struct NodeFields {
    char name[6];                 // up to 5 characters, NUL-padded; written NUL-padded
    std::uint8_t hundredths;      // byte 5
    std::uint8_t whole_mhz;       // byte 6
    std::uint16_t coord_a;
    std::uint16_t coord_b;
    std::uint16_t raw_range;
};

// The fields of the 13-byte record at `bytes`; the name as kesp reads it.
NodeFields decode_node_fields(const unsigned char* bytes);

// Writes `fields` as the 13-byte record at `bytes`: decode_node_fields reads
// them back unchanged.
void encode_node(const NodeFields& fields, unsigned char* bytes);

// The node kesp makes of the 13-byte record at `bytes`.
NodeRecord decode_node(const unsigned char* bytes);

// Converts a raw range to whole nautical miles, rounded, halves up, low 8 bits kept.
std::uint8_t convert_range(std::uint16_t raw_range);
