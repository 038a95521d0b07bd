#pragma once
// The conflict markers that kesp-db merge (and git) leave in a plan:
//   <<<<<<< ours ...      the start of a conflict; ours follows
//   =======               theirs follows
//   >>>>>>> theirs ...    its end
// each a line of its own. kesp reads none of them; lint makes one finding a
// conflict (merge-conflict) with the fixes "keep ours" and "keep theirs", in
// place of kesp's errors on the marker lines.

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/finding.h"

struct ConflictRegion {
    std::uint64_t start;  // the physical lines (from 1) of the three markers
    std::uint64_t middle;
    std::uint64_t end;
};

// The whole conflicts of a plan's text, in order; a marker out of its order is none.
std::vector<ConflictRegion> conflict_regions(const std::string& text);

// Those of the file `path`, read in pieces; none when it cannot be read.
std::vector<ConflictRegion> file_conflict_regions(const std::string& path);

// The finding of one conflict, with its two fixes when `with_fixes`.
Finding conflict_finding(const ConflictRegion& region, bool with_fixes);

// Passes findings on to `emit` with the conflicts' own in their places:
// kesp's findings on marker lines dropped, and "filed twice" inside a
// conflict (both sides file the pair).
struct ConflictFilter {
    const std::vector<ConflictRegion>* regions;
    void (*emit)(const Finding& finding, void* context);
    void* context;
    bool with_fixes;
    std::size_t next = 0;  // the first region not yet passed on
};
void filter_conflict_finding(const Finding& finding, void* filter);
// Passes on the conflicts after the last finding.
void finish_conflict_filter(ConflictFilter& filter);

// `findings` of the plan `text` as the filter leaves them.
std::vector<Finding> with_conflict_findings(const std::string& text, const std::vector<Finding>& findings,
                                            bool with_fixes);
