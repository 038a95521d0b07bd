#pragma once
// What tells how to read the map: the legend under it (a scale bar and a key
// to what this picture draws) and the north arrow.

#include <cstddef>
#include <string>
#include <vector>

#include "companion/map/map_drawing.h"
#include "companion/map/map_projection.h"

// What the legend shows, as the picture draws it.
enum class LegendKind { all_routes, routes_in_full, page };

// The height the legend takes under the map.
double legend_height(LegendKind kind, std::size_t routes);

// The scale bar (by the same distance rule as the range check) and a key to
// exactly what this picture draws.
std::string draw_legend(const Frame& frame, LegendKind kind, const std::vector<MapRoute>& routes);

// Which way is north, in the top right corner.
std::string draw_north_arrow(const Frame& frame);
