#pragma once
// ROUTES.BIN: the clearance route of every pair of primary airports.
//   offset 0, 1352 bytes  route index: 26 x 26 unsigned 16-bit little-endian
//                         entries, row after row; entry (i, j) at 2 * (26 * i + j)
//                         holds the file offset of the record of airports i and j
//   offset 1352           route data: up to 64183 bytes of route records, back
//                         to back in no required order
// (i, j) and (j, i) normally point at the same record. The diagonal entries
// (i, i) carry nothing and are written back exactly as read. The whole file
// is at most 65535 bytes, so every offset fits in 16 bits.
//
// When the file is loaded, each off-diagonal entry is one of three kinds:
//   no route  its file offset is below 1352, inside the index (a new
//             ROUTES.BIN holds only zeros)
//   damaged   it points at or past the end of the route data, or at a record
//             that cannot be walked to its end inside the data
//   route     anything else
// Only route entries move when a record is cut out; the others are written
// back exactly as read, until their pair is filed. A damaged entry that new
// records would make readable is written as damaged_file_offset, past any
// route data, so that it never comes back to life as another route.

#include <cstdint>
#include <string>

#include "database/primary_airports.h"

constexpr int route_index_size = 2 * primary_airport_count * primary_airport_count;  // 1352
constexpr int max_route_data = 65535 - route_index_size;                             // 64183
constexpr int damaged_file_offset = 65535;
// Room for the route data and for the records appended while a plan is filed.
constexpr int route_data_capacity = 2 * 65536;

enum class EntryKind : unsigned char { route, no_route, damaged };

struct RouteStore {
    // While in memory, off-diagonal entries are offsets into `data`, not into the file.
    // Filing leaves `index` and `data` unsettled: call settle_routes() before reading them.
    std::uint16_t index[primary_airport_count][primary_airport_count];
    unsigned char data[route_data_capacity];
    std::uint16_t data_length;  // always the length the route data has once settled
    EntryKind kind[primary_airport_count][primary_airport_count];  // off-diagonal entries
    std::string file_name;  // the name ROUTES.BIN was read from
};

extern RouteStore route_store;

// Finds ROUTES.BIN in `folder` ("" the working folder) and takes the lock
// that keeps plan runs on it apart, waiting (with a message naming `program`)
// while another run holds it; then removes the temporary files that
// interrupted runs left, after finishing a replacement of the data files
// that one began (true when there was one to finish). Ends the run with
// status 2 when the lock cannot be taken at all.
bool lock_routes(const char* program, const std::string& folder);

// The route index of a ROUTES.BIN from its first route_index_size bytes (file
// offsets, as stored).
void decode_route_index(const unsigned char* bytes, std::uint16_t entries[primary_airport_count][primary_airport_count]);

// The data offset of an entry that holds no route in a new ROUTES.BIN: file offset 0.
constexpr std::uint16_t no_route_offset = static_cast<std::uint16_t>(65536 - route_index_size);

// An index in memory that holds no route: every entry file offset 0 once written.
void empty_route_index(std::uint16_t index[primary_airport_count][primary_airport_count]);

// The first route_index_size bytes of a ROUTES.BIN whose index in memory is
// `index` (off-diagonal entries data offsets, shifted here to file offsets;
// the diagonal written as it is). `index` is not changed.
void encode_routes_file_index(const std::uint16_t index[primary_airport_count][primary_airport_count],
                              unsigned char bytes[route_index_size]);

// A whole ROUTES.BIN: the index of `index`, as encode_routes_file_index
// writes it, and then the route data `data`.
std::string routes_file_bytes(const std::uint16_t index[primary_airport_count][primary_airport_count],
                              const std::string& data);

// Reads ROUTES.BIN from `folder` ("" the working folder). Ends the run with
// status 2 when it cannot be opened or read or is shorter than its index.
void load_routes(const std::string& folder);

// Fills the store from the bytes of a whole ROUTES.BIN, at least
// route_index_size of them (bytes past the largest file are ignored, as
// load_routes ignores them), as load_routes() does from a file.
void fill_routes(const std::string& bytes);

// Puts back routes kept as load_routes() left them (a copy of route_store),
// so that filing in memory starts again from them without reading the file.
void restore_loaded_routes(const RouteStore& loaded);

// The kind of each off-diagonal entry of a ROUTES.BIN index as loaded, for
// `data_length` bytes of route data (`entries` hold data offsets).
void classify_entries(const std::uint16_t entries[primary_airport_count][primary_airport_count],
                      const unsigned char* data, std::uint16_t data_length,
                      EntryKind kinds[primary_airport_count][primary_airport_count]);

// Replaces the record of the current flight plan's pair by the one in
// record_buffer: the old record is cut out and the new one appended. Where
// the pair had no route nothing is cut; where its route was damaged nothing is
// cut and a warning says so. Fatal when the new data would not fit.
// `line` numbers the error where the record does not fit.
void store_record(std::uint64_t line);

// Puts `index` and `data` back into the form the file has, as the literal
// cut-and-move of every filing would have left them. stored_record and
// write_routes do it themselves.
void settle_routes();

// The store in the form the file has, for readers such as kesp-db's commands:
// settled first, so that no field is read while filings leave gaps open.
const RouteStore& settled_routes();

// Rewrites ROUTES.BIN through a temporary file; on any failure the old file
// stays as it was and the run ends with status 1. The store is left settled,
// its index in data offsets as before.
void write_routes();

// The record stored for airports a and b, or nullptr when there is none: no
// route, damaged when loaded, or running past the route data. Sets *length.
const unsigned char* stored_record(int a, int b, long* length);
