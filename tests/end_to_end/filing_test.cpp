/*
 * Files plans with the real kesp program and compares the whole of ROUTES.BIN with an image built
 * by the test. The expected image starts from all_pair_routes(), the content the fixture writes;
 * refiled() takes one pair out and appends its new record, and routes_bin() turns the list into
 * bytes. Comparing complete images also proves that the other routes and the index entries came
 * out right. The comparisons go through hex() so that a failure can be read.
 */
#include <algorithm>

#include "end_to_end/kesp_run.h"

namespace {

// all_pair_routes() with the route of from-to replaced by `record` and moved to the end.
std::vector<StoredRoute> refiled(const std::string& from, const std::string& to, const std::string& record)
{
    std::vector<StoredRoute> routes = all_pair_routes();
    // A pair of airports has one record for both directions, so the old one goes whichever way
    // round it was stored.
    routes.erase(std::remove_if(routes.begin(), routes.end(),
                                [&](const StoredRoute& r) {
                                    return (r.from == from && r.to == to) || (r.from == to && r.to == from);
                                }),
                 routes.end());
    routes.push_back({from, to, record});
    return routes;
}

const char* const example_plan =
    "; a comment line\n"
    "ROUTE ABQ-ATL\n"
    "  DIRECT\n"
    "    ABQ 90\n"
    "  AIRWAY V12\n"
    "    TCC 104\n"
    "    ATL 96\n";

// Radials are stored halved: 90, 104 and 96 in the plan become 45, 52 and 48.
const std::string example_record =
    route_record("ABQ", "ATL", {{"DIRECT", {{"ABQ", 45}}}, {"V12", {{"TCC", 52}, {"ATL", 48}}}});

TEST_F(KespRun, FilesAPlanIntoRoutes)
{
    RunResult result = plan(example_plan);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, after_banner(""));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(hex(routes()), hex(routes_bin(refiled("ABQ", "ATL", example_record))));
}

TEST_F(KespRun, FilingTheLastRecordKeepsItsPlace)
{
    // The odd radial 359 loses its half: 359 / 2 is stored as 179.
    std::string record = route_record("TPA", "IAD", {{"J5", {{"ZUN", 0}, {"AB", 179}}}});
    EXPECT_EQ(plan("ROUTE TPA IAD\nAIRWAY J5\nZUN 0\nAB 359\n").status, 0);
    std::string file = routes();
    EXPECT_EQ(hex(file), hex(routes_bin(refiled("TPA", "IAD", record))));
    // 324 records of 17 bytes stand before it, which puts it at 6860. The index is asked for
    // IAD-TPA although the plan says TPA-IAD, since both directions lead to the same record.
    EXPECT_EQ(index_entry(file, "IAD", "TPA"), 1352 + 324 * 17);
}

TEST_F(KespRun, SpellingsOfTheSameRouteGiveTheSameBytes)
{
    // The odd radials 091, 105 and 097 halve to the same 45, 52 and 48 as the even ones, and the
    // text after the \x1A byte is not read.
    const char* spellings[] = {
        "route abq atl\ndirect\nabq 90\nairway v12\ntcc 104\natl 96\n",
        "ROUTEABQ,ATL\r\nAIRWAY DIRECT\r\nABQ 091 trailing words\r\n;c\r\nAIRWAY-V12\r\nTCC 105\r\nATL 097\r\n",
        "\t- ROUTE ABQ - ATL\n AIRWAY,DIRECT\n ABQ,90\n\n AIRWAY V12\n TCC 104\n ATL 96\x1A" "garbage\n",
    };
    for (const char* text : spellings) {
        // Restores the database; otherwise a spelling that filed nothing would pass on the result
        // of the one before it.
        SetUp();
        EXPECT_EQ(plan(text).status, 0) << text;
        EXPECT_EQ(hex(routes()), hex(routes_bin(refiled("ABQ", "ATL", example_record)))) << text;
    }
}

TEST_F(KespRun, LaterBlocksWinAndReverseDirectionsReplace)
{
    std::string text = std::string(example_plan) +
                       "ROUTE ATL ABQ\nDIRECT\nTCC 2\n"
                       "ROUTE BOS ORD\nAIRWAY V1\nABQ 4\n";
    EXPECT_EQ(plan(text).status, 0);
    // The later ATL-ABQ block replaces the record that example_plan filed for ABQ-ATL, and the
    // record keeps the direction of the later block.
    std::vector<StoredRoute> expected = refiled("ATL", "ABQ", route_record("ATL", "ABQ", {{"DIRECT", {{"TCC", 1}}}}));
    std::vector<StoredRoute> both = expected;
    // Matches one direction only, so all_pair_routes() has to hold this pair as BOS to ORD.
    both.erase(std::remove_if(both.begin(), both.end(),
                              [](const StoredRoute& r) { return r.from == "BOS" && r.to == "ORD"; }),
               both.end());
    both.push_back({"BOS", "ORD", route_record("BOS", "ORD", {{"V1", {{"ABQ", 2}}}})});
    EXPECT_EQ(hex(routes()), hex(routes_bin(both)));
}

TEST_F(KespRun, DiagonalEntriesSurviveARewrite)
{
    // The second argument marks the index entries of an airport with itself, which no route uses;
    // kesp must carry the mark over.
    write_file(folder.file("ROUTES.BIN"), routes_bin(all_pair_routes(), 0xA55A));
    EXPECT_EQ(plan(example_plan).status, 0);
    EXPECT_EQ(hex(routes()), hex(routes_bin(refiled("ABQ", "ATL", example_record), 0xA55A)));
}

TEST_F(KespRun, RouteDataBeyond64183BytesIsCut)
{
    std::string original = full_routes_bin();
    std::string padding(70000 - original.size(), 'p');
    write_file(folder.file("ROUTES.BIN"), original + padding);
    EXPECT_EQ(plan("ROUTE ABQ ATL\nAIRWAY V2\nTCC 90\n").status, 0);

    std::string file = routes();
    std::string record = route_record("ABQ", "ATL", {{"V2", {{"TCC", 45}}}});
    // The 1352-byte index and 64183 bytes of route data make 65535. The new record takes the last
    // bytes, so the padding is what gets shortened.
    ASSERT_EQ(file.size(), 65535u);
    EXPECT_EQ(hex(file.substr(65535 - record.size())), hex(record));
    EXPECT_EQ(index_entry(file, "ABQ", "ATL"), 65535 - record.size());
    EXPECT_EQ(index_entry(file, "ATL", "ABQ"), 65535 - record.size());
    EXPECT_EQ(index_entry(file, "ABQ", "BOS"), 1352) << "lowered by the 17 bytes cut out";
    // With ABQ-ATL taken out, 324 records remain and the padding follows directly.
    EXPECT_EQ(file.substr(1352 + 324 * 17, 10), "pppppppppp");
}

TEST_F(KespRun, WarnsAboutNodesOutOfRangeAndFilesAnyway)
{
    // The distances in the warnings are cut to whole miles: 2798.9 - 70 = 2728.9 gives 2728, and
    // 62.6 - 50 = 12.6 gives 12.
    RunResult result = plan("ROUTE ABQ ATL\nDIRECT\nABQ 0\nFAR 0\nAIRWAY V1\nZUN 0\nATL 0\nATL 0\n");
    EXPECT_EQ(result.status, 0);
    // ABQ-FAR: 20000 units, 2798.9 nm, ranges 50 + 20; FAR-ZUN across the legs; ZUN-ATL
    // 447.2 units, 62.6 nm against 50; ATL-ATL has no range at all.
    EXPECT_EQ(result.err, after_banner("kesp warning: out of VOR range between ABQ and FAR for appx 2728 nm\n"
                                       "kesp warning: out of VOR range between FAR and ZUN for appx 2714 nm\n"
                                       "kesp warning: out of VOR range between ZUN and ATL for appx 12 nm\n"));
    EXPECT_NE(routes(), full_routes_bin());
}

} // namespace
