/*
 * Turns the coordinates of database nodes into pixel places on the picture. Bounds are chosen
 * first, from the whole database or from the nodes of some routes; make_frame derives the scale
 * and picture size from them, and places_of then works out each node's place under its own index.
 * Indexes run from 1 to node_database.count, so the tables built here have one slot more than
 * there are nodes.
 */
#include "companion/map/map_projection.h"

#include <algorithm>
#include <cmath>

#include "database/primary_airports.h"

namespace {

double x_of(const Frame& frame, const NodeRecord& node)
{
    return frame.left + (node.coord_a - frame.shown.min_a) * frame.scale;
}

double y_of(const Frame& frame, const NodeRecord& node)
{
    // Picture y grows downwards, so without the flip the largest coord_b is at the top edge, and
    // with it the smallest.
    double from_top = frame.flip_north ? node.coord_b - frame.shown.min_b : frame.shown.max_b - node.coord_b;
    return frame.top + from_top * frame.scale;
}

bool shown(const Frame& frame, const NodeRecord& node)
{
    return node.coord_a >= frame.shown.min_a && node.coord_a <= frame.shown.max_a &&
           node.coord_b >= frame.shown.min_b && node.coord_b <= frame.shown.max_b;
}

} // namespace

Bounds database_bounds()
{
    // The box starts inside out, so that the first node sets all four sides; this relies on
    // coordinates from 0 to 65535. With no nodes it would stay inside out, hence the zeros
    // returned below.
    Bounds bounds{65535, 0, 65535, 0};
    for (int k = 1; k <= node_database.count; ++k) {
        const NodeRecord& node = node_at(k);
        bounds.min_a = std::min<int>(bounds.min_a, node.coord_a);
        bounds.max_a = std::max<int>(bounds.max_a, node.coord_a);
        bounds.min_b = std::min<int>(bounds.min_b, node.coord_b);
        bounds.max_b = std::max<int>(bounds.max_b, node.coord_b);
    }
    return node_database.count == 0 ? Bounds{0, 0, 0, 0} : bounds;
}

std::vector<int> flight_order(const MapRoute& route)
{
    std::vector<int> nodes;
    for (const MapLeg& leg : route.legs)
        nodes.insert(nodes.end(), leg.nodes.begin(), leg.nodes.end());
    return nodes;
}

std::vector<int> nodes_about(const MapRoute& route)
{
    std::vector<int> nodes;
    for (int node : flight_order(route))
        if (node > 0)
            nodes.push_back(node);
    // "ABQ-ATL" is split at its first dash into ABQ and ATL; a pair without a dash adds nothing.
    // An airport already on the route is listed twice, which changes neither the bounds nor the
    // flags made from this list.
    std::size_t dash = route.pair.find('-');
    if (dash != std::string::npos)
        for (const std::string& end : {route.pair.substr(0, dash), route.pair.substr(dash + 1)}) {
            int node = find_node(end.c_str());
            if (node > 0)
                nodes.push_back(node);
        }
    return nodes;
}

Bounds zoomed_bounds(const std::vector<MapRoute>& routes, const Bounds& all)
{
    Bounds on{65535, 0, 65535, 0};
    bool any = false;
    for (const MapRoute& route : routes)
        for (int node : nodes_about(route)) {
            any = true;
            on.min_a = std::min<int>(on.min_a, node_at(node).coord_a);
            on.max_a = std::max<int>(on.max_a, node_at(node).coord_a);
            on.min_b = std::min<int>(on.min_b, node_at(node).coord_b);
            on.max_b = std::max<int>(on.max_b, node_at(node).coord_b);
        }
    if (!any)
        return all;
    double span = std::max({on.max_a - on.min_a, on.max_b - on.min_b, (all.max_a - all.min_a) / 6, 1});
    double margin = 0.15 * span;
    double a0 = on.min_a - margin, a1 = on.max_a + margin, b0 = on.min_b - margin, b1 = on.max_b + margin;
    // A box 100 wide and 90 high is widened by 20, 10 on each side, to reach 4:3. A box 1000 by
    // 200 is wide enough, but is then made 450 high, 125 on each side.
    double wide = (b1 - b0) * 4 / 3 - (a1 - a0);
    if (wide > 0) {
        a0 -= wide / 2;
        a1 += wide / 2;
    }
    double tall = (a1 - a0) * 0.45 - (b1 - b0);
    if (tall > 0) {
        b0 -= tall / 2;
        b1 += tall / 2;
    }
    return {static_cast<int>(std::floor(a0)), static_cast<int>(std::ceil(a1)), static_cast<int>(std::floor(b0)),
            static_cast<int>(std::ceil(b1))};
}

Frame make_frame(const Bounds& shown, bool flip_north, double legend_height)
{
    // Spans of at least 1 keep the scale from dividing by zero. Spans of 2400 by 900 give min(0.5,
    // 1) = 0.5, a map of 1200 by 450 pixels.
    double span_a = std::max(shown.max_a - shown.min_a, 1);
    double span_b = std::max(shown.max_b - shown.min_b, 1);
    Frame frame{};
    frame.shown = shown;
    frame.left = 60;
    frame.top = 90;
    frame.scale = std::min(1200 / span_a, 900 / span_b);
    frame.flip_north = flip_north;
    frame.width = 2 * frame.left + span_a * frame.scale;
    frame.map_bottom = frame.top + span_b * frame.scale;
    frame.height = frame.map_bottom + legend_height;
    return frame;
}

Places places_of(const Frame& frame)
{
    Places places;
    // Slot 0 is a filler that is never in the frame; it keeps node k at position k.
    places.xs.push_back(0);
    places.ys.push_back(0);
    places.in_frame.push_back(0);
    for (int k = 1; k <= node_database.count; ++k) {
        places.xs.push_back(x_of(frame, node_at(k)));
        places.ys.push_back(y_of(frame, node_at(k)));
        places.in_frame.push_back(shown(frame, node_at(k)) ? 1 : 0);
    }
    return places;
}

InView nodes_in_view(const std::vector<MapRoute>& routes, bool every_node)
{
    InView in_view{std::vector<char>(static_cast<std::size_t>(node_database.count) + 1, every_node ? 1 : 0)};
    for (const MapRoute& route : routes)
        for (int node : nodes_about(route))
            in_view.flags[static_cast<std::size_t>(node)] = 1;
    return in_view;
}

bool is_airport_node(const NodeRecord& node)
{
    // Index 0 is a match here, unlike the node indexes above, which have to be over 0.
    return find_primary(node.name) >= 0;
}
