// kesp-db check's grouping: one finding per kind and subject, in the order
// the subjects were first met, whatever the number of details.
#include <gtest/gtest.h>

#include "companion/store/check_findings.h"

namespace {

// One call to make. alone picks add_alone over add, and the other fields are the arguments that
// follow the findings.
struct Added {
    bool alone;
    bool error;
    const char* subject;
    const char* detail;
};

// One finding expected afterwards. Its place in Case::grouped matters as much as its contents,
// because findings are compared by index.
struct Grouped {
    bool error;
    const char* subject;
    std::vector<std::string> details;
};

TEST(CheckFindings, DetailsGoToTheFirstFindingOfTheirKindAndSubject)
{
    struct Case {
        const char* what;
        std::vector<Added> added;
        std::vector<Grouped> grouped;
    } cases[] = {
        {"one subject, both kinds, kept apart",
         {{false, true, "ABQ-ATL", "a"}, {false, false, "ABQ-ATL", "b"}, {false, true, "ABQ-ATL", "c"}},
         {{true, "ABQ-ATL", {"a", "c"}}, {false, "ABQ-ATL", {"b"}}}},
        {"subjects in the order first met, later details joining them",
         {{false, true, "ATL-BOS", "1"}, {false, true, "ABQ-ATL", "2"}, {false, true, "ATL-BOS", "3"},
          {false, true, "ABQ-ATL", "4"}},
         {{true, "ATL-BOS", {"1", "3"}}, {true, "ABQ-ATL", {"2", "4"}}}},
        {"alone findings never group, but a later detail joins the first of them",
         {{true, true, "NODES.BIN", "x"}, {true, true, "NODES.BIN", "y"}, {false, true, "NODES.BIN", "z"}},
         {{true, "NODES.BIN", {"x", "z"}}, {true, "NODES.BIN", {"y"}}}},
        {"an alone finding after a group stands apart",
         {{false, false, "ROUTES.BIN", "p"}, {true, false, "ROUTES.BIN", "q"}, {false, false, "ROUTES.BIN", "r"}},
         {{false, "ROUTES.BIN", {"p", "r"}}, {false, "ROUTES.BIN", {"q"}}}},
    };
    for (const Case& c : cases) {
        Findings findings;
        // In the third case x makes finding 0, y makes finding 1 because it is alone, and z joins
        // finding 0: {x, z}, then {y}.
        for (const Added& a : c.added)
            (a.alone ? add_alone : add)(findings, a.error, a.subject, a.detail);
        // This has to stop the test on a mismatch, since the loop below indexes found by the
        // expected size.
        ASSERT_EQ(findings.found.size(), c.grouped.size()) << c.what;
        for (std::size_t k = 0; k < c.grouped.size(); ++k) {
            EXPECT_EQ(findings.found[k].error, c.grouped[k].error) << c.what << ", finding " << k;
            EXPECT_EQ(findings.found[k].subject, c.grouped[k].subject) << c.what << ", finding " << k;
            EXPECT_EQ(findings.found[k].details, c.grouped[k].details) << c.what << ", finding " << k;
        }
    }
}

// The shape of a crafted ROUTES.BIN: every pair with thousands of details.
// Each group is found through the index, which holds one entry per group.
TEST(CheckFindings, ManyDetailsOfManySubjectsKeepOneEntryPerGroup)
{
    Findings findings;
    // Details are the outer loop, so two adds in a row never share a subject and comparing with
    // the latest finding alone would group nothing. The first pass creates S0 to S649 in order,
    // which is why found[k] must be subject k below.
    for (int detail = 0; detail < 50; ++detail)
        for (int subject = 0; subject < 650; ++subject)
            add(findings, subject % 2 == 0, "S" + std::to_string(subject), std::to_string(detail));
    // 50 * 650 = 32500 adds end as 650 findings of 50 details each.
    ASSERT_EQ(findings.found.size(), 650u);
    EXPECT_EQ(findings.first_of.size(), 650u);
    for (std::size_t k = 0; k < findings.found.size(); ++k) {
        EXPECT_EQ(findings.found[k].subject, "S" + std::to_string(k));
        EXPECT_EQ(findings.found[k].details.size(), 50u);
        // The index maps kind and subject to a position in found. Even subjects were added as
        // errors, so the key for S4 is {true, "S4"} and its value 4.
        EXPECT_EQ(findings.first_of.at({k % 2 == 0, "S" + std::to_string(k)}), k);
    }
}

} // namespace
