/*
 * Finds the blocks a merge left in a plan, between lines of seven <, = and > signs, and works them
 * into lint's findings. One scanner, fed a line at a time, serves both a text in memory and a file
 * read in blocks, and stores regions in ascending line order. A filter then takes findings one by
 * one, puts each region's conflict ahead of the first finding at or past its start, and drops
 * findings on the marker lines. It must be finished after the last finding, or later regions go
 * unreported.
 */
#include "companion/check/conflict_markers.h"

#include <cstring>

#include "companion/cli/plan_input.h"
#include "companion/companion.h"
#include "platform/platform.h"

namespace {

enum Marker { none, start_marker, middle_marker, end_marker };

// What the line of `length` bytes at `line` is (its line feed not counted).
Marker marker_of(const char* line, std::size_t length)
{
    // In a CR LF file the CR is still here; left on, seven = signs would count as eight bytes and
    // miss the exact length asked of a middle marker.
    if (length > 0 && line[length - 1] == '\r')
        --length;
    auto marks = [&](char mark) {
        if (length < 7)
            return false;
        for (int k = 0; k < 7; ++k)
            if (line[k] != mark)
                return false;
        // An eighth sign rules the line out: "<<<<<<< ours" is a marker, "<<<<<<<<" is not.
        return length == 7 || line[7] == ' ' || line[7] == '\t';
    };
    if (marks('<'))
        return start_marker;
    if (marks('>'))
        return end_marker;
    return length == 7 && marks('=') ? middle_marker : none;
}

struct Scan {
    std::vector<ConflictRegion> regions;
    // Lines count from 1, so 0 in a field means that marker has not been met yet.
    ConflictRegion open = {0, 0, 0};
    std::uint64_t line = 0;
};

void scan_line(Scan& scan, const char* text, std::size_t length)
{
    ++scan.line;
    Marker marker = marker_of(text, length);
    if (marker == start_marker) {
        // A second start marker before the end discards the region begun earlier, so regions never
        // nest or overlap.
        scan.open = {scan.line, 0, 0};
    } else if (marker == middle_marker && scan.open.start != 0 && scan.open.middle == 0) {
        scan.open.middle = scan.line;
    } else if (marker == end_marker && scan.open.middle != 0) {
        // A middle is set only in an open region, so every stored region has start < middle < end.
        scan.open.end = scan.line;
        scan.regions.push_back(scan.open);
        scan.open = {0, 0, 0};
    }
}

bool is_marker_line(const ConflictRegion& region, std::uint64_t line)
{
    return line == region.start || line == region.middle || line == region.end;
}

// Deletes lines first to last, both included; ending on the line after last takes its line feed
// along.
TextEdit whole_lines(std::uint64_t first, std::uint64_t last)
{
    TextEdit edit{{first, 0, 0}, ""};
    edit.end_line = last + 1;
    return edit;
}

} // namespace

std::vector<ConflictRegion> conflict_regions(const std::string& text)
{
    Scan scan;
    // With <=, the piece after a final line feed is scanned too; it is empty, so no marker, and
    // the next start lies past the size and ends the loop.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        scan_line(scan, text.data() + at, end - at);
        at = end + 1;
    }
    return scan.regions;
}

namespace {

// The largest plan file looked through for conflict markers before lint reads it.
constexpr std::uint64_t most_scanned_bytes = 1u << 20;

} // namespace

std::vector<ConflictRegion> file_conflict_regions(const std::string& path)
{
    Scan scan;
    // Only a regular file is read twice: a FIFO or a device would be read up,
    // or never end. A plan of a merge is small; a long plan is not read twice.
    std::uint64_t size = 0;
    std::int64_t changed = 0;
    if (platform.file_kind(path.c_str()) != kind_regular || !platform.file_stamp(path.c_str(), &size, &changed) ||
        size > most_scanned_bytes)
        return {};
    PlatformFile* file = platform.open_for_reading(path.c_str(), true);
    if (file == nullptr)
        return {};
    // Only a line's first bytes tell a marker: the rest of a long one is passed over.
    std::string line;
    char buffer[65536];
    long count = 0;
    std::uint64_t read_so_far = 0;
    // Past the most a plan may be, lint stops anyway.
    while (read_so_far <= plan_input.size_limit && (count = platform.read(file, buffer, sizeof buffer)) > 0) {
        read_so_far += static_cast<std::uint64_t>(count);
        for (long k = 0; k < count; ++k) {
            if (buffer[k] == '\n') {
                scan_line(scan, line.data(), line.size());
                line.clear();
            } else if (line.size() < 16) {
                // Sixteen bytes are ample for seven signs, a separator and a CR. The line is kept
                // across reads, so a marker split between two blocks is still seen whole.
                line += buffer[k];
            }
        }
    }
    platform.close_read(file);
    // A failed read discards the regions found so far; the caller gets the same empty list as for
    // a plan without conflicts.
    if (count < 0)
        return {};
    // The last line may have no line feed, and an end marker there would otherwise be lost.
    scan_line(scan, line.data(), line.size());
    return scan.regions;
}

Finding conflict_finding(const ConflictRegion& region, bool with_fixes)
{
    Finding finding = {};
    finding.kind = FindingKind::merge_conflict;
    finding.severity = Severity::error;
    finding.message = "merge conflict: ours is lines " + std::to_string(region.start + 1) + "-" +
                      std::to_string(region.middle - 1) + ", theirs lines " + std::to_string(region.middle + 1) + "-" +
                      std::to_string(region.end - 1) + "; keep one of them";
    finding.kesp_line = region.start;
    finding.span = {region.start, 0, 7};
    finding.status = 1;
    finding.line_skippable = true;
    finding.notes.push_back({{region.middle, 0, 7}, "theirs starts here"});
    if (with_fixes) {
        // To complete: which side stays is the user's choice, never lint's.
        finding.fixes.push_back({"keep ours", Applicability::to_complete, {whole_lines(region.start, region.start),
                                                                           whole_lines(region.middle, region.end)}});
        finding.fixes.push_back({"keep theirs", Applicability::to_complete, {whole_lines(region.start, region.middle),
                                                                             whole_lines(region.end, region.end)}});
    }
    return finding;
}

void filter_conflict_finding(const Finding& finding, void* context)
{
    ConflictFilter& filter = *static_cast<ConflictFilter*>(context);
    const std::vector<ConflictRegion>& regions = *filter.regions;
    std::uint64_t line = finding.span.line;
    while (line != 0 && filter.next < regions.size() && regions[filter.next].start <= line) {
        Finding conflict = conflict_finding(regions[filter.next++], filter.with_fixes);
        filter.emit(conflict, filter.context);
    }
    // Looks through all regions, not just those from next on: a finding on the middle or end
    // marker belongs to a region already emitted.
    for (const ConflictRegion& region : regions) {
        if (is_marker_line(region, line))
            return;
        // Both sides of a conflict may file the same route, so a repeat between the markers is
        // dropped; other kinds of finding there are kept.
        if (finding.kind == FindingKind::filed_twice && line > region.start && line < region.end)
            return;
    }
    filter.emit(finding, filter.context);
}

// Emits the regions that start after the last finding's line, or all of them when there were no
// findings.
void finish_conflict_filter(ConflictFilter& filter)
{
    while (filter.next < filter.regions->size()) {
        Finding conflict = conflict_finding((*filter.regions)[filter.next++], filter.with_fixes);
        filter.emit(conflict, filter.context);
    }
}

std::vector<Finding> with_conflict_findings(const std::string& text, const std::vector<Finding>& findings,
                                            bool with_fixes)
{
    std::vector<ConflictRegion> regions = conflict_regions(text);
    if (regions.empty())
        return findings;
    std::vector<Finding> kept;
    ConflictFilter filter{&regions,
                          [](const Finding& finding, void* all) { static_cast<std::vector<Finding>*>(all)->push_back(finding); },
                          &kept, with_fixes};
    // Findings must come in ascending line order for the merged list to be in order.
    for (const Finding& finding : findings)
        filter_conflict_finding(finding, &filter);
    finish_conflict_filter(filter);
    return kept;
}
