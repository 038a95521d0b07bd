// libFuzzer target: runs kesp with every file in memory. Input that starts
// with '#' chooses a failing file operation, NODES.BIN, ROUTES.BIN and the plan:
//   byte 1   the file operation that fails (0: none)
//   byte 2   bit 0: NODES.BIN follows, bit 1: ROUTES.BIN follows, bit 2: report mode
//   then     for each file chosen: its length (2 bytes, little-endian) and bytes
//   rest     the plan file
// Any other input is a plan file filed into the standard test database.
// A clean error is fine; a crash or a sanitizer report is not. A failed plan
// run must leave ROUTES.BIN as it was; a successful one must have stored
// every pair as it was filed, where the old file was regular.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "database/flight_plan.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "diagnostics/run_scope.h"
#include "plan/plan_filing.h"
#include "plan/plan_parser.h"
#include "plan/plan_reader.h"
#include "report/clearance_report.h"
#include "support/fixtures.h"
#include "support/memory_platform.h"

namespace {

constexpr int n = primary_airport_count;

// Takes a length-prefixed part of the input.
std::string take_part(const std::string& input, std::size_t* at)
{
    if (*at + 2 > input.size()) {
        *at = input.size();
        return "";
    }
    std::size_t length = static_cast<unsigned char>(input[*at]) | static_cast<unsigned char>(input[*at + 1]) << 8;
    *at += 2;
    std::string part = input.substr(*at, length);
    *at += part.size();
    return part;
}

// Every route entry at the start of a record of its own pair, the two
// directions alike, and no two records overlapping.
bool is_regular(const std::string& routes)
{
    if (routes.size() < 1352)
        return false;
    std::vector<int> owner(routes.size(), -1);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            std::uint16_t offset = index_entry(routes, PrimaryAirportTable[i], PrimaryAirportTable[j]);
            if (offset != index_entry(routes, PrimaryAirportTable[j], PrimaryAirportTable[i]))
                return false;
            if (offset < 1352)
                continue;  // no route
            if (offset >= routes.size())
                return false;
            const auto* record = reinterpret_cast<const unsigned char*>(routes.data()) + offset;
            long length = walk_record(record, routes.size() - offset);
            if (length < 0)
                return false;
            std::string ids(routes, offset, 6);
            std::string a = PrimaryAirportTable[i], b = PrimaryAirportTable[j];
            if (ids != a + b && ids != b + a)
                return false;
            for (long k = 0; k < length; ++k) {
                int& slot = owner[offset + static_cast<std::size_t>(k)];
                if (slot != -1)
                    return false;
                slot = i * n + j;
            }
        }
    return true;
}

std::map<std::pair<int, int>, std::string>* filed_now = nullptr;

void keep_record()
{
    int a = flight_plan.origin, b = flight_plan.destination;
    filed_now->erase({b, a});
    (*filed_now)[{a, b}] =
        std::string(reinterpret_cast<const char*>(record_buffer), static_cast<std::size_t>(record_length));
}

// The records the plan files, the last one of each pair, by parsing it again.
std::map<std::pair<int, int>, std::string> filed_records(const std::string& plan)
{
    std::map<std::pair<int, int>, std::string> filed;
    filed_now = &filed;
    start_plan_from_bytes(plan);
    FilingHooks hooks = {};
    hooks.report = [](const char* pair) { read_report_pair(pair, false); };
    hooks.record_built = keep_record;
    // A REPORT line of the old store may end this pass; the run already passed it.
    if (run_scoped(platform, finding_sink, nullptr, [&] { file_blocks(hooks); }) != run_not_ended)
        filed.clear();
    return filed;
}

void check_written_routes(const std::string& plan, const std::string& written)
{
    std::map<std::pair<int, int>, std::string> filed;
    int status = run_scoped(memory_platform(), finding_sink, nullptr, [&] {
        filed = filed_records(plan);
        memory_files["ROUTES.BIN"] = written;
        load_routes("");
    });
    if (status != run_not_ended)
        std::abort();  // kesp cannot read what it wrote
    for (const auto& pair : filed) {
        long length = 0;
        const unsigned char* record = stored_record(pair.first.first, pair.first.second, &length);
        const unsigned char* back = stored_record(pair.first.second, pair.first.first, &length);
        if (record == nullptr || record != back ||
            std::string(reinterpret_cast<const char*>(record), static_cast<std::size_t>(length)) != pair.second)
            std::abort();  // the route filed is not the route stored
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string standard_nodes = standard_nodes_bin();
    static const std::string full_routes = full_routes_bin();
    std::string input(reinterpret_cast<const char*>(data), size);
    bool chosen = input.size() >= 3 && input[0] == '#';
    int failing = chosen ? static_cast<unsigned char>(input[1]) : 0;
    int flags = chosen ? static_cast<unsigned char>(input[2]) : 0;
    std::size_t at = chosen ? 3 : 0;
    std::string nodes = (flags & 1) != 0 ? take_part(input, &at) : standard_nodes;
    std::string routes = (flags & 2) != 0 ? take_part(input, &at) : full_routes;
    std::string plan = input.substr(at);

    memory_files = {{"NODES.BIN", nodes}, {"ROUTES.BIN", routes}, {"plan.txt", plan}};
    memory_failing_operation = failing;
    if ((flags & 4) != 0) {
        std::vector<std::string> report = {"kesp", "REPORT"};
        for (const char* a : {"ABQ", "ATL", "ORD", "TPA"})
            for (const char* b : {"ATL", "BOS", "IAD"})
                report.push_back(std::string(a) + "-" + b);
        run_in_memory(report);
        if (memory_files["ROUTES.BIN"] != routes)
            std::abort();  // a report wrote
        return 0;
    }
    int status = run_in_memory({"kesp", "plan.txt"});
    memory_failing_operation = 0;
    const std::string written = memory_files["ROUTES.BIN"];
    if (status != 0 && written != routes)
        std::abort();  // a failed run changed the database
    if (memory_files.size() != 3)
        std::abort();  // a temporary file was left
    if (status == 0 && written != routes && is_regular(routes))
        check_written_routes(plan, written);
    return 0;
}
