/*
 * Checks loading, filing and writing back the route store on small databases whose offsets can be
 * worked out by hand. A test loads a ROUTES.BIN from a temporary folder, files records through the
 * global flight plan and record buffer, then compares the store's bytes and entries with the
 * expected ones. The store is global, so each test loads its own file before it files or checks
 * anything. Index and data are read through helpers that settle the store first.
 */
#include "database/route_store.h"

#include <cstring>
#include <gtest/gtest.h>

#include "database/flight_plan.h"
#include "database/route_record.h"
#include "output/process_output.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

// The expected offsets come from these lengths: stored in the order a, b, c, the records start at
// 0, 24 and 45 and fill 62 bytes.
const std::string route_a = route_record("ABQ", "ATL", {{"V12", {{"ABQ", 45}, {"TCC", 51}}}});  // 24 bytes
const std::string route_b = route_record("ABQ", "BOS", {{"DIRECT", {{"ABQ", 1}}}});          // 21 bytes
const std::string route_c = route_record("ATL", "BOS", {{"J1", {{"TCC", 2}}}});              // 17 bytes

class RouteStoreTest : public testing::Test {
protected:
    // Loads `file` as ROUTES.BIN the way a run does; returns the status it ended with, -1 if none.
    int load(const std::string& file)
    {
        write_file(folder.file("ROUTES.BIN"), file);
        // An empty folder name means the working folder, so the load has to run inside the
        // temporary one.
        WorkingFolder inside(folder.path());
        return status_of(catching_platform(), [] { load_routes(""); });
    }

    // Files `record` for from-to; returns the status it ended with, -1 if none.
    int file(const char* from, const char* to, const std::string& record)
    {
        std::strcpy(flight_plan.origin_id, from);
        std::strcpy(flight_plan.destination_id, to);
        flight_plan.origin = airport_index(from);
        flight_plan.destination = airport_index(to);
        std::memcpy(record_buffer, record.data(), record.size());
        record_length = static_cast<int>(record.size());
        return status_of(catching_platform(), [] { store_record(0); });
    }

    // Gives the offset within the data, not within the file; on the diagonal, the number as
    // stored.
    std::uint16_t entry(const char* a, const char* b) const
    {
        settle_routes();
        return route_store.index[airport_index(a)][airport_index(b)];
    }

    std::string data() const
    {
        settle_routes();
        // The length is passed explicitly because a zero byte in a record would otherwise end the
        // string.
        return std::string(reinterpret_cast<const char*>(route_store.data), route_store.data_length);
    }

    TempDir folder;
};

TEST_F(RouteStoreTest, LoadTurnsFileOffsetsIntoDataOffsets)
{
    ASSERT_EQ(load(routes_bin({{"ABQ", "ATL", route_a}, {"ABQ", "BOS", route_b}}, 0x1234)), -1);
    EXPECT_EQ(entry("ABQ", "ATL"), 0);
    EXPECT_EQ(entry("BOS", "ABQ"), 24);
    EXPECT_EQ(entry("ABQ", "ABQ"), 0x1234) << "diagonal untouched";
    // This is 64184, one more than the data can ever hold, so an empty entry never points at a
    // record.
    EXPECT_EQ(entry("ORD", "CLE"), static_cast<std::uint16_t>(0 - 1352)) << "16-bit arithmetic";
    EXPECT_EQ(data(), route_a + route_b);
}

TEST_F(RouteStoreTest, LoadCutsDataBeyond64183Bytes)
{
    std::string file = routes_bin({{"ABQ", "ATL", route_a}});
    // Leaves 68648 bytes after the index. The limit is 65535 - 1352 = 64183, the range a 16-bit
    // file offset can reach.
    file.resize(70000, 'x');
    ASSERT_EQ(load(file), -1);
    EXPECT_EQ(route_store.data_length, 64183);
}

TEST_F(RouteStoreTest, FilingInTheMiddleClosesTheGapAndAppends)
{
    ASSERT_EQ(load(routes_bin({{"ABQ", "ATL", route_a}, {"ABQ", "BOS", route_b}, {"ATL", "BOS", route_c}}, 7)),
              -1);
    std::string replacement = route_record("BOS", "ABQ", {{"V9", {{"ZUN", 3}, {"ABQ", 4}}}});
    // Cuts the 21 bytes at 24. The record behind them moves from 45 to 24, and the new one goes to
    // 24 + 17 = 41.
    ASSERT_EQ(file("BOS", "ABQ", replacement), -1);

    EXPECT_EQ(data(), route_a + route_c + replacement);
    EXPECT_EQ(entry("ABQ", "ATL"), 0) << "before the old record: unchanged";
    EXPECT_EQ(entry("ATL", "ABQ"), 0);
    EXPECT_EQ(entry("ATL", "BOS"), 24) << "after it: lowered by its length";
    EXPECT_EQ(entry("BOS", "ATL"), 24);
    EXPECT_EQ(entry("ABQ", "BOS"), 41);
    EXPECT_EQ(entry("BOS", "ABQ"), 41);
    EXPECT_EQ(entry("BOS", "BOS"), 7) << "diagonal untouched";
}

TEST_F(RouteStoreTest, FilingTheLastRecordMovesNothing)
{
    ASSERT_EQ(load(routes_bin({{"ABQ", "ATL", route_a}, {"ABQ", "BOS", route_b}})), -1);
    // The record was built for ATL-BOS, but the pair filed is the one in flight_plan; the bytes
    // are stored as given.
    ASSERT_EQ(file("ABQ", "BOS", route_c), -1);
    EXPECT_EQ(data(), route_a + route_c);
    EXPECT_EQ(entry("ABQ", "BOS"), 24);
    EXPECT_EQ(entry("BOS", "ABQ"), 24);
    EXPECT_EQ(entry("ATL", "ABQ"), 0);
}

TEST_F(RouteStoreTest, FilingTheReverseDirectionReplacesTheRecord)
{
    ASSERT_EQ(load(routes_bin({{"ABQ", "ATL", route_a}, {"ABQ", "BOS", route_b}})), -1);
    std::string reverse = route_record("ATL", "ABQ", {{"V12", {{"TCC", 51}, {"ABQ", 45}}}});
    // The old record is found under either direction. Its 24 bytes go, route_b drops from 24 to 0,
    // and the new record lands at 21.
    ASSERT_EQ(file("ATL", "ABQ", reverse), -1);
    EXPECT_EQ(data(), route_b + reverse);
    EXPECT_EQ(entry("ABQ", "ATL"), 21);
    EXPECT_EQ(entry("ATL", "ABQ"), 21);
    EXPECT_EQ(entry("ABQ", "BOS"), 0);
}

TEST_F(RouteStoreTest, AMissingOrDamagedOldRecordIsNotCut)
{
    std::string beyond = routes_bin({{"ABQ", "ATL", route_a}});
    beyond[2] = '\x00';
    // Low byte first: 0x1000 is 4096, or 2744 in the data, far past its 24 bytes. The ATL-ABQ
    // entry still points at the record.
    beyond[3] = '\x10';  // (ABQ, ATL) -> 4096
    struct Case {
        const char* why;
        std::string file;
        const char* err;
    } cases[] = {
        {"no route: entry 0", routes_bin({}), ""},
        {"record cut short", routes_bin({{"ABQ", "ATL", route_a.substr(0, 20)}}),
         "kesp warning: replaced damaged route for ABQ-ATL\n"},
        {"entry beyond the data", beyond, "kesp warning: replaced damaged route for ABQ-ATL\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load(c.file), -1) << c.why;
        std::string before = data();
        testing::internal::CaptureStderr();
        EXPECT_EQ(file("ABQ", "ATL", route_b), -1) << c.why;
        // The warning is held in the output buffer, so it must be flushed before the captured text
        // is read.
        flush_output();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.why;
        EXPECT_EQ(data(), before + route_b) << c.why;
        // Nothing was cut, so the new record starts where the data ended: at 20 for the record cut
        // short.
        EXPECT_EQ(entry("ABQ", "ATL"), before.size()) << c.why;
        EXPECT_EQ(entry("ATL", "ABQ"), before.size()) << c.why;
        EXPECT_EQ(route_store.kind[0][1], EntryKind::route) << c.why;
    }
}

TEST_F(RouteStoreTest, EntriesThatPointAtNoRouteNeverMove)
{
    std::string original = routes_bin({{"ABQ", "ATL", route_a}, {"ABQ", "BOS", route_b}});
    // As data offsets these two wrap or fall far outside the 45 bytes: 0xFFFF gives 64183 and 5
    // gives 64189. Lowering them with the routes would change what is written back.
    original[2 * (26 * 3 + 5)] = '\xFF';  // (ORD, DFW) -> 0xFFFF, past the data
    original[2 * (26 * 3 + 5) + 1] = '\xFF';
    original[2 * (26 * 3 + 4)] = '\x05';  // (ORD, CLE) -> 5, inside the index
    ASSERT_EQ(load(original), -1);
    // The first round moves route_a behind route_b, and the next two replace it in place at the
    // end. Filing route_b then restores the original order.
    for (int round = 0; round < 3; ++round)
        ASSERT_EQ(file("ABQ", "ATL", route_a), -1);
    ASSERT_EQ(file("ABQ", "BOS", route_b), -1);
    {
        WorkingFolder inside(folder.path());
        ASSERT_EQ(status_of(catching_platform(), write_routes), -1);
    }
    std::string written = read_file(folder.file("ROUTES.BIN"));
    EXPECT_EQ(written, original) << "every route back in its place, the others as read";
    EXPECT_EQ(index_entry(written, "ORD", "DFW"), 0xFFFF);
    EXPECT_EQ(index_entry(written, "ORD", "CLE"), 5);
    EXPECT_EQ(index_entry(written, "CLE", "ORD"), 0);
}

TEST_F(RouteStoreTest, ReplacementBeyond64183BytesIsFatal)
{
    // route_a then filler records up to 64183 - 10 bytes of data.
    std::string filler = route_record("BOS", "ORD", {{"F", {}}});
    // Brings the data to 64173 bytes, 10 short of the limit. The padding follows the filler record
    // and belongs to no route.
    std::string padding = std::string(64183 - 10 - 24 - filler.size(), 'p');
    ASSERT_EQ(load(routes_bin({{"ABQ", "ATL", route_a}, {"BOS", "ORD", filler + padding}})), -1);
    ASSERT_EQ(route_store.data_length, 64173);

    // 24 out, 34 in: exactly full.
    std::string fits_record = route_record("ABQ", "ATL", {{"V12", {{"ABQ", 1}, {"TCC", 2}}}, {"JJ", {{"A", 1}}}});
    ASSERT_EQ(fits_record.size(), 34u);
    ASSERT_EQ(file("ABQ", "ATL", fits_record), -1);
    EXPECT_EQ(route_store.data_length, 64183);

    // One letter more makes 35 bytes. Replacing the 34 just filed would need 64183 - 34 + 35 =
    // 64184, one too many.
    std::string one_more = route_record("ATL", "ABQ", {{"V12", {{"ABQ", 1}, {"TCC", 2}}}, {"JJJ", {{"A", 1}}}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(file("ATL", "ABQ", one_more), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kesp: route ATL-ABQ does not fit in ROUTES.BIN (max=64183 bytes of routes)\n");
    // The refusal comes before the cut, so the old record's 34 bytes are still there.
    EXPECT_EQ(route_store.data_length, 64183);
}

} // namespace
