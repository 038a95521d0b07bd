/*
 * Encodes the current flight plan into one shared buffer and reads such records back. Encoding
 * overwrites the buffer and its length on each call. Reading has two stages: a bounds-checked walk
 * that measures a record, then an unchecked leg-by-leg walk that relies on the first having
 * succeeded.
 */
#include "database/route_record.h"

#include <cstring>

#include "database/flight_plan.h"
#include "database/node_database.h"

unsigned char record_buffer[record_buffer_size];
int record_length;

namespace {

// Pads with blanks up to the field width; a longer text is written whole and moves what follows
// it.
void put_text(int* at, const char* text, std::size_t field)
{
    std::size_t length = std::strlen(text);
    std::memcpy(record_buffer + *at, text, length);
    std::memset(record_buffer + *at + length, ' ', field > length ? field - length : 0);
    *at += static_cast<int>(length > field ? length : field);
}

} // namespace

void build_record()
{
    int at = 0;
    put_text(&at, flight_plan.origin_id, 3);
    put_text(&at, flight_plan.destination_id, 3);
    record_buffer[at++] = static_cast<unsigned char>(flight_plan.leg_count);

    // Runs on across legs, because the plan keeps the nodes of all its legs in one sequence.
    int n = 0;
    for (int leg = 0; leg < flight_plan.leg_count; ++leg) {
        const PlanLeg& plan_leg = flight_plan.legs[leg];
        std::size_t name_length = std::strlen(plan_leg.name);
        std::memcpy(record_buffer + at, plan_leg.name, name_length + 1);
        at += static_cast<int>(name_length) + 1;
        record_buffer[at++] = static_cast<unsigned char>(plan_leg.node_count & 0xFF);
        for (int j = 0; j < plan_leg.node_count; ++j, ++n) {
            // A node's name is NUL-padded to its five bytes, as the record keeps it.
            std::memcpy(record_buffer + at, node_at(flight_plan.nodes[n].node_index).name, node_name_field);
            record_buffer[at + node_name_field] =
                static_cast<unsigned char>(flight_plan.nodes[n].half_radial & 0xFF);
            at += node_entry_size;
        }
    }
    record_length = at;
}

// One "DIRECT" leg with two nodes gives 7 + 7 + 1 + 12 = 27. Bytes beyond the last leg are not
// examined.
long walk_record(const unsigned char* record, std::size_t available)
{
    if (available < record_header_size)
        return -1;
    std::size_t p = record_header_size;
    int legs = stored_leg_count(record);
    for (int leg = 0; leg < legs; ++leg) {
        const void* terminator = std::memchr(record + p, 0, available - p);
        if (terminator == nullptr)
            return -1;
        p = static_cast<std::size_t>(static_cast<const unsigned char*>(terminator) - record) + 1;
        if (p >= available)
            return -1;
        std::size_t nodes = record[p++];
        // Comparing with what is left, while p is at most available, keeps the unsigned
        // subtraction from wrapping.
        if (nodes * node_entry_size > available - p)
            return -1;
        p += nodes * node_entry_size;
    }
    return static_cast<long>(p);
}

RecordWalk start_record_walk(const unsigned char* record)
{
    return {record + record_header_size, stored_leg_count(record)};
}

// The name points into the record itself, so the leg is usable only while those bytes stay in
// place.
bool next_stored_leg(RecordWalk& walk, StoredLeg* leg)
{
    if (walk.legs_left == 0)
        return false;
    --walk.legs_left;
    leg->name = reinterpret_cast<const char*>(walk.next_leg);
    leg->name_length = std::strlen(leg->name);
    const unsigned char* count = walk.next_leg + leg->name_length + 1;
    leg->node_count = *count;
    leg->nodes = count + 1;
    walk.next_leg = leg->nodes + static_cast<std::size_t>(leg->node_count) * node_entry_size;
    return true;
}

int stored_node_name(const unsigned char* entry, char name[6])
{
    // The five bytes up to the first NUL, cut at the last blank among them.
    int length = 0;
    int last_blank = -1;
    for (; length < node_name_field && entry[length] != 0; ++length) {
        name[length] = static_cast<char>(entry[length]);
        if (entry[length] == ' ')
            last_blank = length;
    }
    // "AB CD" has its last blank at 2 and becomes "AB"; without a blank the length stays at most
    // 5, leaving room for the NUL.
    length = last_blank >= 0 ? last_blank : length;
    name[length] = '\0';
    return length;
}
