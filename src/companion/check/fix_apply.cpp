#include "companion/check/fix_apply.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

namespace {

// The byte offset of (line, column) in `bytes`; lines end at line feeds.
std::size_t offset_of(const std::string& bytes, std::uint64_t line, std::uint32_t column)
{
    std::size_t at = 0;
    for (std::uint64_t l = 1; l < line && at < bytes.size(); ++l) {
        std::size_t end = bytes.find('\n', at);
        at = end == std::string::npos ? bytes.size() : end + 1;
    }
    return std::min(bytes.size(), at + column);
}

// The fixes --fix applies: the safe ones, and with `unsafe` the first of
// those that need a look (the closest name, in-range first; the chain), but
// never one that inserts text for the user to complete.
std::vector<const Fix*> fixes_to_apply(const std::vector<Finding>& findings, bool unsafe)
{
    std::vector<const Fix*> chosen;
    for (const Finding& finding : findings) {
        bool looked = false;
        for (const Fix& fix : finding.fixes) {
            bool take = fix.applicability == Applicability::safe ||
                        (unsafe && !looked && fix.applicability == Applicability::needs_look);
            looked = looked || fix.applicability == Applicability::needs_look;
            if (take)
                chosen.push_back(&fix);
        }
    }
    return chosen;
}

} // namespace

// Applies the fixes chosen, last first; a fix is applied whole or, when one of
// its edits overlaps an edit applied already, not at all. The count applied.
int apply_fixes(std::string& bytes, const std::vector<Finding>& findings, bool unsafe, std::vector<ByteEdit>* edits)
{
    struct Candidate {
        std::vector<ByteEdit> edits;
        std::size_t start;
        std::size_t end;
    };
    std::vector<Candidate> candidates;
    for (const Fix* fix : fixes_to_apply(findings, unsafe)) {
        Candidate candidate{{}, bytes.size(), 0};
        for (const TextEdit& edit : fix->edits) {
            std::size_t start = offset_of(bytes, edit.span.line, edit.span.first_column);
            std::size_t end = offset_of(bytes, edit.end_line != 0 ? edit.end_line : edit.span.line, edit.span.end_column);
            candidate.edits.push_back({start, end, edit.replacement});
            candidate.start = std::min(candidate.start, start);
            candidate.end = std::max(candidate.end, end);
        }
        if (!candidate.edits.empty())
            candidates.push_back(std::move(candidate));
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.start != b.start ? a.start > b.start : a.end > b.end;
    });
    // The edits taken, by start: an edit overlaps one of them when it shares a byte with it.
    std::map<std::size_t, std::size_t> taken;
    std::vector<ByteEdit> applied_edits;
    int applied = 0;
    for (const Candidate& candidate : candidates) {
        bool overlaps = false;
        for (const ByteEdit& edit : candidate.edits) {
            auto after = taken.lower_bound(edit.start);
            if (after != taken.end() && after->first < edit.end)
                overlaps = true;
            if (after != taken.begin() && std::prev(after)->second > edit.start)
                overlaps = true;
        }
        if (overlaps)
            continue;
        for (const ByteEdit& edit : candidate.edits) {
            auto at = taken.find(edit.start);
            if (at == taken.end() || at->second < edit.end)
                taken[edit.start] = edit.end;
            applied_edits.push_back(edit);
        }
        ++applied;
    }
    std::stable_sort(applied_edits.begin(), applied_edits.end(), [](const ByteEdit& a, const ByteEdit& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    for (auto edit = applied_edits.rbegin(); edit != applied_edits.rend(); ++edit)
        bytes.replace(edit->start, edit->end - edit->start, edit->text);
    if (edits != nullptr)
        *edits = std::move(applied_edits);
    return applied;
}

