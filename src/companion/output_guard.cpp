#include "companion/output_guard.h"

#include <cstdint>
#include <cstring>

#include "companion/companion.h"
#include "database/data_file_names.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "platform/platform.h"
#include "text/text_case.h"

namespace {

struct DataName {
    const char* lower_case_name;
    const char* label;
};

const DataName data_names[] = {{"nodes.bin", "NODES.BIN"}, {"routes.bin", "ROUTES.BIN"}};

// The label of the data file that a file named `name` may be, or nullptr.
const char* data_label_of(const std::string& name)
{
    std::string upper = upper_cased(name);
    for (const DataName& data : data_names)
        if (upper == data.label)
            return data.label;
    return nullptr;
}

// The folder of `path` for a message: the working folder for a bare name.
std::string shown_folder(const std::string& path)
{
    std::string folder = folder_of(path);
    return folder == "." ? current_folder() : folder;
}

// A byte a node name may hold: printable, not a blank.
bool is_name_byte(unsigned char c)
{
    return c > ' ' && c < 0x7F;
}

// A name field of NODES.BIN: one to five name bytes, the rest blanks or NULs.
bool is_node_name(const unsigned char* field)
{
    int length = 0;
    while (length < node_name_size && is_name_byte(field[length]))
        ++length;
    if (length == 0)
        return false;
    for (int k = length; k < node_name_size; ++k)
        if (field[k] != ' ' && field[k] != '\0')
            return false;
    return true;
}

bool is_packed_decimal(unsigned char c)
{
    return (c >> 4) <= 9 && (c & 0x0F) <= 9;
}

// Two or more whole records with node names in sorted order and frequencies
// in packed decimal: a plan's line feeds and blanks fall where they break it.
bool has_nodes_shape(const std::string& bytes)
{
    if (bytes.size() < 2u * node_record_size || bytes.size() % node_record_size != 0)
        return false;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size(); at += node_record_size) {
        const unsigned char* record = data + at;
        if (!is_node_name(record + node_name_offset) || !is_packed_decimal(record[node_hundredths_offset]) ||
            !is_packed_decimal(record[node_whole_mhz_offset]))
            return false;
        if (at > 0 && std::memcmp(record - node_record_size + node_name_offset, record + node_name_offset,
                                  node_name_size) > 0)
            return false;
    }
    return true;
}

// An index whose every entry is "no route" or leads to a record that starts
// with the two airports of its pair.
bool has_routes_shape(const std::string& bytes)
{
    if (bytes.size() < static_cast<std::size_t>(route_index_size) || bytes.size() > 65535u)
        return false;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::uint16_t entries[primary_airport_count][primary_airport_count];
    decode_route_index(data, entries);
    for (int i = 0; i < primary_airport_count; ++i)
        for (int j = 0; j < primary_airport_count; ++j) {
            std::uint16_t offset = entries[i][j];
            if (i == j || offset < route_index_size)
                continue;
            if (static_cast<std::size_t>(offset) + destination_id_offset + record_id_size > bytes.size())
                return false;
            if (!filed_for_pair(data + offset, PrimaryAirportTable[i], PrimaryAirportTable[j]))
                return false;
        }
    return true;
}

} // namespace

std::string data_file_reason(const std::string& path)
{
    if (const char* label = data_label_of(base_name_of(path)))
        return "kesp takes a file of that name in " + shown_folder(path) + " for its " + label;
    std::string target = platform.resolve_links(work_path(path).c_str());
    if (const char* label = data_label_of(base_name_of(target)))
        return "it leads to " + target + ", which kesp takes for " + label;
    for (const DataName& data : data_names) {
        std::string found = find_data_file(work_folder(), data.lower_case_name);
        if (platform.file_kind(found.c_str()) == kind_regular &&
            platform.resolve_links(found.c_str()) == target)
            return std::string(data.label) + " in " + current_folder() + " leads to the same file";
    }
    return "";
}

void refuse_data_file_output(const std::string& path, const char* next_step)
{
    std::string reason = data_file_reason(path);
    if (!reason.empty())
        companion_fail(2, "%s: %s, so it is not written; %s", path.c_str(), reason.c_str(), next_step);
}

std::string not_a_plan_reason(const std::string& bytes)
{
    std::size_t nul = bytes.find('\0');
    if (nul != std::string::npos)
        return "it holds a NUL byte (at byte " + std::to_string(nul + 1) + ")";
    if (has_routes_shape(bytes))
        return "it has the size and shape of ROUTES.BIN";
    if (has_nodes_shape(bytes))
        return "it has the size and shape of NODES.BIN";
    return "";
}

void refuse_binary_plan(const std::string& shown, const std::string& bytes, const char* next_step)
{
    std::string reason = not_a_plan_reason(bytes);
    if (!reason.empty())
        companion_fail(2, "%s: %s, so it is not a plan and is left as it is; %s", shown.c_str(), reason.c_str(),
                       next_step);
}
