#pragma once
// Where nodes land on the map's picture: the part of the map shown, its
// scale, and the place of every node on it.

#include <vector>

#include "companion/map/map_drawing.h"
#include "database/node_database.h"

// The part of the map shown, in map units.
struct Bounds {
    int min_a, max_a, min_b, max_b;
};

// Where map positions land on the picture: equal scale both ways, so that
// distances read the same in every direction.
struct Frame {
    Bounds shown;
    double left;
    double top;
    double scale;  // pixels per map unit
    bool flip_north;
    double width;
    double height;
    double map_bottom;
};

// The bounds of every node of NODES.BIN (all 0 when it has none).
Bounds database_bounds();

// The routes with a margin around them, at least a sixth of the database
// across, and at least 4:3 wide so that every map is as wide as the page;
// `all` where the routes have no node.
Bounds zoomed_bounds(const std::vector<MapRoute>& routes, const Bounds& all);

// The frame that shows `shown`, with `legend_height` below the map.
Frame make_frame(const Bounds& shown, bool flip_north, double legend_height);

// A route's nodes in flight order, -1 where a name is not in NODES.BIN.
std::vector<int> flight_order(const MapRoute& route);

// The nodes a route is about: its own, and the airports of its pair where
// NODES.BIN has nodes of their names.
std::vector<int> nodes_about(const MapRoute& route);

// Map places of every node, worked out once.
struct Places {
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<char> in_frame;
    double x(int k) const { return xs[static_cast<std::size_t>(k)]; }
    double y(int k) const { return ys[static_cast<std::size_t>(k)]; }
    bool shown(int k) const { return in_frame[static_cast<std::size_t>(k)] != 0; }
};

Places places_of(const Frame& frame);

// Which nodes the picture is about: those of the routes drawn in full, or all.
struct InView {
    std::vector<char> flags;  // by node index
    bool operator()(int k) const { return flags[static_cast<std::size_t>(k)] != 0; }
};

InView nodes_in_view(const std::vector<MapRoute>& routes, bool every_node);

bool is_airport_node(const NodeRecord& node);
