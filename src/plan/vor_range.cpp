#include "plan/vor_range.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "database/flight_plan.h"
#include "diagnostics/finding.h"
#include "output/process_output.h"

namespace {

// Map coordinates wrap: their difference is taken as a signed 16-bit number.
double coordinate_difference(std::uint16_t a, std::uint16_t b)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(a - b));
}

// A node's name (at most five characters, NUL-padded), copied without the
// calls of a copy of unknown length: a long plan gives a hundred thousand warnings.
char* put_name(char* at, const char* name)
{
    for (int k = 0; k < node_name_size && name[k] != '\0'; ++k)
        *at++ = name[k];
    return at;
}

} // namespace

double node_distance(const NodeRecord& a, const NodeRecord& b)
{
    double d1 = coordinate_difference(a.coord_a, b.coord_a);
    double d2 = coordinate_difference(a.coord_b, b.coord_b);
    return std::sqrt(d1 * d1 + d2 * d2) * nm_per_map_unit;
}

bool out_of_range(const NodeRecord& a, const NodeRecord& b, unsigned* amount)
{
    int sum = a.range_nm + b.range_nm;
    // Two nodes without range are never checked.
    if (sum == 0)
        return false;
    // Most stretches are well within range: squares settle those without a
    // root. The margin is far wider than any rounding of the root and the
    // products, so the exact test below decides every stretch near the edge.
    double d1 = coordinate_difference(a.coord_a, b.coord_a);
    double d2 = coordinate_difference(a.coord_b, b.coord_b);
    double scaled_square = (d1 * d1 + d2 * d2) * (nm_per_map_unit * nm_per_map_unit);
    if (scaled_square < static_cast<double>(sum) * sum * (1 - 1e-9))
        return false;
    double distance = node_distance(a, b);
    if (!(sum < distance))
        return false;
    *amount = static_cast<std::uint16_t>(static_cast<long>(distance) - sum);
    return true;
}

void check_vor_range()
{
    for (int k = 0; k + 1 < flight_plan.node_count; ++k) {
        const NodeRecord& a = node_at(flight_plan.nodes[k].node_index);
        const NodeRecord& b = node_at(flight_plan.nodes[k + 1].node_index);
        unsigned amount = 0;
        if (out_of_range(a, b, &amount)) {
            // "out of VOR range between A and B for appx N nm", made without printf.
            char warning[128];
            char* at = put_string(warning, "out of VOR range between ");
            at = put_name(at, a.name);
            at = put_string(at, " and ");
            const char* b_name = at;  // also the token at fault
            at = put_name(at, b.name);
            std::string_view b_token(b_name, static_cast<std::size_t>(at - b_name));
            at = put_string(at, " for appx ");
            at = put_decimal(at, amount);
            at = put_string(at, " nm");
            // At the stretch's second node, where it ends.
            report_warning(FindingKind::out_of_vor_range, std::string_view(warning, static_cast<std::size_t>(at - warning)),
                           flight_plan.route_line, flight_plan.nodes[k + 1].span, b_token);
        }
    }
}
