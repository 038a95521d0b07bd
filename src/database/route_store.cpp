#include "database/route_store.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "database/data_file_names.h"
#include "database/flight_plan.h"
#include "database/interrupted_replacement.h"
#include "database/little_endian.h"
#include "database/route_record.h"
#include "diagnostics/finding.h"
#include "files/atomic_replace.h"
#include "platform/platform.h"
#include "output/process_output.h"
#include "text/text_case.h"

RouteStore route_store;
std::uint64_t filing_line = 0;

namespace {

constexpr int n = primary_airport_count;

// Off-diagonal entries between file offsets and data offsets; the diagonal carries nothing and stays as read.
void shift_entries(std::uint16_t entries[n][n], std::uint16_t amount)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j)
                entries[i][j] = static_cast<std::uint16_t>(entries[i][j] + amount);
}

// Temporary files of writes that ended without cleaning up (SIGKILL, power
// loss): those of ROUTES.BIN beside the file it really is, and those of both
// data files in `folder`, under any of the names they are found by. Each goes
// only where the data file or its backup holds its bytes.
void settle_stale_files(const char* program, const std::string& target, const std::string& folder,
                        const std::string& folder_text)
{
    // Not led elsewhere by a link: the listing of `folder` is the listing of its folder.
    bool in_folder = target == path_in(folder, base_name_of(target));
    const std::vector<std::string>& here = folder_names(folder);
    std::string routes_backup = path_in(folder, data_file_name(folder, "routes.bin.bak"));
    std::string nodes_backup = path_in(folder, data_file_name(folder, "nodes.bin.bak"));
    if (!in_folder) {
        std::vector<std::string> listed;
        if (platform.list_directory(folder_of(target).c_str(), &listed))
            settle_stale_temporaries(program, target, listed, {routes_backup}, folder_text);
    }
    std::string routes = path_in(folder, data_file_name(folder, "routes.bin"));
    for (const std::string& name : {data_file_name(folder, "routes.bin"), std::string("ROUTES.BIN"),
                                    std::string("routes.bin"), data_file_name(folder, "nodes.bin"),
                                    std::string("NODES.BIN"), std::string("nodes.bin")}) {
        std::string path = path_in(folder, name);
        bool of_routes = upper_cased(name) == "ROUTES.BIN";
        if (path != target)
            settle_stale_temporaries(program, path, here, {of_routes ? routes : path_in(folder, data_file_name(folder, "nodes.bin")),
                                                           of_routes ? routes_backup : nodes_backup},
                                     folder_text);
    }
    if (in_folder)
        settle_stale_temporaries(program, target, here, {routes_backup}, folder_text);
}

void check_fit(long old_length)
{
    long new_data_length = route_store.data_length - old_length + record_length;
    if (new_data_length > max_route_data)
        fatal(FindingKind::route_does_not_fit,
              format_message("route %s-%s does not fit in ROUTES.BIN (max=%d bytes of routes)", flight_plan.origin_id,
                             flight_plan.destination_id, max_route_data),
              filing_line, flight_plan.route_span);
}

// While a plan is filed, a record that is cut out is left in place as a gap
// and the new one is appended after everything, so that filing costs no move
// of the records behind it. The entries of kind route then hold physical
// positions, and the offset the literal cut-and-move would have given an entry
// is its position less the gap bytes before it. That holds while no entry
// points strictly inside a record being cut; where one does, or where a record
// would have to be walked across a gap, the data is settled and cut literally.
struct Gap {
    std::uint32_t start;
    std::uint32_t length;
};

struct OpenRoutes {
    bool open;                 // route kind entries are in `place`, data may have gaps
    std::uint32_t end;         // physical bytes in use
    std::vector<Gap> gaps;     // in order, never touching each other
    // Where each route entry points; where the entry is of another kind, a
    // position no record is ever at.
    std::uint32_t place[n * n];
    // The data as loaded ends here; the places entries had then, a bit each.
    std::uint32_t loaded_end;
    std::uint64_t loaded_places[route_data_capacity / 64];
};

constexpr std::uint32_t nowhere = 0xFFFFFFFF;

OpenRoutes open_routes;

// Starts filing with gaps, unless an entry of kind route points at or past
// the end of the data (the literal cut moves those only sometimes).
bool open_gaps()
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (route_store.kind[i][j] == EntryKind::route && route_store.index[i][j] >= route_store.data_length)
                return false;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            open_routes.place[n * i + j] =
                route_store.kind[i][j] == EntryKind::route ? route_store.index[i][j] : nowhere;
    open_routes.end = route_store.data_length;
    open_routes.loaded_end = route_store.data_length;
    std::memset(open_routes.loaded_places, 0, (open_routes.loaded_end + 63) / 64 * 8);
    for (std::uint32_t place : open_routes.place)
        if (place != nowhere)
            open_routes.loaded_places[place / 64] |= std::uint64_t{1} << (place % 64);
    open_routes.gaps.clear();
    open_routes.open = true;
    return true;
}

// The first live byte at or after `position`, and the end of the live run it is in.
void locate(std::uint32_t position, std::uint32_t* first, std::uint32_t* run_end)
{
    const std::vector<Gap>& gaps = open_routes.gaps;
    auto gap = std::lower_bound(gaps.begin(), gaps.end(), position,
                                [](const Gap& g, std::uint32_t p) { return g.start + g.length <= p; });
    *first = position;
    if (gap != gaps.end() && gap->start <= position) {
        *first = gap->start + gap->length;
        ++gap;
    }
    *run_end = gap != gaps.end() ? gap->start : open_routes.end;
}

void add_gap(std::uint32_t start, std::uint32_t length)
{
    std::vector<Gap>& gaps = open_routes.gaps;
    auto at = std::lower_bound(gaps.begin(), gaps.end(), start,
                               [](const Gap& g, std::uint32_t p) { return g.start < p; });
    bool joins_before = at != gaps.begin() && (at - 1)->start + (at - 1)->length == start;
    bool joins_after = at != gaps.end() && start + length == at->start;
    if (joins_before && joins_after) {
        (at - 1)->length += length + at->length;
        gaps.erase(at);
    } else if (joins_before) {
        (at - 1)->length += length;
    } else if (joins_after) {
        at->start = start;
        at->length += length;
    } else {
        gaps.insert(at, {start, length});
    }
}

// Whether an entry loaded with the file pointed into [from, to), which lies in the loaded data.
bool loaded_place_between(std::uint32_t from, std::uint32_t to)
{
    for (std::uint32_t p = from; p < to;) {
        std::uint32_t bit = p % 64;
        std::uint64_t bits = open_routes.loaded_places[p / 64] >> bit;
        std::uint32_t left = 64 - bit;  // bits of this word from p on
        if (to - p < left)
            bits &= (std::uint64_t{1} << (to - p)) - 1;
        if (bits != 0)
            return true;
        p += left;
    }
    return false;
}

// Whether an entry of kind route points strictly inside [first, first + length).
bool entry_inside(std::uint32_t first, long length)
{
    // Entries set while filing point at records appended after the loaded
    // data. So where a record lies in the loaded data, only an entry loaded
    // with the file can be inside it, and where none was, none is.
    std::uint32_t end = first + static_cast<std::uint32_t>(length);
    if (end <= open_routes.loaded_end && !loaded_place_between(first + 1, end))
        return false;
    // One unsigned comparison per entry, and no branch: place - first - 1 < length - 1.
    std::uint32_t span = static_cast<std::uint32_t>(length) - 1;
    std::uint32_t from = first + 1;
    std::uint32_t inside = 0;
    for (std::uint32_t place : open_routes.place)
        inside += place - from < span ? 1u : 0u;
    return inside != 0;
}

// Files the current record with gaps: false when the literal cut is needed.
// Sets *damaged when the pair's route entry cannot be walked.
bool file_with_gaps(int origin, int destination, bool* damaged)
{
    EntryKind kind = route_store.kind[origin][destination];
    long old_length = 0;
    std::uint32_t first = 0;
    if (kind == EntryKind::route) {
        std::uint32_t run_end;
        locate(open_routes.place[n * origin + destination], &first, &run_end);
        old_length = first < open_routes.end ? walk_record(route_store.data + first, run_end - first) : -1;
        if (old_length < 0 && run_end < open_routes.end)
            return false;  // the record may go on past the gap
        if (old_length >= 0 && entry_inside(first, old_length))
            return false;
        if (old_length < 0)
            kind = EntryKind::damaged;
    }
    *damaged = kind == EntryKind::damaged;
    if (kind != EntryKind::route)
        old_length = 0;
    check_fit(old_length);
    if (open_routes.end + static_cast<std::uint32_t>(record_length) > route_data_capacity)
        return false;
    if (old_length > 0)
        add_gap(first, static_cast<std::uint32_t>(old_length));
    std::memcpy(route_store.data + open_routes.end, record_buffer, static_cast<std::size_t>(record_length));
    open_routes.place[n * origin + destination] = open_routes.end;
    open_routes.place[n * destination + origin] = open_routes.end;
    open_routes.end += static_cast<std::uint32_t>(record_length);
    route_store.data_length = static_cast<std::uint16_t>(route_store.data_length - old_length + record_length);
    return true;
}

// The literal filing: the old record cut out, the data behind it moved down,
// the entries of kind route behind it lowered, the new record appended.
void file_in_place(int origin, int destination, bool* damaged)
{
    long old_length = 0;
    EntryKind kind = route_store.kind[origin][destination];
    // A record that can no longer be walked is as damaged as one that never could.
    if (kind == EntryKind::route && stored_record(origin, destination, &old_length) == nullptr)
        kind = EntryKind::damaged;
    *damaged = kind == EntryKind::damaged;
    if (kind != EntryKind::route)
        old_length = 0;
    check_fit(old_length);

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
    route_store.data_length = static_cast<std::uint16_t>(route_store.data_length - old_length + record_length);
}

} // namespace

void settle_routes()
{
    if (!open_routes.open)
        return;
    open_routes.open = false;
    const std::vector<Gap>& gaps = open_routes.gaps;
    // Gap bytes before each gap, for the offsets.
    std::vector<std::uint32_t> before(gaps.size() + 1, 0);
    for (std::size_t g = 0; g < gaps.size(); ++g)
        before[g + 1] = before[g] + gaps[g].length;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (route_store.kind[i][j] != EntryKind::route)
                continue;
            std::uint32_t position = open_routes.place[n * i + j];
            auto gap = std::lower_bound(gaps.begin(), gaps.end(), position,
                                        [](const Gap& g, std::uint32_t p) { return g.start < p; });
            std::size_t g = static_cast<std::size_t>(gap - gaps.begin());
            std::uint32_t dropped = before[g];
            // A position inside the gap before it counts only the gap bytes before it.
            if (g > 0 && position < gaps[g - 1].start + gaps[g - 1].length)
                dropped = before[g - 1] + (position - gaps[g - 1].start);
            route_store.index[i][j] = static_cast<std::uint16_t>(position - dropped);
        }
    std::uint32_t to = gaps.empty() ? open_routes.end : gaps[0].start;
    for (std::size_t g = 0; g < gaps.size(); ++g) {
        std::uint32_t from = gaps[g].start + gaps[g].length;
        std::uint32_t run_end = g + 1 < gaps.size() ? gaps[g + 1].start : open_routes.end;
        std::memmove(route_store.data + to, route_store.data + from, run_end - from);
        to += run_end - from;
    }
}

void decode_route_index(const unsigned char* bytes, std::uint16_t entries[n][n])
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            entries[i][j] = read_u16(bytes + 2 * (n * i + j));
}

void empty_route_index(std::uint16_t index[n][n])
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            index[i][j] = i == j ? 0 : no_route_offset;
}

void encode_routes_file_index(const std::uint16_t index[n][n], unsigned char bytes[route_index_size])
{
    std::uint16_t entries[n][n];
    std::memcpy(entries, index, sizeof entries);
    shift_entries(entries, route_index_size);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            write_u16(bytes + 2 * (n * i + j), entries[i][j]);
}

std::string routes_file_bytes(const std::uint16_t index[n][n], const std::string& data)
{
    std::string bytes(route_index_size, '\0');
    encode_routes_file_index(index, reinterpret_cast<unsigned char*>(&bytes[0]));
    return bytes + data;
}

const RouteStore& settled_routes()
{
    settle_routes();
    return route_store;
}

bool lock_routes(const char* program, const std::string& folder)
{
    std::string target = platform.resolve_links(find_data_file(folder, "routes.bin").c_str());
    int locked = platform.lock_for_writing(target.c_str(), false);
    if (locked == lock_busy) {
        print_text(Stream::err, "%s: waiting for another run to finish with ROUTES.BIN\n", program);
        flush_output();
        locked = platform.lock_for_writing(target.c_str(), true);
        // What the other run wrote is what this one must see.
        forget_folder_listing();
    }
    if (locked != lock_taken)
        file_error(FindingKind::routes_cannot_lock, "route: can't lock ROUTES.BIN", 2);
    // kesp names no folder in its messages; kesp-db names the one it works in.
    std::string folder_text = std::strcmp(program, "kesp") == 0 ? ""
                              : folder.empty()                  ? platform.working_folder()
                                                                : platform.resolve_links(folder.c_str());
    bool finished = finish_interrupted_replacement(program, folder, folder_text, true);
    settle_stale_files(program, target, folder, folder_text);
    return finished;
}

namespace {

// The index and route data of the `got` bytes of a ROUTES.BIN at the start
// of route_store.data, as the store holds them.
void decode_read_routes(long got);

} // namespace

void load_routes(const std::string& folder)
{
    route_store.file_name = find_data_file(folder, "routes.bin");
    PlatformFile* file = platform.open_for_reading(route_store.file_name.c_str(), true);
    if (file == nullptr)
        file_error(FindingKind::routes_cannot_open, "route: can't open file ROUTES.BIN", 2);

    // One read for the whole file, into the data buffer, which is larger than
    // any ROUTES.BIN; bytes past the largest possible file are left alone.
    unsigned char* bytes = route_store.data;
    long got = read_fully(file, bytes, route_index_size + max_route_data);
    platform.close_read(file);
    // A short data part kept after a read error would be written back and lose the rest.
    if (got < 0)
        file_error(FindingKind::routes_read_error, "route: error reading ROUTES.BIN", 2);
    if (got < route_index_size)
        file_error(FindingKind::routes_too_short, "route: ROUTES.BIN is shorter than its 1352-byte index", 2);

    decode_read_routes(got);
}

void fill_routes(const std::string& bytes)
{
    long got = static_cast<long>(std::min<std::size_t>(bytes.size(), route_index_size + max_route_data));
    std::memcpy(route_store.data, bytes.data(), static_cast<std::size_t>(got));
    route_store.file_name.clear();
    decode_read_routes(got);
}

namespace {

void decode_read_routes(long got)
{
    const unsigned char* bytes = route_store.data;
    decode_route_index(bytes, route_store.index);
    long data = got - route_index_size;
    std::memmove(route_store.data, bytes + route_index_size, static_cast<std::size_t>(data));
    route_store.data_length = static_cast<std::uint16_t>(data);
    open_routes.open = false;
    shift_entries(route_store.index, static_cast<std::uint16_t>(-route_index_size));
    classify_entries(route_store.index, route_store.data, route_store.data_length, route_store.kind);
}

} // namespace

void restore_loaded_routes(const RouteStore& loaded)
{
    route_store = loaded;
    open_routes.open = false;
}

void classify_entries(const std::uint16_t entries[n][n], const unsigned char* data, std::uint16_t data_length,
                      EntryKind kinds[n][n])
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            std::uint16_t offset = entries[i][j];
            if (i == j)
                kinds[i][j] = EntryKind::no_route;
            else if (j < i && offset == entries[j][i])
                kinds[i][j] = kinds[j][i];  // the way back, mostly: its kind is known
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
    // A route damaged when loaded stays damaged whatever bytes later records
    // put where it points.
    if (route_store.kind[a][b] != EntryKind::route)
        return nullptr;
    settle_routes();
    std::uint16_t offset = route_store.index[a][b];
    if (offset >= route_store.data_length)
        return nullptr;
    const unsigned char* record = route_store.data + offset;
    *length = walk_record(record, route_store.data_length - offset);
    return *length < 0 ? nullptr : record;
}

void store_record(std::uint64_t line)
{
    filing_line = line;
    int origin = flight_plan.origin;
    int destination = flight_plan.destination;
    bool damaged = false;
    if (!(open_routes.open || open_gaps()) || !file_with_gaps(origin, destination, &damaged)) {
        settle_routes();
        file_in_place(origin, destination, &damaged);
    }
    route_store.kind[origin][destination] = EntryKind::route;
    route_store.kind[destination][origin] = EntryKind::route;
    if (damaged)
        report_warning(FindingKind::replaced_damaged_route,
                       format_message("replaced damaged route for %s-%s", flight_plan.origin_id,
                                      flight_plan.destination_id),
                       flight_plan.route_line, flight_plan.route_span);
}

namespace {

// An entry damaged when loaded keeps its bytes while they still read as
// damaged; one that the new data would make readable points past any route
// data instead, so that it reads as damaged in every later run.
void keep_damaged_entries_damaged(std::uint16_t entries[n][n])
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            std::uint16_t offset = entries[i][j];
            if (i == j || route_store.kind[i][j] != EntryKind::damaged || offset >= route_store.data_length)
                continue;
            if (walk_record(route_store.data + offset, route_store.data_length - offset) >= 0)
                entries[i][j] = static_cast<std::uint16_t>(damaged_file_offset - route_index_size);
        }
}

} // namespace

void write_routes()
{
    settle_routes();
    // The store keeps its index as it is: only the file's copy moves damaged entries away.
    std::uint16_t entries[n][n];
    std::memcpy(entries, route_store.index, sizeof entries);
    keep_damaged_entries_damaged(entries);
    unsigned char index_bytes[route_index_size];
    encode_routes_file_index(entries, index_bytes);

    if (!replace_file_atomically(route_store.file_name,
                                 {{index_bytes, route_index_size}, {route_store.data, route_store.data_length}}))
        file_error(FindingKind::routes_write_error, "error writing new ROUTES.BIN", 1);
}
