#pragma once
// The parts of the map's SVG that the picture and the HTML page both draw:
// the node marks and names, the routes, the SVG's opening and its heading.
// Each places its texts among the labels taken before it.

#include <string>
#include <vector>

#include "companion/map/label_placement.h"
#include "companion/map/map_drawing.h"
#include "companion/map/map_projection.h"

// Every route thinly, each stretch once; those out of range stand out (or,
// faded, only differ by their dash). Each warning carries its amount as a
// tooltip, and as a label where one fits.
void draw_all_thinly(const Places& at, const std::vector<MapRoute>& routes, bool faded, Labeler& labels,
                     std::string* shapes, std::string* texts);

// Every node's mark, airport rings under the other marks, so that a node
// beside an airport still shows.
std::string draw_node_marks(const Places& at, const InView& in_view, Labeler& labels);

// Names of the nodes in view (airports first, so that they get the best
// places), or with `faint_pass` of the others, faintly and only where there is room.
std::string draw_node_names(const Places& at, const InView& in_view, Labeler& labels, bool faint_pass);

// The drawing of each route, in a group of its own: shapes under the node
// marks, texts over them. Hidden ones (on the page, until chosen) each
// place their texts among the shared labels only, not among each other's.
struct RouteGroups {
    std::string shapes;
    std::string texts;
};

RouteGroups route_groups(const Places& at, const Frame& frame, const std::vector<MapRoute>& routes, Labeler& labels,
                         bool hidden);

// The <svg> tag, its background and the map's clip path.
std::string svg_open(const Frame& frame);

// The heading over the map.
std::string svg_title(const Frame& frame, const MapOptions& options);
