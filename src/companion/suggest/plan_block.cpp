/*
 * Splices a route block into plan text by byte offsets, so that everything around it is copied
 * unchanged. place_route_block first runs the text through kesp's reader, because the outline's
 * line numbers and offsets are of use only if both see the same lines. It then looks for the pair
 * in the outline's blocks and either cuts out the last match or appends. The check uses the shared
 * plan_reader, so a plan being read there loses its place.
 */
#include "companion/suggest/plan_block.h"

#include <algorithm>

#include "companion/plan_outline.h"
#include "database/primary_airports.h"
#include "plan/plan_reader.h"

namespace {

std::uint64_t line_of_offset(const std::string& text, std::size_t offset)
{
    return 1 + static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// Why kesp would not read `plan` line by line as the outline does, or "";
// *remedy: what to do about it.
std::string read_otherwise(const std::string& plan, std::string* remedy)
{
    std::size_t ctrl_z = plan.find('\x1a');
    *remedy = "remove the byte";
    // Tested before the reader runs, since it would stop at this byte and leave later lines
    // unchecked.
    if (ctrl_z != std::string::npos)
        return "line " + std::to_string(line_of_offset(plan, ctrl_z)) +
               " holds a Ctrl-Z byte, where kesp stops reading";
    *remedy = "split the line";
    // kesp's own reader: the pieces it reads past the start of a line.
    std::string reason;
    start_plan_from_bytes(plan);
    while (reason.empty() && next_line() != nullptr)
        if (plan_reader.piece_column > 0)
            reason = "kesp reads line " + std::to_string(plan_reader.physical_line) + " in pieces (it is longer than " +
                     std::to_string(plan_line_size - 1) + " bytes)";
    // Leaves the reader on an empty plan, whatever the outcome, instead of partway through this
    // one.
    start_plan_from_bytes("");
    return reason;
}

// The primary airport a word of a ROUTE line names as kesp reads it, or -1.
int airport_of(const std::string& plan, const OutlineLine& line, std::size_t word)
{
    if (word >= line.words.size())
        return -1;
    std::string id = word_text(plan, line, line.words[word]);
    return id.size() > 3 ? -1 : find_primary(id.c_str());
}

bool is_pair_block(const std::string& plan, const OutlineLine& line, int origin, int destination)
{
    if (line.kind != LineKind::route)
        return false;
    // A missing or unknown airport gives -1, which matches no valid table index.
    int a = airport_of(plan, line, 1);
    int b = airport_of(plan, line, 2);
    return (a == origin && b == destination) || (a == destination && b == origin);
}

std::string joined(const std::vector<std::string>& lines, const std::string& ending)
{
    std::string text;
    // The ending goes between lines and not after the last, so the caller decides how the block
    // ends.
    for (std::size_t k = 0; k < lines.size(); ++k)
        text += (k == 0 ? "" : ending) + lines[k];
    return text;
}

} // namespace

PlacedBlock place_route_block(const std::string& plan, int origin, int destination,
                              const std::vector<std::string>& lines)
{
    PlacedBlock placed{"", 0, 0, false, 0, "", ""};
    placed.refused = read_otherwise(plan, &placed.remedy);
    if (!placed.refused.empty())
        return placed;
    PlanOutline outline = outline_plan(plan);
    const std::string ending = outline.lines[0].ending.empty() ? "\n" : outline.lines[0].ending;
    const OutlineBlock* last = nullptr;
    for (const OutlineBlock& block : outline.blocks)
        if (!block.report && is_pair_block(plan, outline.lines[static_cast<std::size_t>(block.line)], origin, destination)) {
            // The search goes on after a match, so `last` ends at the final one while `held`
            // counts them all.
            last = &block;
            ++placed.held;
        }
    std::string block = joined(lines, ending);
    if (last != nullptr) {
        const OutlineLine& first = outline.lines[static_cast<std::size_t>(last->line)];
        const OutlineLine& end = outline.lines[static_cast<std::size_t>(last->last_line)];
        std::size_t after = end.start + end.length + end.ending.size();
        // The old block's final line end is cut out with it and put back in the plan's style, if
        // there was one.
        placed.plan = plan.substr(0, first.start) + block + (end.ending.empty() ? "" : ending) + plan.substr(after);
        placed.line = static_cast<std::uint64_t>(last->line) + 1;
        placed.last_line = static_cast<std::uint64_t>(last->last_line) + 1;
        placed.replaced = true;
        return placed;
    }
    // Appended on a line of its own, set apart by a blank line as plans set their blocks.
    bool ends_line = !plan.empty() && plan.back() == '\n';
    // A final line end leaves an empty last entry in the outline: "A\nB\n" has three entries and
    // "A\nB" two, and tail is 1, the line B, for both.
    std::size_t tail = outline.lines.size() - (ends_line ? 2 : 1);
    placed.plan = plan;
    if (!plan.empty() && !ends_line)
        placed.plan += ending;
    // The line end added above only closes an unfinished last line; this second one makes the
    // blank line, unless the plan already ends with one.
    if (!plan.empty() && outline.lines[tail].kind != LineKind::blank)
        placed.plan += ending;
    // Taken before the block is added, while the end of the text is still where the block will
    // start.
    placed.line = line_of_offset(placed.plan, placed.plan.size());
    placed.plan += block + ending;
    return placed;
}
