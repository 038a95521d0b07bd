#include "companion/store/check_findings.h"

void add(Findings& findings, bool error, const std::string& subject, const std::string& detail)
{
    auto placed = findings.first_of.emplace(std::make_pair(error, subject), findings.found.size());
    if (!placed.second) {
        findings.found[placed.first->second].details.push_back(detail);
        return;
    }
    findings.found.push_back({error, subject, {detail}});
}

void add_alone(Findings& findings, bool error, const std::string& subject, const std::string& detail)
{
    // A later add() about the same subject joins the first, as one that came before it would.
    findings.first_of.emplace(std::make_pair(error, subject), findings.found.size());
    findings.found.push_back({error, subject, {detail}});
}
