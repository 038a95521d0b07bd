#include "database/node_database.h"

#include <cstring>
#include <string>

#include "database/data_file_names.h"
#include "diagnostics/finding.h"
#include "platform/platform.h"

NodeDatabase node_database;

namespace {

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

void load_nodes(const std::string& folder)
{
    std::string path = find_data_file(folder, "nodes.bin");
    PlatformFile* file = platform.open_for_reading(path.c_str(), true);
    if (file == nullptr)
        file_error(FindingKind::nodes_cannot_open, "route: can't open file NODES.BIN", 2);

    // One read for the whole table; one record more shows that there are too many.
    static unsigned char bytes[node_table_size * node_record_size];
    long got = read_fully(file, bytes, sizeof bytes);
    platform.close_read(file);
    if (got < 0)
        file_error(FindingKind::nodes_read_error, "route: error reading NODES.BIN", 2);
    // Cutting the list would make later nodes "not found" for no visible reason.
    if (got == static_cast<long>(sizeof bytes))
        file_error(FindingKind::too_many_nodes_in_file, "route: too many nodes in NODES.BIN (max=599)", 2);
    fill_node_table(bytes, static_cast<int>(got / node_record_size));
}

void fill_node_table(const unsigned char* bytes, int count)
{
    node_database.count = count < node_table_size - 1 ? count : node_table_size - 1;
    for (int k = 1; k <= node_database.count; ++k)
        node_database.nodes[k] = decode_node(bytes + static_cast<std::size_t>(k - 1) * node_record_size);
    index_node_names();
}

namespace {

// Binary search, as the simulator's own tools search: on an unsorted file or
// one with duplicate names its answer is not simply "the node of that name".
int search_node_names(const char* name)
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

// The search's answer for every distinct name, in an open-addressing table
// keyed by the name's bytes. A slot holds the key in its low 40 bits and the
// answer above them, so that one load gives both; 0: empty (names are never
// empty when looked up).
constexpr int name_slots = 2048;  // a power of two, over three times node_table_size: short probes
constexpr int answer_shift = 40;
constexpr std::uint64_t key_bits = (std::uint64_t{1} << answer_shift) - 1;
std::uint64_t name_slot[name_slots];

// The bytes of a name of up to 5 characters as one number; 0 for longer ones.
std::uint64_t name_key(const char* name)
{
    std::uint64_t key = 0;
    for (int i = 0; name[i] != '\0'; ++i) {
        if (i == 5)
            return 0;
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    }
    return key;
}

int first_slot(std::uint64_t key)
{
    return static_cast<int>((key * 0x9E3779B97F4A7C15ull) >> 53);  // 11 bits: 2048 slots
}

bool names_strictly_ascending()
{
    for (int k = 2; k <= node_database.count; ++k)
        if (compare_names(node_database.nodes[k - 1].name, node_database.nodes[k].name) >= 0)
            return false;
    return true;
}

} // namespace

void index_node_names()
{
    std::memset(name_slot, 0, sizeof name_slot);
    // In a table sorted without duplicates the search finds every node where it is.
    bool sorted = names_strictly_ascending();
    for (int k = 1; k <= node_database.count; ++k) {
        const char* name = node_database.nodes[k].name;
        std::uint64_t key = name_key(name);
        if (key == 0)
            continue;
        int slot = first_slot(key);
        while (name_slot[slot] != 0 && (name_slot[slot] & key_bits) != key)
            slot = (slot + 1) & (name_slots - 1);
        std::uint64_t answer = static_cast<std::uint64_t>(sorted ? k : search_node_names(name));
        name_slot[slot] = answer << answer_shift | key;
    }
}

namespace {

int find_key(std::uint64_t key)
{
    if (key == 0)
        return -1;  // no node has a name that long (or empty)
    for (int slot = first_slot(key); name_slot[slot] != 0; slot = (slot + 1) & (name_slots - 1))
        if ((name_slot[slot] & key_bits) == key)
            return static_cast<int>(static_cast<std::int64_t>(name_slot[slot]) >> answer_shift);
    return -1;
}

} // namespace

int find_node(const char* name)
{
    return find_key(name_key(name));
}

int find_node_in_word(const char* word, std::size_t length)
{
    if (length == 0 || length > 5)
        return -1;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The key is the name's bytes in a little-endian number: one load.
    std::uint64_t key;
    std::memcpy(&key, word, 8);
    return find_key(key & (~std::uint64_t{0} >> (64 - 8 * length)));
#else
    char name[6] = {};
    std::memcpy(name, word, length);
    return find_node(name);
#endif
}
