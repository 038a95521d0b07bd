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

// A damaged entry pointing just past the data, where the next filing appends
// its record: the bytes it points at become readable, and must not be reported
// as the damaged pair's route, in this run or any later one.
TEST(DamagedRoutes, StayDamagedWhenLaterRecordsCoverWhereTheyPoint)
{
    const std::string abq_bos = route_record("ABQ", "BOS", {{"DIRECT", {{"ZUN", 1}}}});
    std::string routes = routes_bin({{"ABQ", "BOS", abq_bos}});
    const std::uint16_t data_end = static_cast<std::uint16_t>(routes.size());
    const std::uint16_t far = 0x6000;  // past the data now and after the filing
    auto set_entry = [&](std::string& file, const char* a, const char* b, std::uint16_t offset) {
        std::size_t at = 2 * (26 * static_cast<std::size_t>(airport_index(a)) + static_cast<std::size_t>(airport_index(b)));
        file[at] = static_cast<char>(offset & 0xFF);
        file[at + 1] = static_cast<char>(offset >> 8);
    };
    set_entry(routes, "ABQ", "ATL", data_end);  // where the next record goes
    set_entry(routes, "ATL", "ABQ", data_end);
    set_entry(routes, "TPA", "IAD", far);
    const std::string nodes = standard_nodes_bin();
    const std::string damaged = "kesp: line 5: route for ATL-ABQ in ROUTES.BIN is damaged\n";

    memory_files = {{"NODES.BIN", nodes}, {"ROUTES.BIN", routes},
                    {"plan.txt", "ROUTE MSP STL\nAIRWAY V9\nTCC 2\nABQ 4\nREPORT ATL ABQ\n"}};
    EXPECT_EQ(run_in_memory({"kesp", "plan.txt"}), 1) << memory_err;
    EXPECT_EQ(memory_err.substr(memory_err.find('\n') + 1), damaged);
    EXPECT_EQ(memory_files["ROUTES.BIN"], routes);

    memory_files["plan.txt"] = "ROUTE MSP STL\nAIRWAY V9\nTCC 2\nABQ 4\n";
    ASSERT_EQ(run_in_memory({"kesp", "plan.txt"}), 0) << memory_err;
    const std::string written = memory_files["ROUTES.BIN"];
    EXPECT_EQ(index_entry(written, "ABQ", "ATL"), 65535);
    EXPECT_EQ(index_entry(written, "ATL", "ABQ"), 65535);
    EXPECT_EQ(index_entry(written, "TPA", "IAD"), far) << "still past the data, so kept as read";
    EXPECT_EQ(index_entry(written, "ABQ", "BOS"), 1352);
    EXPECT_EQ(run_in_memory({"kesp", "REPORT", "ATL-ABQ"}), 1);
    EXPECT_EQ(memory_err.substr(memory_err.find('\n') + 1), "kesp: route for ATL-ABQ in ROUTES.BIN is damaged\n");

    // Filing the pair repairs it, as before.
    memory_files["plan.txt"] = "ROUTE ABQ ATL\nDIRECT\nTCC 2\nREPORT ABQ ATL\n";
    EXPECT_EQ(run_in_memory({"kesp", "plan.txt"}), 0) << memory_err;
    EXPECT_NE(memory_out.find("ROUTE ABQ-ATL\n  AIRWAY DIRECT\n    TCC 2\n"), std::string::npos) << memory_out;
}

} // namespace
