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
#include <cstring>
#include <string>

constexpr int record_buffer_size = 1000;  // a record never exceeds 767 bytes
constexpr int record_header_size = 7;
constexpr int origin_id_offset = 0;
constexpr int destination_id_offset = 3;
constexpr int record_id_size = 3;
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

// One leg of a stored record.
struct StoredLeg {
    const char* name;  // NUL-terminated in the record
    std::size_t name_length;
    int node_count;
    const unsigned char* nodes;  // node_count entries of node_entry_size bytes
};

// A walk over the legs of a record that walk_record() accepts, in flight order.
struct RecordWalk {
    const unsigned char* next_leg;
    int legs_left;
};

RecordWalk start_record_walk(const unsigned char* record);

// The next leg into *leg; false after the last.
bool next_stored_leg(RecordWalk& walk, StoredLeg* leg);

// The airport IDs of a record's header, each its 3 bytes as stored.
inline std::string stored_origin_id(const unsigned char* record)
{
    return std::string(reinterpret_cast<const char*>(record + origin_id_offset), record_id_size);
}
inline std::string stored_destination_id(const unsigned char* record)
{
    return std::string(reinterpret_cast<const char*>(record + destination_id_offset), record_id_size);
}

// Whether a record's header names the airport `id` (3 characters) as the one it was filed from.
inline bool filed_from(const unsigned char* record, const char* id)
{
    return std::memcmp(record + origin_id_offset, id, record_id_size) == 0;
}

// Whether a record's header names airports `a` and `b` (3 characters each), either way round.
inline bool filed_for_pair(const unsigned char* record, const char* a, const char* b)
{
    const unsigned char* to = record + destination_id_offset;
    return (filed_from(record, a) && std::memcmp(to, b, record_id_size) == 0) ||
           (filed_from(record, b) && std::memcmp(to, a, record_id_size) == 0);
}

// The number of legs a record holds.
inline int stored_leg_count(const unsigned char* record)
{
    return record[leg_count_offset];
}

// Node entry k (from 0) of a leg.
inline const unsigned char* stored_node(const StoredLeg& leg, int k)
{
    return leg.nodes + static_cast<std::size_t>(k) * node_entry_size;
}

// The radial a node entry holds, in whole degrees (twice the stored half).
inline int stored_radial(const unsigned char* entry)
{
    return 2 * entry[node_name_field];
}

// The name of a stored node entry as a report prints it: up to 5 bytes
// ending at a NUL, cut at its last blank. Returns its length.
int stored_node_name(const unsigned char* entry, char name[6]);
