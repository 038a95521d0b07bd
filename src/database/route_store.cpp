#include "database/route_store.h"

#include <cstring>
#include <vector>

#include "database/data_file_names.h"
#include "database/little_endian.h"
#include "database/route_record.h"
#include "driver/fatal.h"
#include "plan/flight_plan.h"
#include "plan/plan_reader.h"
#include "platform/atomic_replace.h"
#include "platform/platform.h"
#include "platform/process_output.h"

RouteStore route_store;

namespace {

constexpr int n = primary_airport_count;

void shift_entries(std::uint16_t amount)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j)
                route_store.index[i][j] = static_cast<std::uint16_t>(route_store.index[i][j] + amount);
}

// Temporary files of runs that ended without cleaning up (SIGKILL, power loss).
void remove_stale_temporaries(const std::string& target)
{
    std::string folder = folder_of(target);
    std::string base = base_name_of(target);
    bool bare = target.find_first_of("/\\") == std::string::npos;
    std::vector<std::string> listed;
    if (!bare)
        listed = platform.list_directory(folder.c_str());
    for (const std::string& name : bare ? current_folder_names() : listed)
        if (is_temporary_name(base, name))
            platform.remove((bare ? name : folder + "/" + name).c_str());
}

} // namespace

void lock_routes(const char* program)
{
    std::string target = platform.resolve_links(find_data_file("routes.bin").c_str());
    int locked = platform.lock_for_writing(target.c_str(), false);
    if (locked == lock_busy) {
        print_text(Stream::err, "%s: waiting for another run to finish with ROUTES.BIN\n", program);
        flush_output();
        locked = platform.lock_for_writing(target.c_str(), true);
    }
    if (locked != lock_taken)
        file_error("route: can't lock ROUTES.BIN\n", 2);
    remove_stale_temporaries(target);
}

void load_routes()
{
    route_store.file_name = find_data_file("routes.bin");
    PlatformFile* file = platform.open_for_reading(route_store.file_name.c_str());
    if (file == nullptr)
        file_error("route: can't open file ROUTES.BIN\n", 2);

    // One read for the whole file; bytes past the largest possible file are left alone.
    static unsigned char bytes[route_index_size + max_route_data];
    long got = read_fully(file, bytes, sizeof bytes);
    platform.close_read(file);
    // A short data part kept after a read error would be written back and lose the rest.
    if (got < 0)
        file_error("route: error reading ROUTES.BIN\n", 2);
    if (got < route_index_size)
        file_error("route: ROUTES.BIN is shorter than its 1352-byte index\n", 2);

    const unsigned char* index_bytes = bytes;
    long data = got - route_index_size;
    std::memcpy(route_store.data, bytes + route_index_size, static_cast<std::size_t>(data));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            route_store.index[i][j] = read_u16(index_bytes + 2 * (n * i + j));
    route_store.data_length = static_cast<std::uint16_t>(data);
    shift_entries(static_cast<std::uint16_t>(-route_index_size));
    classify_entries(route_store.index, route_store.data, route_store.data_length, route_store.kind);
}

void classify_entries(const std::uint16_t entries[n][n], const unsigned char* data, std::uint16_t data_length,
                      EntryKind kinds[n][n])
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            std::uint16_t offset = entries[i][j];
            if (i == j)
                kinds[i][j] = EntryKind::no_route;
            else if (static_cast<std::uint16_t>(offset + route_index_size) < route_index_size)
                kinds[i][j] = EntryKind::no_route;
            else if (offset >= data_length || walk_record(data + offset, data_length - offset) < 0)
                kinds[i][j] = EntryKind::damaged;
            else
                kinds[i][j] = EntryKind::route;
        }
}

const unsigned char* stored_record(int a, int b, long* length)
{
    std::uint16_t offset = route_store.index[a][b];
    if (offset >= route_store.data_length)
        return nullptr;
    const unsigned char* record = route_store.data + offset;
    *length = walk_record(record, route_store.data_length - offset);
    return *length < 0 ? nullptr : record;
}

void store_record()
{
    int origin = flight_plan.origin;
    int destination = flight_plan.destination;
    long old_length = 0;
    EntryKind kind = route_store.kind[origin][destination];
    // A record that can no longer be walked is as damaged as one that never could.
    if (kind == EntryKind::route && stored_record(origin, destination, &old_length) == nullptr)
        kind = EntryKind::damaged;
    if (kind != EntryKind::route)
        old_length = 0;
    long new_data_length = route_store.data_length - old_length + record_length;
    if (new_data_length > max_route_data)
        fatal(format_message("route %s-%s does not fit in ROUTES.BIN (max=%d bytes of routes)",
                             flight_plan.origin_id, flight_plan.destination_id, max_route_data),
              plan_reader.line_number);

    std::uint16_t placed = route_store.data_length;
    if (kind == EntryKind::route) {
        std::uint16_t old = route_store.index[origin][destination];
        std::uint16_t end = static_cast<std::uint16_t>(old + old_length);
        std::uint16_t tail = static_cast<std::uint16_t>(route_store.data_length - end);
        if (tail != 0) {
            std::memmove(route_store.data + old, route_store.data + end, tail);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    if (i != j && route_store.kind[i][j] == EntryKind::route && route_store.index[i][j] > old)
                        route_store.index[i][j] =
                            static_cast<std::uint16_t>(route_store.index[i][j] - old_length);
        }
        placed = static_cast<std::uint16_t>(old + tail);
    }
    std::memcpy(route_store.data + placed, record_buffer, static_cast<std::size_t>(record_length));
    route_store.index[origin][destination] = placed;
    route_store.index[destination][origin] = placed;
    route_store.kind[origin][destination] = EntryKind::route;
    route_store.kind[destination][origin] = EntryKind::route;
    route_store.data_length = static_cast<std::uint16_t>(new_data_length);
    if (kind == EntryKind::damaged)
        print_text(Stream::err, "kesp warning: replaced damaged route for %s-%s\n", flight_plan.origin_id,
                   flight_plan.destination_id);
}

void write_routes()
{
    unsigned char index_bytes[route_index_size];
    shift_entries(route_index_size);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            write_u16(index_bytes + 2 * (n * i + j), route_store.index[i][j]);

    if (!replace_file_atomically(route_store.file_name,
                                 {{index_bytes, route_index_size}, {route_store.data, route_store.data_length}}))
        file_error("error writing new ROUTES.BIN\n", 1);
}
