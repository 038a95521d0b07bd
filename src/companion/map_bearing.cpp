#include "companion/map_bearing.h"

#include <cmath>

namespace {

// The exact bearing, 0 up to 360 degrees.
double bearing_degrees(const NodeRecord& from, const NodeRecord& to, bool flip_north)
{
    constexpr double degrees_per_radian = 57.295779513082320876798;
    double east = static_cast<double>(to.coord_a) - from.coord_a;
    double north = static_cast<double>(to.coord_b) - from.coord_b;
    if (flip_north)
        north = -north;
    double degrees = std::atan2(east, north) * degrees_per_radian;
    return degrees < 0 ? degrees + 360 : degrees;
}

} // namespace

int map_bearing(const NodeRecord& from, const NodeRecord& to, bool flip_north)
{
    int whole = static_cast<int>(std::floor(bearing_degrees(from, to, flip_north) + 0.5));
    return whole >= 360 ? whole - 360 : whole;
}

int map_even_radial(const NodeRecord& from, const NodeRecord& to, bool flip_north)
{
    // Rounded from the exact bearing: rounding the whole degrees again would
    // take 44.6 to 46, not 44.
    int even = 2 * static_cast<int>(std::floor(bearing_degrees(from, to, flip_north) / 2 + 0.5));
    return even >= 360 ? even - 360 : even;
}
