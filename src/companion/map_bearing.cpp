#include "companion/map_bearing.h"

#include <cmath>

int map_bearing(const NodeRecord& from, const NodeRecord& to, bool flip_north)
{
    constexpr double degrees_per_radian = 57.295779513082320876798;
    double east = static_cast<double>(to.coord_a) - from.coord_a;
    double north = static_cast<double>(to.coord_b) - from.coord_b;
    if (flip_north)
        north = -north;
    double degrees = std::atan2(east, north) * degrees_per_radian;
    if (degrees < 0)
        degrees += 360;
    int whole = static_cast<int>(std::floor(degrees + 0.5));
    return whole >= 360 ? whole - 360 : whole;
}
