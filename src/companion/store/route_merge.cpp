/*
 * Merges two changed copies of a route file against their common base, one airport pair at a time.
 * Each copy is loaded into the shared route store in turn and turned into strings that hold both
 * directions of every pair, so the comparison itself no longer needs the store. The chosen strings
 * are then split again, and their records are laid out one after another behind a new index. Pairs
 * that cannot be settled keep our version and are also written out as marker text. All per-pair
 * lists must run in the same airport-table order, because they are matched by position alone.
 */
#include "companion/store/route_merge.h"

#include <algorithm>
#include <cstdint>

#include "companion/store/stored_pairs.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"

namespace {

// What one index entry holds: "N" no route, "D" damaged, "R" and the record.
std::string entry_content(int a, int b)
{
    const RouteStore& routes = settled_routes();
    if (routes.kind[a][b] == EntryKind::no_route)
        return "N";
    // The entries without a route have been dealt with above, so a null record here means a
    // damaged entry.
    long length = 0;
    const unsigned char* record = stored_record(a, b, &length);
    if (record == nullptr)
        return "D";
    // Built with an explicit length, so that zero bytes inside the record do not cut it short.
    return "R" + std::string(reinterpret_cast<const char*>(record), static_cast<std::size_t>(length));
}

// One copy of the file, taken out of the store. contents and texts run in parallel: position k is
// the same pair in both.
struct Side {
    std::vector<std::string> contents;  // the 325 pairs, in airport-table order
    std::vector<std::string> texts;     // as dump prints them
    std::uint16_t index[primary_airport_count][primary_airport_count];  // as stored, for the diagonal
};

Side side_of(const std::string& bytes)
{
    Side side;
    // This replaces whatever the route store held. The contents and texts below are copies, so
    // they stay valid when the next side is loaded.
    fill_routes(bytes);
    decode_route_index(reinterpret_cast<const unsigned char*>(bytes.data()), side.index);
    for (const PairView& pair : stored_pairs()) {
        side.contents.push_back(pair_content(pair.a, pair.b));
        side.texts.push_back(pair.text);
    }
    return side;
}

// An entry's content back from a pair's: the first entry's or the second's.
std::string entry_part(const std::string& content, bool second)
{
    // The length in front shows where the first entry ends, which no separator could do, as a
    // record may hold any byte. "1:ND" splits into "N" and "D". The first colon is the right one
    // because only digits stand before it.
    std::size_t size = std::stoul(content.substr(0, content.find(':')));
    std::size_t start = content.find(':') + 1;
    return second ? content.substr(start + size) : content.substr(start, size);
}

bool damaged(const std::string& content)
{
    return entry_part(content, false) == "D" || entry_part(content, true) == "D";
}

// The index entry of `entry` ("N", "D", "R..."), its record appended to `data` where it has one.
std::uint16_t place_entry(const std::string& entry, const std::string& same_as, std::uint16_t same_offset,
                          std::string* data)
{
    if (entry == "N")
        return no_route_offset;
    // Index entries count from the end of the index, so its size is taken off the file offset that
    // marks damage.
    if (entry == "D")
        return static_cast<std::uint16_t>(damaged_file_offset - route_index_size);
    // When both directions hold the same record it is stored once and both entries point to it.
    // The call for the first direction passes "", which matches no entry, since each has at least
    // its letter.
    if (entry == same_as)
        return same_offset;
    // The record starts where the data ends now. The cap at 65535 keeps the cast from wrapping
    // round to a small offset that would point at another record.
    std::uint16_t offset = static_cast<std::uint16_t>(std::min<std::size_t>(data->size(), 65535));
    // Copies from position 1, as the leading "R" is only a tag and no part of the record.
    data->append(entry, 1, std::string::npos);
    return offset;
}

// The node names of a record.
void add_node_names(const std::string& entry, std::vector<std::string>* names)
{
    if (entry.compare(0, 1, "R") != 0)
        return;
    RecordWalk walk = start_record_walk(reinterpret_cast<const unsigned char*>(entry.data() + 1));
    StoredLeg leg;
    while (next_stored_leg(walk, &leg))
        for (int node = 0; node < leg.node_count; ++node) {
            const char* name = reinterpret_cast<const char*>(leg.nodes + node * node_entry_size);
            std::size_t length = 0;
            // A name that fills its whole field has no zero byte after it, so the field width has
            // to end the search too.
            while (length < static_cast<std::size_t>(node_name_field) && name[length] != '\0')
                ++length;
            names->push_back(std::string(name, length));
        }
}

// A pair's text without the blank lines around it, its last line ended.
std::string trimmed(const std::string& text)
{
    // "\n\nABC\n\n" becomes "ABC\n", and text of nothing but newlines becomes empty. The ended
    // last line makes the next marker start on a line of its own.
    std::size_t start = text.find_first_not_of('\n');
    std::size_t end = text.find_last_not_of('\n');
    return start == std::string::npos ? std::string() : text.substr(start, end + 1 - start) + "\n";
}

} // namespace

std::string pair_content(int a, int b)
{
    std::string first = entry_content(a, b);
    // Only the first entry needs its length, as the second runs to the end. No route one way and a
    // damaged entry back give "1:ND".
    return std::to_string(first.size()) + ":" + first + entry_content(b, a);
}

RouteMerge merge_routes(const std::string& base, const std::string& ours, const std::string& theirs)
{
    Side old_side = side_of(base);
    Side our_side = side_of(ours);
    Side their_side = side_of(theirs);
    RouteMerge merge;
    std::uint16_t index[primary_airport_count][primary_airport_count];
    // The diagonal belongs to no pair and is not compared, so it is carried over from ours as
    // stored.
    for (int i = 0; i < primary_airport_count; ++i)
        index[i][i] = our_side.index[i][i];
    std::string data;
    // k counts the pairs with i < j, 26 * 25 / 2 = 325 in all, and must advance in the order in
    // which stored_pairs() gave them.
    std::size_t k = 0;
    for (int i = 0; i < primary_airport_count; ++i)
        for (int j = i + 1; j < primary_airport_count; ++j, ++k) {
            const std::string& b = old_side.contents[k];
            const std::string& o = our_side.contents[k];
            const std::string& t = their_side.contents[k];
            // Ours is the default, so a conflict keeps it with no further step. Only a change made
            // by theirs alone moves the pointer.
            const std::string* taken = &o;
            std::string pair = std::string(PrimaryAirportTable[i]) + "-" + PrimaryAirportTable[j];
            // A conflict needs all three versions to differ, or damage in ours or theirs, even
            // where those two are equal. With base X, ours Y and theirs Y there is none; with ours
            // Y and theirs Z there is.
            if (damaged(o) || damaged(t) || (o != t && o != b && t != b)) {
                merge.conflicts.push_back(pair);
                merge.markers += "<<<<<<< ours " + pair + "\n" + trimmed(our_side.texts[k]) + "=======\n" +
                                 trimmed(their_side.texts[k]) + ">>>>>>> theirs " + pair + "\n";
            } else if (o == t) {
                // Equal sides count as alike only if they left the base; a pair nobody changed
                // adds to no counter.
                merge.alike += o != b ? 1 : 0;
            } else if (o == b) {
                taken = &t;
                ++merge.from_theirs;
            } else {
                ++merge.from_ours;
            }
            std::string forth = entry_part(*taken, false);
            std::string back = entry_part(*taken, true);
            // The way out is placed first, because the way back may reuse its offset.
            index[i][j] = place_entry(forth, "", 0, &data);
            index[j][i] = place_entry(back, forth, index[i][j], &data);
            add_node_names(forth, &merge.node_names);
            add_node_names(back, &merge.node_names);
        }
    // unique() removes only neighbouring repeats, so the names must be sorted first.
    std::sort(merge.node_names.begin(), merge.node_names.end());
    merge.node_names.erase(std::unique(merge.node_names.begin(), merge.node_names.end()), merge.node_names.end());
    // Past the limit bytes stays empty, which is how a caller learns that the result does not fit.
    // The conflicts, markers and counts are filled in all the same.
    if (data.size() <= static_cast<std::size_t>(max_route_data))
        merge.bytes = routes_file_bytes(index, data);
    // The heading is put in front last, since the number of conflicts is known only after the
    // loop. Its lines start with a semicolon, so they are comments when the text is filed as a
    // plan.
    if (!merge.markers.empty())
        merge.markers = "; kesp-db merge: " + std::to_string(merge.conflicts.size()) +
                        (merge.conflicts.size() == 1 ? " pair" : " pairs") +
                        " changed differently on both sides. ROUTES.BIN holds ours\n"
                        "; of each. Keep one side of each conflict (delete the other side and the three\n"
                        "; marker lines; kesp-db lint offers both), then file this plan with kesp-db file.\n"
                        "; A side with no route stored files nothing: ours stays.\n" +
                        merge.markers;
    return merge;
}
