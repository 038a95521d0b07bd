// ROUTES.BIN files that this program did not write: cut short or with bytes
// changed, they must give a clean error, never a read outside the data.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

// Reports and files a few pairs on `routes`; fails the test on anything but a clean end.
void expect_clean_runs(const std::string& routes, const std::string& why)
{
    TempDir folder;
    write_file(folder.file("NODES.BIN"), standard_nodes_bin());
    write_file(folder.file("plan.txt"), "REPORT ATL BOS\nROUTE ABQ ATL\nDIRECT\nTCC 2\nREPORT ABQ ATL\n");
    const std::vector<std::string> runs[] = {
        {"REPORT", "ABQ-ATL", "TPA-IAD", "ORD-CLE"},
        {"plan.txt"},
    };
    for (const auto& arguments : runs) {
        write_file(folder.file("ROUTES.BIN"), routes);
        RunResult result = run_in_process(arguments, folder.path(), catching_platform());
        bool damaged = result.err.find("in ROUTES.BIN is damaged\n") != std::string::npos;
        bool too_short = result.err.find("route: ROUTES.BIN is shorter") != std::string::npos;
        EXPECT_TRUE(result.status == 0 || (result.status == 1 && damaged) || (result.status == 2 && too_short))
            << why << " " << arguments[0] << ": " << result.status << " " << result.err;
    }
}

TEST(DamagedRoutes, CutAtAnyLength)
{
    std::string routes = full_routes_bin();
    for (std::size_t length = 0; length < routes.size(); length += length < 1400 ? 97 : 13)
        expect_clean_runs(routes.substr(0, length), "cut at " + std::to_string(length));
}

TEST(DamagedRoutes, ChangedBytes)
{
    std::string routes = full_routes_bin();
    // The index entries of ABQ-ATL and of the last pair, then the first and last records.
    std::vector<std::size_t> places = {2, 3, 2 * (26 * 24 + 25), 2 * (26 * 24 + 25) + 1};
    for (std::size_t at = 1352; at < 1352 + 17; ++at)
        places.push_back(at);
    for (std::size_t at = routes.size() - 17; at < routes.size(); ++at)
        places.push_back(at);
    for (std::size_t at : places)
        for (int value : {0x00, 0x01, 0x7F, 0xFF}) {
            std::string changed = routes;
            changed[at] = static_cast<char>(value);
            expect_clean_runs(changed, "byte " + std::to_string(at) + " = " + std::to_string(value));
        }
}

} // namespace
