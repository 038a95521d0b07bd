#pragma once
// The picture of kesp-db map: nodes on their map places, routes, radio
// ranges and the stretches kesp warns about, as one self-contained SVG (or an
// HTML page around it). Colours are told apart by line style too, so that the
// picture reads for the colour-blind and in grayscale.

#include <string>
#include <vector>

#include "companion/map/map_text.h"

struct MapLeg {
    std::string name;        // airway name, or DIRECT
    std::vector<int> nodes;  // node indexes; -1 for a name NODES.BIN does not have
};

struct MapRoute {
    std::string pair;        // as filed, "ABQ-ATL"
    std::vector<MapLeg> legs;
    std::string plan_text;   // the route as plan text, for the HTML page
};

struct MapOptions {
    std::string title;
    bool flip_north;  // coord_b grows to the south
    bool in_full;     // routes zoomed to, in colours of their own, with airway names, ranges and amounts;
                      // else every route thinly on the whole database
    std::string place;  // the title's first part, "kesp-db map: ... in sample", for the page's heading
};

// Colours the render check looks for.
constexpr const char* map_warning_colour = "#e8590c";
constexpr const char* map_station_colour = "#1b1b1b";

// The colour of the k-th route of a map drawn in full (its dash tells the
// routes apart where colours repeat).
const char* map_route_colour(int k);

// A picture as the parts it is drawn in, to be written one after another: a
// page of every route is megabytes, and joining it into one string first
// costs a copy of it.
struct MapPicture {
    std::vector<std::string> parts;
};

// The parts one after another, as they are written.
std::string joined(const MapPicture& picture);

// The SVG of the node database with `routes` on it.
MapPicture map_svg_parts(const std::vector<MapRoute>& routes, const MapOptions& options);
std::string draw_map_svg(const std::vector<MapRoute>& routes, const MapOptions& options);

// One HTML page: every route's drawing, a list of the pairs to choose one
// from, and the chosen route's plan text beside the map (under it in a narrow window).
MapPicture map_html_parts(const std::vector<MapRoute>& routes, const MapOptions& options);
std::string draw_map_html(const std::vector<MapRoute>& routes, const MapOptions& options);
