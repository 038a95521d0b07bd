#include "companion/suggest/chain_fix.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "companion/map_bearing.h"
#include "companion/suggest/station_chain.h"
#include "database/flight_plan.h"
#include "database/node_database.h"
#include "plan/vor_range.h"

namespace {

// The chains searched so far, by end nodes (the first in the high half): a
// long plan bridges the same ends again and again.
std::unordered_map<std::uint64_t, std::vector<int>> chains_found;

const std::vector<int>& chain_between(int from, int to)
{
    std::uint64_t ends = static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32 | static_cast<std::uint32_t>(to);
    auto found = chains_found.find(ends);
    if (found != chains_found.end())
        return found->second;
    StationChain chain = find_station_chain(from, to, {false, 0, false});
    return chains_found[ends] = chain.has_gap ? std::vector<int>{} : std::move(chain.nodes);
}

bool stretch_out_of_range(int plan_node)
{
    unsigned amount = 0;
    return out_of_range(node_at(flight_plan.nodes[plan_node].node_index),
                        node_at(flight_plan.nodes[plan_node + 1].node_index), &amount);
}

// The chain's inner nodes as node lines, or "" when kesp would not read them
// back as those nodes (a name that NODES.BIN holds twice).
std::string inner_node_lines(const std::vector<int>& chain, const std::string& line_ending)
{
    std::string lines;
    // Both ends are skipped because their lines stay in the plan; chain[k + 1] exists even for the
    // last inner node, where it is the far end.
    for (std::size_t k = 1; k + 1 < chain.size(); ++k) {
        const NodeRecord& node = node_at(chain[k]);
        if (find_node(node.name) != chain[k])
            return "";
        // As suggest gives them: the even bearing to the next node.
        int radial = map_even_radial(node, node_at(chain[k + 1]), false);
        lines += std::string("    ") + node.name + " " + std::to_string(radial) + line_ending;
    }
    return lines;
}

// Whether the node lines between plan nodes `first` and `last` are each a line of their own.
bool inner_lines_apart(int first, int last, const std::vector<std::uint64_t>& lines_in_pieces)
{
    // The loop includes `last` so that its line, too, is proved to lie below the node before it:
    // removing a shared line would take an end node with it.
    for (int k = first + 1; k <= last; ++k) {
        std::uint64_t line = flight_plan.nodes[k].span.line;
        if (line <= flight_plan.nodes[k - 1].span.line)
            return false;
        // The line of `last` is kept, so being read in pieces does not matter there.
        if (k < last)
            for (std::uint64_t long_line : lines_in_pieces)
                if (long_line == line)
                    return false;
    }
    return true;
}

bool repair_run(int first, int last, const std::string& line_ending,
                const std::vector<std::uint64_t>& lines_in_pieces, ChainRepair* repair)
{
    if (!inner_lines_apart(first, last, lines_in_pieces))
        return false;
    int from = flight_plan.nodes[first].node_index;
    int to = flight_plan.nodes[last].node_index;
    if (from == to)
        return false;
    const std::vector<int>& chain = chain_between(from, to);
    if (chain.size() < 3)
        return false;
    int dropped = last - first - 1;
    int added = static_cast<int>(chain.size()) - 2;
    if (flight_plan.node_count - dropped + added > max_plan_nodes)
        return false;
    std::string inserted = inner_node_lines(chain, line_ending);
    if (inserted.empty())
        return false;
    repair->first_node = first;
    repair->last_node = last;
    std::string through;
    for (std::size_t k = 1; k + 1 < chain.size(); ++k)
        through += std::string(k == 1 ? "" : ", ") + node_at(chain[k]).name;
    repair->fix = {std::string("bridge ") + node_at(from).name + " to " + node_at(to).name +
                       " in radio range through " + through,
                   Applicability::needs_look,
                   {}};
    std::vector<TextEdit>& edits = repair->fix.edits;
    std::uint64_t after_first = flight_plan.nodes[first].span.line + 1;
    if (dropped == 0) {
        edits.push_back({{after_first, 0, 0}, inserted});
        return true;
    }
    // Each node line between the ends goes whole; the first one's place takes the chain.
    for (int k = first + 1; k < last; ++k) {
        std::uint64_t line = flight_plan.nodes[k].span.line;
        edits.push_back({{line, 0, 0}, k == first + 1 ? inserted : "", line + 1});
    }
    return true;
}

} // namespace

std::vector<ChainRepair> chain_repairs(const std::string& line_ending,
                                       const std::vector<std::uint64_t>& lines_in_pieces)
{
    std::vector<ChainRepair> repairs;
    // Legs store only their node counts, so a running sum gives where each begins in the plan's
    // node array.
    int leg_start = 0;
    for (int leg = 0; leg < flight_plan.leg_count; ++leg) {
        int leg_end = leg_start + flight_plan.legs[leg].node_count;
        for (int k = leg_start; k + 1 < leg_end; ++k) {
            if (!stretch_out_of_range(k))
                continue;
            int last = k + 1;
            while (last + 1 < leg_end && stretch_out_of_range(last))
                ++last;
            ChainRepair repair;
            if (repair_run(k, last, line_ending, lines_in_pieces, &repair))
                repairs.push_back(std::move(repair));
            // With 3-4 and 4-5 out of range and 5-6 in range, `last` is 5; k becomes 4 and the
            // loop's step moves it to 5, where the next untested run could start.
            k = last - 1;
        }
        leg_start = leg_end;
    }
    return repairs;
}

void forget_chain_repairs()
{
    // The keys are node indexes, which may stand for other nodes after a reload.
    chains_found.clear();
}
