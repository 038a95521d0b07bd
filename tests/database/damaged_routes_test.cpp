// ROUTES.BIN files that this program did not write: cut short or with bytes
// changed, they must give a clean error, never a read outside the data, and
// a plan run that fails leaves the file as it was.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/memory_platform.h"

namespace {

const char* const plan = "REPORT ATL BOS\nROUTE ABQ ATL\nDIRECT\nTCC 2\nREPORT ABQ ATL\n";

// Reports and files a few pairs on `routes`; fails the test on anything but a clean end.
void expect_clean_runs(const std::string& routes, const std::string& why)
{
    static const std::string nodes = standard_nodes_bin();
    const std::vector<std::string> runs[] = {
        {"kesp", "REPORT", "ABQ-ATL", "TPA-IAD", "ORD-CLE"},
        {"kesp", "plan.txt"},
    };
    for (const auto& words : runs) {
        memory_files = {{"NODES.BIN", nodes}, {"ROUTES.BIN", routes}, {"plan.txt", plan}};
        int status = run_in_memory(words);
        const std::string& err = memory_err;
        bool damaged = err.find("in ROUTES.BIN is damaged\n") != std::string::npos;
        bool no_route = err.find("no route stored for ") != std::string::npos;
        bool too_short = err.find("route: ROUTES.BIN is shorter") != std::string::npos;
        bool clean = status == 0 || (status == 1 && (damaged || no_route)) || (status == 2 && too_short);
        ASSERT_TRUE(clean) << why << " " << words[1] << ": " << status << " " << err;
        if (status != 0) {
            ASSERT_EQ(memory_files["ROUTES.BIN"], routes) << why << " " << words[1];
            ASSERT_EQ(memory_files.size(), 3u) << why << ": a temporary file is left";
        }
    }
}

TEST(DamagedRoutes, CutAtEveryLength)
{
    std::string routes = full_routes_bin();
    for (std::size_t length = 0; length <= routes.size(); ++length)
        expect_clean_runs(routes.substr(0, length), "cut at " + std::to_string(length));
}

TEST(DamagedRoutes, EveryByteOfTheIndexAndTheFirstRecordsChanged)
{
    std::string routes = full_routes_bin();
    const std::size_t first_records_end = 1352 + 3 * 17;
    for (std::size_t at = 0; at < first_records_end; ++at)
        for (int value : {0x00, 0xFF, static_cast<unsigned char>(routes[at]) ^ 0x01}) {
            std::string changed = routes;
            changed[at] = static_cast<char>(value);
            expect_clean_runs(changed, "byte " + std::to_string(at) + " = " + std::to_string(value));
        }
}

} // namespace
