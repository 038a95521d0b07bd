#pragma once
// A route record: the stored form of one clearance route. Counts are single
// unsigned bytes, text is ASCII.
//   offset 0, 3 bytes  ID of the airport the route was filed from
//   offset 3, 3 bytes  ID of the airport the route was filed to
//   offset 6, 1 byte   number of legs L (1 to 20)
//   offset 7           L legs, in flight order; each leg is
//       the leg name (1 to 6 characters; "DIRECT" for a direct leg) and a NUL,
//       1 byte  number of nodes K (1 to 100),
//       K node entries of 6 bytes: the name padded with NULs to 5 bytes (no
//       terminator for a 5-character name), then the half radial (degrees / 2).
// One record serves both directions of a pair of airports.

#include <cstddef>

constexpr int record_buffer_size = 1000;  // a record never exceeds 767 bytes
constexpr int record_header_size = 7;
constexpr int leg_count_offset = 6;
constexpr int node_entry_size = 6;
constexpr int node_name_field = 5;

extern unsigned char record_buffer[record_buffer_size];
extern int record_length;

// Encodes the current flight plan into record_buffer and sets record_length.
void build_record();

// The length of the record at `record`, of which `available` bytes lie within
// the route data; -1 when a name, a count or an entry would run past them.
long walk_record(const unsigned char* record, std::size_t available);
