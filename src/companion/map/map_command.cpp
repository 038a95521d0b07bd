// kesp-db map: the nodes and routes of a database, or of a plan, as a picture.
#include <cerrno>
#include <cstring>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/map/map_command.h"
#include "companion/map/map_drawing.h"
#include "companion/output_guard.h"
#include "database/flight_plan.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "diagnostics/finding.h"
#include "diagnostics/run_scope.h"
#include "plan/plan_filing.h"
#include "plan/plan_reader.h"
#include "files/atomic_replace.h"
#include "platform/platform.h"
#include "report/clearance_report.h"

namespace {

// These ids tie the option table in map_entry, at the end of the file, to parse_options, which
// tells options apart by GivenOption::id alone.
enum Option { html_option, flip_north_option, plan_option, output_option };

// pairs and pair_words run in step, one entry for each operand. Pairs and a plan given together
// are refused, and an empty plan stands for no plan given.
struct MapCommandOptions {
    std::vector<std::pair<int, int>> pairs;
    std::vector<std::string> pair_words;
    std::string plan;
    bool html = false;
    bool flip_north = false;
    std::string output;
};

MapCommandOptions parse_options(const Words& words)
{
    CommandLine line = command_line(map_entry, words);
    MapCommandOptions options;
    bool output_given = false;
    for (const GivenOption& option : line.options) {
        // The flags gather with |=, as each turn looks at one option and must not clear what an
        // earlier one set. For --plan and -o the last one given wins.
        options.html |= option.id == html_option;
        options.flip_north |= option.id == flip_north_option;
        if (option.id == plan_option) {
            // An empty name has to be refused here: later code takes an empty plan as none given,
            // so it would draw every stored route instead.
            if (option.value.empty())
                usage_error("map", "--plan needs a file name, not an empty one");
            options.plan = option.value;
        }
        if (option.id == output_option) {
            if (option.value.empty())
                usage_error("map", "-o needs a file name, not an empty one (- is standard output)");
            options.output = option.value;
            output_given = true;
        }
    }
    for (const std::string& word : line.operands) {
        int a = 0;
        int b = 0;
        parse_airport_pair("map", word, &a, &b);
        options.pairs.push_back({a, b});
        // Spelled from the airport table rather than as typed, so the title shows the table's own
        // ids.
        options.pair_words.push_back(std::string(PrimaryAirportTable[a]) + "-" + PrimaryAirportTable[b]);
    }
    if (!options.plan.empty() && !options.pairs.empty())
        usage_error("map", "give pairs or --plan, not both");
    // Chosen only after the loop, since --html may follow other options: plain map gives map.svg,
    // map --html gives map.html, and a given -o overrides both.
    if (!output_given)
        options.output = options.html ? "map.html" : "map.svg";
    return options;
}

// The nodes of one stored record, leg by leg, found by name in NODES.BIN.
MapRoute route_of_record(const unsigned char* record, int a, int b)
{
    MapRoute route;
    route.pair = stored_origin_id(record) + "-" + stored_destination_id(record);
    RecordWalk walk = start_record_walk(record);
    StoredLeg leg;
    while (next_stored_leg(walk, &leg)) {
        MapLeg map_leg;
        // The length comes with the name, so nothing here relies on a terminator in the record.
        map_leg.name.assign(leg.name, leg.name_length);
        for (int node = 0; node < leg.node_count; ++node) {
            char name[6];
            stored_node_name(stored_node(leg, node), name);
            // A record names its nodes, while the picture takes them as find_node returns them;
            // the node database must therefore be loaded before any record is read.
            map_leg.nodes.push_back(find_node(name));
        }
        route.legs.push_back(map_leg);
    }
    std::size_t length = 0;
    const char* text = format_report(record, a, b, &length);
    // Copied by its length, so that the route holds its own text.
    route.plan_text.assign(text, length);
    return route;
}

// With `asked`, a missing or damaged route ends the run with status 1. Without it the caller gets
// a route with no legs and has to test for that. load_routes must have run first.
MapRoute stored_route(int a, int b, bool asked)
{
    long length = 0;
    // A null record has two causes, no entry or one that stored_record turns down; the message
    // below tells them apart by looking at the kind again.
    const unsigned char* record = route_store.kind[a][b] == EntryKind::no_route ? nullptr : stored_record(a, b, &length);
    if (record == nullptr && asked)
        companion_fail(1, "%s for %s-%s", route_store.kind[a][b] == EntryKind::no_route ? "no route stored"
                                                                                          : "damaged route",
                       PrimaryAirportTable[a], PrimaryAirportTable[b]);
    return record == nullptr ? MapRoute{} : route_of_record(record, a, b);
}

// The plan being drawn, for the hooks and the sink of its filing; set where
// plan_routes() starts.
struct PlanMap {
    std::string file;                      // as the user named it, for messages
    std::vector<MapRoute>* routes = nullptr;  // where its blocks' routes go
};

// The hooks and the sink have no parameter for the caller's data, so it reaches them through this
// variable. Its pointer leads to a local vector of plan_routes and is good only while that
// function runs.
PlanMap plan_map;

// An error of the plan ends the map as lint would name it; warnings are drawn, not printed.
void end_at_plan_error(Finding& finding)
{
    if (finding.severity != Severity::error)
        return;
    std::string place = plan_map.file + ":";
    if (finding.span.line != 0)
        place += std::to_string(finding.span.line) + ":" + std::to_string(finding.span.first_column + 1) + ":";
    print_text(Stream::err, "kesp-db: %s error: %s [%s]\n", place.c_str(), finding.message.c_str(),
               finding_code(finding.kind));
    end_run(1);
}

// A REPORT line is checked as kesp reads it; its route is not part of the picture.
void check_report(const char* pair)
{
    read_report_pair(pair, false);
}

// The block's route as kesp files it, with its plan text.
void keep_route()
{
    std::vector<MapRoute>& routes = *plan_map.routes;
    MapRoute route;
    route.pair = std::string(flight_plan.origin_id) + "-" + flight_plan.destination_id;
    // Runs on across the legs, as flight_plan.nodes is one flat list: legs of 3 and 2 nodes take
    // entries 0 to 2, then 3 and 4. Starting again at each leg would repeat the first nodes.
    int node = 0;
    for (int leg = 0; leg < flight_plan.leg_count; ++leg) {
        MapLeg map_leg{flight_plan.legs[leg].name, {}};
        for (int k = 0; k < flight_plan.legs[leg].node_count; ++k)
            map_leg.nodes.push_back(flight_plan.nodes[node++].node_index);
        route.legs.push_back(map_leg);
    }
    std::size_t length = 0;
    const char* text = format_report(record_buffer, flight_plan.origin, flight_plan.destination, &length);
    route.plan_text.assign(text, length);
    // The last block of a pair is the one kesp keeps.
    std::string other = std::string(flight_plan.destination_id) + "-" + flight_plan.origin_id;
    // Both directions count as one pair, so a later ATL-ABQ block removes an ABQ-ATL one. erase
    // returns the element after the removed one, which is why the iterator moves on only when
    // nothing was erased.
    for (auto it = routes.begin(); it != routes.end();)
        it = it->pair == route.pair || it->pair == other ? routes.erase(it) : it + 1;
    routes.push_back(route);
}

// The routes of a plan file as kesp reads it; its first error ends the run.
std::vector<MapRoute> plan_routes(const std::string& file)
{
    // The file is opened by its path in the work folder, but the message names it as the user did.
    if (!open_plan(work_path(file).c_str()))
        companion_fail(2, "can't open flight plan file %s: %s", file.c_str(), std::strerror(errno));
    std::vector<MapRoute> routes;
    plan_map = {file, &routes};
    // Both plan_map and the sink must be in place before file_blocks runs, as end_at_plan_error
    // reads plan_map.file and keep_route writes through plan_map.routes.
    finding_sink = {end_at_plan_error, false, false, nullptr};
    FilingHooks hooks = {};
    hooks.report = check_report;
    hooks.record_built = keep_route;
    file_blocks(hooks);
    // Undone before returning: the pointer to `routes` would outlive the vector, and later
    // findings would still go to end_at_plan_error.
    plan_map = PlanMap{};
    finding_sink = kesp_finding_sink();
    return routes;
}

std::string folder_name()
{
    std::string folder = current_folder();
    std::string name = base_name_of(folder);
    // Where the path has no last name, the whole path is shown, so the title still says which
    // folder was read.
    return name.empty() ? folder : name;
}

std::string place_of()
{
    return "kesp-db map: NODES.BIN and ROUTES.BIN in " + folder_name();
}

// The cases follow the order map_command picks its routes in: plan, then pairs, then every stored
// route. One pair gives a title ending in ": ABQ-ATL".
std::string title_of(const MapCommandOptions& options)
{
    std::string title = place_of();
    if (!options.plan.empty())
        return title + ", with the routes of plan " + options.plan;
    if (options.pairs.empty())
        return title + ", every stored route";
    std::string pairs;
    for (const std::string& pair : options.pair_words)
        pairs += (pairs.empty() ? "" : ", ") + pair;
    return title + ": " + pairs;
}

// The map of every stored route leaves damaged ones out: said, and status 1.
int damaged_left_out(const MapCommandOptions& options)
{
    // With pairs a damaged route has already ended the run in stored_route, and with a plan no
    // stored route is drawn, so neither has anything to count.
    if (!options.plan.empty() || !options.pairs.empty())
        return 0;
    int damaged = 0;
    for (int a = 0; a < primary_airport_count; ++a)
        for (int b = a + 1; b < primary_airport_count; ++b) {
            long length = 0;
            // Adds 1 for an entry that is there but yields no record. An entry of kind no_route is
            // not damaged, and stored_record is not called for it.
            damaged += route_store.kind[a][b] != EntryKind::no_route && stored_record(a, b, &length) == nullptr;
        }
    if (damaged > 0)
        print_text(Stream::err, "kesp-db: left out %d damaged route%s (kesp-db check lists them)\n", damaged,
                   damaged == 1 ? "" : "s");
    return damaged > 0 ? 1 : 0;
}

} // namespace

int map_command(const Words& words)
{
    MapCommandOptions options = parse_options(words);
    // Checked before anything is loaded or drawn. "-" is exempt, as it stands for standard output
    // and not for a file.
    if (options.output != "-")
        refuse_data_file_output(options.output, "give -o another name, or - for standard output");
    load_nodes(work_folder());  // ends as kesp would on a file it cannot use
    load_routes(work_folder());
    std::vector<MapRoute> routes;
    if (!options.plan.empty()) {
        routes = plan_routes(options.plan);
    } else if (!options.pairs.empty()) {
        for (const auto& pair : options.pairs)
            routes.push_back(stored_route(pair.first, pair.second, true));
    } else {
        // b starts past a, so each pair of airports is visited once. Entries without legs are
        // skipped silently here; damaged_left_out goes over the same pairs later and reports the
        // damaged ones.
        for (int a = 0; a < primary_airport_count; ++a)
            for (int b = a + 1; b < primary_airport_count; ++b) {
                MapRoute route = stored_route(a, b, false);
                if (!route.legs.empty())
                    routes.push_back(route);
            }
    }
    // The third value is false only for an SVG of every stored route, the one the usage text
    // describes as drawn thinly.
    MapOptions map{title_of(options), options.flip_north,
                   options.html || !options.pairs.empty() || !options.plan.empty(), place_of()};
    MapPicture picture = options.html ? map_html_parts(routes, map) : map_svg_parts(routes, map);
    if (options.output == "-") {
        for (const std::string& part : picture.parts)
            put_text(Stream::out, part.data(), part.size());
        return damaged_left_out(options);
    }
    // These parts only point into picture.parts, so `picture` must stay alive and unchanged until
    // write_output_file returns.
    std::vector<FilePart> parts;
    for (const std::string& part : picture.parts)
        parts.push_back({part.data(), part.size()});
    // Cleared so that a failure which sets no errno is reported without a reason, rather than with
    // one left over from an earlier call.
    errno = 0;
    WriteResult written = write_output_file(work_path(options.output), parts);
    if (written == WriteResult::not_regular)
        companion_fail(2, "%s is not a regular file; nothing was replaced", options.output.c_str());
    if (written != WriteResult::written)
        companion_fail(2, "can't write %s%s%s", options.output.c_str(), errno != 0 ? ": " : "",
                       errno != 0 ? std::strerror(errno) : "");
    print_text(Stream::err, "kesp-db: wrote %s: %d nodes, %zu routes\n", options.output.c_str(),
               node_database.count, routes.size());
    // The picture has been written by now even if this returns 1: the status then says only that
    // damaged routes are absent from it.
    return damaged_left_out(options);
}

// parse_options hands this entry to command_line, so an option added here also needs an id in
// Option and a branch there. -o has no long name, hence the nullptr. The default file names in the
// usage text repeat those set in parse_options and have to change with them.
const Command map_entry = {
    "map",
    "draw the nodes and routes as an SVG picture or an HTML page",
    "usage: kesp-db map [PAIR...] [--plan PLAN] [--html] [--flip-north] [-o FILE]\n"
    "\n"
    "Draws every node of NODES.BIN on its map place with its name: stations with\n"
    "a range as dots, fixes without one as squares, the node named like each\n"
    "primary airport ringed. With pairs (ABQ-ATL ...), draws their stored routes\n"
    "in flight order with airway names, the reception range of every node on\n"
    "them, and every stretch kesp warns about, dashed, with its \"appx N nm\".\n"
    "Without pairs, draws every stored route thinly, stretches out of range\n"
    "dashed. coord_a grows to the east, coord_b to the north.\n"
    "\n"
    "  --plan PLAN      draw the routes of a plan file instead of the stored ones\n"
    "  --html           write one HTML page: the map, the pairs to choose from and\n"
    "                   the chosen route's plan text\n"
    "  --flip-north     coord_b grows to the south\n"
    "  -o FILE          write to FILE (default map.svg, or map.html); - for\n"
    "                   standard output; NODES.BIN and ROUTES.BIN are refused\n"
    "\n"
    "Status 1 when a route asked for is missing or damaged, or damaged routes\n"
    "were left out.\n",
    map_command,
    ValueKind::pair,
    true,
    {{html_option, "html", 0, false},
     {flip_north_option, "flip-north", 0, false},
     {plan_option, "plan", 0, true, ValueKind::plan},
     {output_option, nullptr, 'o', true, ValueKind::file}},
    nullptr,
    DataFiles::read,
};
