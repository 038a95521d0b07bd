// STAND-IN for lint_plan_text until the real one is merged: delete this file
// (and its line in CMakeLists.txt) then. It finds only unknown node names,
// odd radials and out-of-range stretches, through kesp's own lookups, so that
// the language server can be tried end to end.
#include <cstdio>
#include <string>

#include "companion/lsp/plan_outline.h"
#include "companion/plan_lint.h"
#include "database/node_database.h"
#include "plan/vor_range.h"

// Outlines the plan, looks up the first word of each node line inside a ROUTE block, and collects
// findings in line order. A node that is found is checked for range against the last one found in
// the same block, and its second word, when it is a number, is checked as a radial. Findings use
// line numbers from 1 and the outline's byte columns, and a fix replaces just that span. Node
// lines outside a ROUTE block get no finding.
std::vector<Finding> lint_plan_text(const std::string& bytes)
{
    std::vector<Finding> findings;
    PlanOutline outline = outline_plan(bytes);
    int previous = -1;
    // No block has index -2, so the first node line that gets past the filter below counts as the
    // start of a new block.
    int previous_block = -2;
    for (std::size_t i = 0; i < outline.lines.size(); ++i) {
        const OutlineLine& line = outline.lines[i];
        if (line.kind != LineKind::node || line.block < 0 || line.words.empty())
            continue;
        // Stretches do not run across blocks: the first known node of a block has nothing to be
        // measured from.
        if (line.block != previous_block)
            previous = -1;
        previous_block = line.block;
        std::uint64_t number = i + 1;
        std::string name = word_text(bytes, line, line.words[0]);
        PlanSpan span{number, line.words[0].first, line.words[0].end};
        int index = find_node(name.c_str());
        if (index < 0) {
            Finding finding{"unknown-node", Severity::error, "node " + name + " not found in database", number, span, {}};
            // Names of the same length that differ in one place.
            for (int k = 1; k <= node_database.count && finding.fixes.size() < 3; ++k) {
                std::string other = node_at(k).name;
                int differences = 0;
                for (std::size_t c = 0; c < other.size() && other.size() == name.size(); ++c)
                    differences += other[c] != name[c];
                if (other.size() == name.size() && differences == 1)
                    finding.fixes.push_back({"Replace with " + other, true, {{span, other}}});
            }
            findings.push_back(finding);
            // `previous` still holds the last known node, so the next known one is measured from
            // there, across the unknown name.
            continue;
        }
        if (previous > 0) {
            unsigned amount = 0;
            if (out_of_range(node_at(previous), node_at(index), &amount))
                findings.push_back({"out-of-range", Severity::warning,
                                    std::string("out of VOR range between ") + node_at(previous).name + " and " +
                                        node_at(index).name + " for appx " + std::to_string(amount) + " nm",
                                    number, span, {}});
        }
        previous = index;
        if (line.words.size() > 1) {
            std::string radial = word_text(bytes, line, line.words[1]);
            // At most three digits, and no word is empty, so std::stoi can neither throw nor
            // overflow. 045 gives 45, which is odd, and the fix writes 44; 361 passes this test
            // but is left alone below.
            if (radial.size() <= 3 && radial.find_first_not_of("0123456789") == std::string::npos) {
                int value = std::stoi(radial);
                if (value <= 359 && value % 2 == 1) {
                    PlanSpan at{number, line.words[1].first, line.words[1].end};
                    findings.push_back({"odd-radial", Severity::warning,
                                        "odd radial " + radial + " is stored as " + std::to_string(value - 1), number,
                                        at, {{"Write " + std::to_string(value - 1), true, {{at, std::to_string(value - 1)}}}}});
                }
            }
        }
    }
    return findings;
}
