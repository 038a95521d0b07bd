// kesp-db dump: every stored route as one plan file.
#include <cstring>

#include <nlohmann/json.hpp>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/safe_text.h"
#include "companion/store/store_commands.h"
#include "companion/store/stored_pairs.h"
#include "database/data_file_names.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "output/process_output.h"
#include "report/clearance_report.h"
#include "report/round_trip.h"

namespace {

// The legs of a walkable record: airway names, node names and radials as stored.
nlohmann::ordered_json legs_of(const unsigned char* record)
{
    // Needs a record already known to be walkable; dump_command passes on just those that
    // stored_record and round_trip_fault accept.
    nlohmann::ordered_json legs = nlohmann::ordered_json::array();
    RecordWalk walk = start_record_walk(record);
    StoredLeg leg;
    // Each turn refills the same leg, so its names are copied into the JSON before the next turn.
    while (next_stored_leg(walk, &leg)) {
        nlohmann::ordered_json entry;
        // The airway name is taken by its length, not up to a zero byte.
        entry["airway"] = json_text(std::string(leg.name, leg.name_length));
        entry["nodes"] = nlohmann::ordered_json::array();
        for (int k = 0; k < leg.node_count; ++k) {
            char name[6];
            // The name is read back as a C string, so its end must fall within the six bytes.
            stored_node_name(stored_node(leg, k), name);
            // Adds an object such as {"name": "ABC", "radial": 90} to the leg's list.
            entry["nodes"].push_back({{"name", json_text(name)}, {"radial", stored_radial(stored_node(leg, k))}});
        }
        legs.push_back(entry);
    }
    return legs;
}

// Writes one pair as one JSON line. A null record gives just the pair, its state and any detail,
// which is how pairs without a usable route are shown.
void print_json(const char* a, const char* b, const char* state, const unsigned char* record, int i, int j,
                const std::string& detail)
{
    nlohmann::ordered_json line;
    line["pair"] = std::string(a) + "-" + b;
    line["state"] = state;
    if (!detail.empty())
        line["detail"] = json_text(detail);
    if (record != nullptr) {
        // Built from the ids in the record itself, while "pair" comes from the airport table, so
        // the two can differ.
        line["filed_as"] = json_text(stored_origin_id(record) + "-" + stored_destination_id(record));
        line["legs"] = legs_of(record);
        std::size_t length = 0;
        // The report's text comes with its length and is copied by it into the JSON.
        const char* text = format_report(record, i, j, &length);
        line["plan"] = json_text(std::string(text, length));
    }
    print_text(Stream::out, "%s\n", line.dump(-1, ' ', true).c_str());
}

// The routes of the ROUTES.BIN `path` for git's textconv: what can be read,
// and a comment for what cannot, with status 0 so that git's diff goes on.
// The comments never name `path`: git gives each side a temporary name.
int dump_for_textconv(const std::string& path, const std::string& nodes_path, const std::string& nodes_shown)
{
    std::string nodes;
    // The nodes are read just to learn whether they can be; the result adds a comment line and
    // never stops the routes.
    ReadResult nodes_read = read_whole_file(nodes_path, &nodes, true);
    std::string routes;
    ReadResult routes_read = read_whole_file(path, &routes, true);
    put_text(Stream::out, "; Every route of ROUTES.BIN, as kesp REPORT prints it\n");
    if (nodes_read != ReadResult::read)
        print_text(Stream::out, "; %s cannot be read; the routes do not need it\n", printable(nodes_shown).c_str());
    if (routes_read != ReadResult::read) {
        put_text(Stream::out, "; the file cannot be read\n");
        return 0;
    }
    // A file without a whole index is turned away before fill_routes; the answer is a comment and
    // status 0, where diff ends with status 2.
    if (routes.size() < route_index_size) {
        put_text(Stream::out, "; the file is shorter than the 1352-byte index of ROUTES.BIN: no route can be read\n");
        return 0;
    }
    fill_routes(routes);
    // Missing and damaged routes need no case here, because the text of such a pair is already a
    // comment line.
    for (const PairView& pair : stored_pairs())
        put_text(Stream::out, pair.text.data(), pair.text.size());
    return 0;
}

enum Option { json_option, textconv_option, nodes_option };

} // namespace

int dump_command(const Words& words)
{
    const RouteStore& routes = settled_routes();
    CommandLine line = command_line(dump_entry, words);
    if (!line.operands.empty())
        usage_error("dump", "unexpected argument " + line.operands[0]);
    bool as_json = given(line, json_option) >= 0;
    int nodes_file = given(line, nodes_option);
    // Without --nodes the file is looked up in the working folder, also for --textconv.
    std::string nodes_path = nodes_file >= 0 ? work_path(line.options[static_cast<std::size_t>(nodes_file)].value)
                                             : find_data_file(work_folder(), "nodes.bin");
    int textconv_file = given(line, textconv_option);
    if (textconv_file >= 0) {
        if (as_json)
            usage_error("dump", "give --json or --textconv, not both");
        // Returns before load_nodes and load_routes, so --textconv does not depend on a ROUTES.BIN
        // in the working folder.
        return dump_for_textconv(work_path(line.options[static_cast<std::size_t>(textconv_file)].value), nodes_path,
                                 nodes_file >= 0 ? line.options[static_cast<std::size_t>(nodes_file)].value
                                                 : "NODES.BIN");
    }
    // Reached without --textconv alone, so --nodes has nothing to apply to.
    if (nodes_file >= 0)
        usage_error("dump", "--nodes goes with --textconv");
    load_nodes(work_folder());
    load_routes(work_folder());
    // Counts damaged routes and those that would not file back, in both output forms, so the
    // status does not depend on --json.
    int damaged = 0;
    if (!as_json) {
        put_text(Stream::out, "; Every route of ROUTES.BIN, as kesp REPORT prints it\n");
        for (const PairView& pair : stored_pairs()) {
            put_text(Stream::out, pair.text.data(), pair.text.size());
            if (pair.state == PairState::damaged || pair.state == PairState::unfileable)
                ++damaged;
        }
    }
    // Starting j at i + 1 visits two airports once: three airports give the pairs 0-1, 0-2 and
    // 1-2. The route shown is the one from index[i][j]; the opposite entry is just compared with
    // it below.
    for (int i = 0; as_json && i < primary_airport_count; ++i)
        for (int j = i + 1; j < primary_airport_count; ++j) {
            const char* a = PrimaryAirportTable[i];
            const char* b = PrimaryAirportTable[j];
            long length = 0;
            if (routes.kind[i][j] == EntryKind::no_route) {
                print_json(a, b, "no route", nullptr, i, j, "");
                continue;
            }
            // Null means that the entry leads to no usable record. A pair with no route was dealt
            // with above, so this is counted as damage.
            const unsigned char* record = stored_record(i, j, &length);
            if (record == nullptr) {
                ++damaged;
                print_json(a, b, "damaged", nullptr, i, j, "");
                continue;
            }
            // A record can be readable and still not survive being filed again. It is printed with
            // the reason but without legs or plan, and counts as damaged.
            RoundTripFault fault = round_trip_fault(record);
            if (!fault.text.empty()) {
                ++damaged;
                print_json(a, b, "would not file back", nullptr, i, j, fault.text);
                continue;
            }
            // True when the two directions have different index entries; the detail then names the
            // opposite pair. With equal entries the detail is empty and print_json leaves it out.
            bool shared = routes.index[j][i] != routes.index[i][j];
            print_json(a, b, "route", record, i, j, shared ? std::string(b) + "-" + a + " holds another route" : "");
        }
    if (damaged == 0)
        return 0;
    // Sends out the dump before the message, which goes another way and ends the run, so that the
    // routes come first.
    flush_output();
    // Status 1 comes after a full dump, so the output is complete even then. The wording follows
    // the count: "1 pair has", "2 pairs have".
    companion_fail(1, "%d pair%s a damaged route, dumped as a comment line (kesp-db check tells more)", damaged,
                   damaged == 1 ? " has" : "s have");
}

const Command dump_entry = {
    "dump",
    "print every stored route as one plan file",
    "usage: kesp-db dump [--json]\n"
    "       kesp-db dump [--nodes FILE] --textconv FILE\n"
    "\n"
    "Prints every stored route as kesp REPORT prints it, pairs in airport-table\n"
    "order, as one plan file that kesp can file again. Pairs with no route or a\n"
    "damaged route are comment lines. Status 1 when a route is damaged.\n"
    "\n"
    "  --json           one JSON object a pair, one a line\n"
    "  --textconv FILE  read FILE as a ROUTES.BIN, for git's textconv: what cannot\n"
    "                   be read is a comment line, and the status is 0\n"
    "  --nodes FILE     with --textconv: the NODES.BIN to read (default: the one\n"
    "                   of the current folder)\n",
    dump_command,
    ValueKind::none,
    false,
    {{json_option, "json", 0, false},
     {textconv_option, "textconv", 0, true, ValueKind::file},
     {nodes_option, "nodes", 0, true, ValueKind::file}},
    nullptr,
    DataFiles::read,
};
