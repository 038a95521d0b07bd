// The filing loop that kesp, lint and map share: its steps in order, and
// REPORT lines handed to the caller instead of printed.
#include "plan/plan_filing.h"

#include <gtest/gtest.h>

#include <string>

#include "database/route_store.h"
#include "database/flight_plan.h"
#include "plan/plan_reader.h"
#include "output/process_output.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/memory_platform.h"

namespace {

// Shared log of the hook calls. Each hook appends one entry with a trailing space, so the expected
// strings end in a space too. It outlives a test, so each run clears it first.
std::string steps;

void block_start() { steps += "start "; }
void report(const char* pair) { steps += "report(" + std::string(pair) + ") "; }
// Logs the pair and tells the loop whether to go on with the block. For BOS it returns false, and
// the expected strings then show no range, record or stored step after legs(BOS-ATL).
bool legs_read()
{
    steps += std::string("legs(") + flight_plan.origin_id + "-" + flight_plan.destination_id + ") ";
    // The second block is left unfiled, as lint leaves a block with errors.
    return std::string(flight_plan.origin_id) != "BOS";
}
void range_checked() { steps += "range "; }
void record_built() { steps += "record "; }
void stored() { steps += "stored "; }

// Runs one plan under two hook settings and compares the log of calls. The last "start" in both
// strings has no block after it: the hook also runs when the loop looks for a further block and
// finds the end of the plan.
TEST(PlanFiling, HooksRunInKespsOrderAndReportLinesArePrintedByNone)
{
    set_node_database(standard_nodes_bin());
    memory_files.clear();
    memory_files["ROUTES.BIN"] = routes_bin({});
    // The second REPORT line is in lower case in part and comes back as "ATL ABQ EXTRA", so the
    // hook gets the rest of the line upper-cased and unchecked.
    const std::string plan = "REPORT ABQ-ATL\n"
                             "ROUTE ABQ ATL\nDIRECT\nTCC 10\n"
                             "REPORT ATL ABQ extra\n"
                             "ROUTE BOS ATL\nDIRECT\nTCC 10\n";
    struct Case {
        bool check_range;
        bool store;
        const char* steps;
    } cases[] = {
        // kesp and lint
        {true, true,
         "start report(ABQ-ATL) legs(ABQ-ATL) range record stored start report(ATL ABQ EXTRA) legs(BOS-ATL) start "},
        // map: records without the range check or the store
        {false, false, "start report(ABQ-ATL) legs(ABQ-ATL) record start report(ATL ABQ EXTRA) legs(BOS-ATL) start "},
    };
    for (const Case& c : cases) {
        steps.clear();
        memory_out.clear();
        // The initializer is positional: the two flags sit between legs_read and range_checked, so
        // a change to the order of the fields must be followed here.
        FilingHooks hooks = {block_start, report, legs_read, c.check_range, c.store, range_checked, record_built, stored};
        bool route_read = false;
        // A status of -1 means the body ran to its end without ending the run. The flush belongs
        // inside the body, so that text still buffered would show up in memory_out.
        EXPECT_EQ(status_of(memory_platform(), [&] {
                      load_routes("");
                      start_plan_from_bytes(plan);
                      route_read = file_blocks(hooks);
                      flush_output();
                  }),
                  -1);
        EXPECT_TRUE(route_read);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(memory_out, "") << "REPORT lines are the caller's to print";
    }
}

TEST(PlanFiling, APlanOfReportLinesReadsNoRoute)
{
    // Only the report hook is set, so this also covers a loop with the other hooks left empty: no
    // "start" is logged. The comment line adds nothing, and the result is false because no ROUTE
    // was met.
    steps.clear();
    FilingHooks hooks = {};
    hooks.report = report;
    start_plan_from_bytes("REPORT ABQ-ATL\n; a comment\n");
    EXPECT_FALSE(file_blocks(hooks));
    EXPECT_EQ(steps, "report(ABQ-ATL) ");
}

} // namespace
