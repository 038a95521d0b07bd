// What kesp-db says of an error of kesp's code is chosen by the finding's
// code, never read back from kesp's text; messages carry no line end.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "companion/check/plan_lint.h"
#include "companion/companion.h"
#include "database/route_store.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/memory_platform.h"

namespace {

// Builds the error as the data file code would hand it over. The fields not set here keep their
// defaults, and the status is 2 unless a case gives kesp's own.
Finding data_file_finding(FindingKind kind, const char* message, int status = 2)
{
    Finding finding{};
    finding.kind = kind;
    finding.severity = Severity::error;
    finding.message = message;
    finding.status = status;
    finding.printed_as_is = true;
    return finding;
}

TEST(KespDbWording, DataFileErrorsAreSaidByTheirCode)
{
    const std::string none = std::strerror(ENOENT);
    // An @ in the text stands for the system's own words for ENOENT, which differ between
    // platforms. The system error is passed beside the finding and does not always show:
    // too_many_nodes_in_file is given ENOENT, yet its text has no @ and names the maximum instead.
    struct Case {
        FindingKind kind;
        int system_error;
        int kesp_status;
        const char* text;
        int status;
    } cases[] = {
        {FindingKind::nodes_cannot_open, ENOENT, 2,
         "can't open file NODES.BIN in /db: @; make one with `kesp-db sample /db`, or name the folder with -C", 2},
        {FindingKind::routes_cannot_open, ENOENT, 2,
         "can't open file ROUTES.BIN in /db: @; start one with `kesp-db -C /db new`, or name the folder with -C", 2},
        {FindingKind::routes_cannot_open, EINVAL, 2, "can't open file ROUTES.BIN in /db: not a regular file", 2},
        {FindingKind::nodes_read_error, 0, 2, "error reading NODES.BIN in /db", 2},
        {FindingKind::too_many_nodes_in_file, ENOENT, 2, "too many nodes in NODES.BIN in /db (max=599)", 2},
        {FindingKind::routes_too_short, 0, 2, "ROUTES.BIN in /db is shorter than its 1352-byte index", 2},
        {FindingKind::routes_cannot_lock, 0, 2, "can't lock ROUTES.BIN in /db", 2},
        // kesp's status 1 for a failed write is kesp-db's 2, as for a file it cannot read
        {FindingKind::routes_write_error, 0, 1, "error writing new ROUTES.BIN in /db", 2},
    };
    for (const Case& c : cases) {
        // The text of the finding does not matter: only its code does.
        DataFileText said = data_file_text(data_file_finding(c.kind, "whatever", c.kesp_status), c.system_error, "/db");
        std::string expected = c.text;
        // A case without an @ is compared as it stands. The EINVAL one is such a case: it expects
        // "not a regular file", not the system's wording.
        std::size_t at = expected.find('@');
        if (at != std::string::npos)
            expected.replace(at, 1, none);
        EXPECT_EQ(said.text, expected) << finding_code(c.kind);
        EXPECT_EQ(said.status, c.status) << finding_code(c.kind);
    }
    Finding plan_error = data_file_finding(FindingKind::unknown_node, "node XYZ not found in database", 1);
    plan_error.printed_as_is = false;
    plan_error.kesp_line = 7;
    EXPECT_EQ(data_file_text(plan_error, 0, "/db").text, "line 7: node XYZ not found in database");
}

TEST(KespDbWording, MessagesCarryNoLineEnd)
{
    // The nodes are set before the routes are loaded, and both before linting. A status of -1 is
    // expected of a load that comes back without ending the run.
    set_node_database(standard_nodes_bin());
    memory_files.clear();
    memory_files["ROUTES.BIN"] = routes_bin({});
    ASSERT_EQ(status_of(memory_platform(), [] { load_routes(""); }), -1);
    // The second ROUTE line begins while ABQ-ATL still has no legs, so that plan's error is
    // expected first in the list.
    std::vector<Finding> findings = lint_plan_text("ROUTE ABQ ATL\nROUTE ATL ABQ\nDIRECT\n");
    // Without this, an empty list would pass the loop unchecked and findings[0] would read past
    // its end.
    ASSERT_FALSE(findings.empty());
    for (const Finding& finding : findings)
        EXPECT_EQ(finding.message.find('\n'), std::string::npos) << finding_code(finding.kind) << ": " << finding.message;
    EXPECT_STREQ(finding_code(findings[0].kind), "no-legs");
    EXPECT_EQ(findings[0].message, "flight plan ABQ-ATL has no AIRWAYs!");
}

} // namespace
