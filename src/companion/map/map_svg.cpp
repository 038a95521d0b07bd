#include "companion/map/map_svg.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "companion/map/map_legend.h"
#include "companion/map/map_style.h"
#include "companion/map/map_text.h"
#include "database/node_database.h"
#include "plan/vor_range.h"

namespace {

// A text at its place, with its leader line if it has one.
void put_label(std::string& out, double x, double y, const Placement& at, const std::string& text, double size,
               const char* colour, const char* extra)
{
    if (!at.placed)
        return;
    if (at.leader) {
        double dx = at.leader_x - x, dy = at.leader_y - y;
        double length = std::max(std::hypot(dx, dy), 1.0);
        // From the edge of the mark, not its middle.
        emit(out, "<line class=\"leader\" x1=\"", Num{x + dx / length * 5}, "\" y1=\"", Num{y + dy / length * 5},
             "\" x2=\"", Num{at.leader_x}, "\" y2=\"", Num{at.leader_y}, "\" stroke=\"", leader_colour,
             "\" stroke-width=\"0.8\"/>\n");
    }
    emit(out, "<text x=\"", Num{at.x}, "\" y=\"", Num{at.y}, "\" text-anchor=\"", at.anchor, "\" font-size=\"",
         Num{size}, "\" fill=\"", colour, "\"", extra, ">", xml_text(text), "</text>\n");
}

struct LineStyle {
    const char* colour;
    double width;
    const char* dash;  // "" for a solid line
    const char* extra;
};

void put_line(std::string& out, const Places& at, int a, int b, const char* kind, const LineStyle& style,
              const std::string& tooltip)
{
    emit(out, "<line class=\"", kind, "\" x1=\"", Num{at.x(a)}, "\" y1=\"", Num{at.y(a)}, "\" x2=\"", Num{at.x(b)},
         "\" y2=\"", Num{at.y(b)}, "\" stroke=\"", style.colour, "\" stroke-width=\"", Num{style.width},
         "\" stroke-linecap=\"round\"");
    if (*style.dash)
        emit(out, " stroke-dasharray=\"", style.dash, "\"");
    out += style.extra;
    if (tooltip.empty())
        out += "/>\n";
    else
        emit(out, "><title>", tooltip, "</title></line>\n");
}

std::string warning_tooltip(int a, int b, unsigned amount)
{
    // Gathered into one string, not added up from a string a part: a map
    // has thousands of warnings.
    std::string tooltip;
    emit(tooltip, "appx ", Int{static_cast<long>(amount)}, " nm out of radio range between ", xml_text(node_at(a).name),
         " and ", xml_text(node_at(b).name));
    return tooltip;
}

// One route drawn in full: range rings of nodes not yet flagged in *ringed, its
// stretches, and its warnings over them, all to *shapes in that order; the
// airway names and amounts go to *texts, to be drawn over the marks.
void draw_route(const Places& at, const Frame& frame, const MapRoute& route, RouteStyle style, bool hidden,
                Labeler& labels, std::vector<bool>* ringed, std::string* shapes, std::string* texts)
{
    std::vector<int> nodes = flight_order(route);
    for (int node : nodes)
        if (node > 0 && node_at(node).range_nm > 0 && !(*ringed)[static_cast<std::size_t>(node)]) {
            (*ringed)[static_cast<std::size_t>(node)] = true;
            emit(*shapes, "<circle class=\"range\" cx=\"", Num{at.x(node)}, "\" cy=\"", Num{at.y(node)}, "\" r=\"",
                 Num{node_at(node).range_nm / nm_per_map_unit * frame.scale}, "\" fill=\"none\" stroke=\"",
                 range_colour, "\" stroke-opacity=\"0.45\" stroke-width=\"1\"/>\n");
        }
    std::string warnings;
    const LineStyle own{style.colour, 3.5, style.dash, ""};
    const LineStyle warned{map_warning_colour, 4, warning_dash, ""};
    const LineStyle banded{style.colour, 9, "", " stroke-opacity=\"0.65\""};
    for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
        int a = nodes[k];
        int b = nodes[k + 1];
        if (a < 0 || b < 0)
            continue;
        // A hidden route's stretches are given back with it.
        if (hidden)
            take_stretch_briefly(labels, at.x(a), at.y(a), at.x(b), at.y(b));
        else
            take_stretch(labels, at.x(a), at.y(a), at.x(b), at.y(b));
        unsigned amount = 0;
        if (!out_of_range(node_at(a), node_at(b), &amount)) {
            put_line(*shapes, at, a, b, "stretch", own, "");
            continue;
        }
        // The warning's dashes on a broad band of the route's own colour, so
        // that a route out of range all the way is still told by its colour.
        put_line(*shapes, at, a, b, "stretch warned", banded, "");
        put_line(warnings, at, a, b, "warning", warned, warning_tooltip(a, b, amount));
    }
    // The amounts first: they are what the picture is for.
    for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
        int a = nodes[k];
        int b = nodes[k + 1];
        unsigned amount = 0;
        if (a < 0 || b < 0 || !out_of_range(node_at(a), node_at(b), &amount))
            continue;
        double x = (at.x(a) + at.x(b)) / 2;
        double y = (at.y(a) + at.y(b)) / 2;
        std::string text = "appx " + std::to_string(amount) + " nm";
        put_label(*texts, x, y, place(labels, x, y, text_width(text, 11, true), 11, 6, true), text, 11,
                  warning_text_colour, halo_amount);
    }
    // Each airway named at the middle of its own stretches, or of the one that reaches it.
    std::size_t first = 0;
    for (const MapLeg& leg : route.legs) {
        std::size_t count = leg.nodes.size();
        // A first leg of one node has no stretch of its own: it starts the route.
        bool has_stretch = count >= 2 || (count == 1 && first > 0);
        std::size_t from = count >= 2 ? first + (count - 1) / 2 : first - 1;
        if (has_stretch && nodes[from] > 0 && nodes[from + 1] > 0) {
            double x = (at.x(nodes[from]) + at.x(nodes[from + 1])) / 2;
            double y = (at.y(nodes[from]) + at.y(nodes[from + 1])) / 2;
            put_label(*texts, x, y, place(labels, x, y, text_width(leg.name, 10, false), 10, 5, true), leg.name, 10,
                      map_station_colour, halo_airway);
        }
        first += count;
    }
    *shapes += warnings;
}

// Room for the drawing of `routes` at a generous guess of bytes a node: a
// string that outgrows its room copies itself, and room never written costs
// nothing.
std::size_t room_for(const std::vector<MapRoute>& routes, std::size_t bytes_a_node)
{
    std::size_t nodes = 0;
    for (const MapRoute& route : routes)
        for (const MapLeg& leg : route.legs)
            nodes += leg.nodes.size();
    return nodes * bytes_a_node;
}

std::string north_note(const Frame& frame)
{
    return frame.flip_north ? " (north is down)" : "";
}

} // namespace

void draw_all_thinly(const Places& at, const std::vector<MapRoute>& routes, bool faded, Labeler& labels,
                     std::string* shapes, std::string* texts)
{
    // Each stretch once, whichever way it is flown: a flag a pair of nodes.
    std::vector<bool> drawn(node_table_size * node_table_size);
    std::string warnings;
    shapes->reserve(shapes->size() + room_for(routes, 400));
    const LineStyle thin{faded ? faded_colour : thin_route_colour, 1, "", " stroke-opacity=\"0.8\""};
    const LineStyle warned = faded ? LineStyle{faded_colour, 2, warning_dash, ""}
                                   : LineStyle{map_warning_colour, 3, warning_dash, ""};
    for (const MapRoute& route : routes) {
        std::vector<int> nodes = flight_order(route);
        for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
            int a = nodes[k];
            int b = nodes[k + 1];
            if (a < 0 || b < 0)
                continue;
            std::size_t pair = static_cast<std::size_t>(std::min(a, b) * node_table_size + std::max(a, b));
            if (drawn[pair])
                continue;
            drawn[pair] = true;
            unsigned amount = 0;
            if (!out_of_range(node_at(a), node_at(b), &amount)) {
                put_line(*shapes, at, a, b, "thin", thin, "");
                continue;
            }
            put_line(warnings, at, a, b, faded ? "faded-warning" : "warning", warned, warning_tooltip(a, b, amount));
            if (faded)
                continue;
            double x = (at.x(a) + at.x(b)) / 2;
            double y = (at.y(a) + at.y(b)) / 2;
            std::string text = "appx " + std::to_string(amount) + " nm";
            // Only right beside its stretch: farther out it would seem to name another.
            put_label(*texts, x, y, place(labels, x, y, text_width(text, 9, true), 9, 3, false, 1), text, 9,
                      warning_text_colour, halo_amount);
        }
    }
    *shapes += warnings;
}

std::string draw_node_marks(const Places& at, const InView& in_view, Labeler& labels)
{
    std::string rings;
    std::string svg;
    for (int k = 1; k <= node_database.count; ++k) {
        if (!at.shown(k))
            continue;
        const NodeRecord& node = node_at(k);
        double x = at.x(k);
        double y = at.y(k);
        const char* colour = in_view(k) ? map_station_colour : faint_node_colour;
        if (is_airport_node(node)) {
            emit(rings, "<circle class=\"airport\" cx=\"", Num{x}, "\" cy=\"", Num{y}, "\" r=\"7\" fill=\"none\" stroke=\"",
                 colour, "\" stroke-width=\"", in_view(k) ? "2" : "1.2", "\"/>\n");
            take(labels, {x - 9, y - 9, x + 9, y + 9});
        } else {
            take(labels, {x - 4.5, y - 4.5, x + 4.5, y + 4.5});
        }
        std::string name = xml_text(node.name);
        if (node.range_nm > 0)
            emit(svg, "<circle class=\"station\" cx=\"", Num{x}, "\" cy=\"", Num{y}, "\" r=\"",
                 in_view(k) ? "3.5" : "2.5", "\" fill=\"", colour, "\" data-node=\"", name, "\"/>\n");
        else
            emit(svg, "<rect class=\"fix\" x=\"", Num{x - 3}, "\" y=\"", Num{y - 3},
                 "\" width=\"6\" height=\"6\" fill=\"#ffffff\" stroke=\"", colour, "\" stroke-width=\"1.5\" data-node=\"",
                 name, "\"/>\n");
    }
    return rings + svg;
}

std::string draw_node_names(const Places& at, const InView& in_view, Labeler& labels, bool faint_pass)
{
    std::string svg;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 1; k <= node_database.count; ++k) {
            const NodeRecord& node = node_at(k);
            bool airport = is_airport_node(node);
            if (!at.shown(k) || airport != (pass == 0) || in_view(k) == faint_pass)
                continue;
            std::string name = node.name;
            if (faint_pass) {
                double size = airport ? 10 : 8.5;
                Placement spot = place(labels, at.x(k), at.y(k), text_width(name, size, airport), size,
                                       airport ? 11 : 6, false);
                put_label(svg, at.x(k), at.y(k), spot, name, size, faint_node_colour,
                          airport ? " font-weight=\"bold\" class=\"name faint\"" : " class=\"name faint\"");
                continue;
            }
            double size = airport ? 12 : 9;
            Placement spot = place(labels, at.x(k), at.y(k), text_width(name, size, airport), size, airport ? 11 : 6.5, true);
            put_label(svg, at.x(k), at.y(k), spot, name, size, map_station_colour,
                      airport ? " font-weight=\"bold\" class=\"name\"" : " class=\"name\"");
        }
    return svg;
}

RouteGroups route_groups(const Places& at, const Frame& frame, const std::vector<MapRoute>& routes, Labeler& labels,
                         bool hidden)
{
    RouteGroups groups;
    groups.shapes.reserve(room_for(routes, 800));
    groups.texts.reserve(room_for(routes, 100));
    std::vector<bool> ringed(node_table_size);
    for (std::size_t k = 0; k < routes.size(); ++k) {
        const MapRoute& route = routes[k];
        std::size_t mark = taken_count(labels);
        if (hidden)
            ringed.assign(node_table_size, false);
        // Drawn straight into the groups: the page is large, and copies of it cost.
        std::string open = "<g class=\"route\" data-pair=\"" + xml_text(route.pair) + "\"" +
                           (hidden ? " style=\"display:none\"" : "") + ">\n";
        groups.shapes += open;
        groups.texts += open;
        draw_route(at, frame, route, route_style(hidden ? 0 : static_cast<int>(k)), hidden, labels, &ringed, &groups.shapes,
                   &groups.texts);
        if (hidden)
            give_back(labels, mark);
        groups.shapes += "</g>\n";
        groups.texts += "</g>\n";
    }
    return groups;
}

std::string svg_open(const Frame& frame)
{
    std::string svg;
    emit(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", Num{frame.width}, "\" height=\"",
         Num{frame.height}, "\" viewBox=\"0 0 ", Num{frame.width}, " ", Num{frame.height}, "\" font-family=\"", map_font,
         "\"",
         // How map positions become picture positions, for whoever checks the picture.
         " data-left=\"", Num{frame.left}, "\" data-top=\"", Num{frame.top}, "\" data-scale=\"",
         std::to_string(frame.scale), "\" data-min-a=\"", Int{frame.shown.min_a}, "\" data-max-b=\"",
         Int{frame.shown.max_b}, "\" data-min-b=\"", Int{frame.shown.min_b}, "\" data-flip-north=\"",
         frame.flip_north ? "1" : "0", "\">\n", "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
    // Range rings and stretches to nodes beyond the frame stop at its edge.
    emit(svg, "<clipPath id=\"map-area\"><rect x=\"", Num{frame.left - 40}, "\" y=\"", Num{frame.top - 20},
         "\" width=\"", Num{frame.width - 2 * frame.left + 80}, "\" height=\"", Num{frame.map_bottom - frame.top + 40},
         "\"/></clipPath>\n");
    return svg;
}

std::string svg_title(const Frame& frame, const MapOptions& options)
{
    std::string svg;
    emit(svg, "<text id=\"map-heading\" data-place=\"", xml_text(options.place), "\" data-note=\"", north_note(frame),
         "\" x=\"", Num{frame.left}, "\" y=\"40\" font-size=\"18\" font-weight=\"bold\" fill=\"", map_station_colour,
         "\">", xml_text(options.title + north_note(frame)), "</text>\n");
    return svg;
}

const char* map_route_colour(int k)
{
    return route_style(k).colour;
}

MapPicture map_svg_parts(const std::vector<MapRoute>& routes, const MapOptions& options)
{
    Bounds all = database_bounds();
    LegendKind kind = options.in_full ? LegendKind::routes_in_full : LegendKind::all_routes;
    Frame frame = make_frame(options.in_full ? zoomed_bounds(routes, all) : all, options.flip_north,
                             legend_height(kind, routes.size()));
    Places at = places_of(frame);
    Labeler labels = make_labeler(frame.width, frame.height);
    InView in_view = nodes_in_view(routes, !options.in_full);
    std::string marks = draw_node_marks(at, in_view, labels);
    std::string shapes;
    std::string texts;
    std::string names;
    if (options.in_full) {
        // Stretches are taken first, so that no name covers one where it can be helped.
        RouteGroups drawn = route_groups(at, frame, routes, labels, false);
        // The faint names are placed first, then the names of the nodes in view
        // around them: one after the other, whatever the compiler, so that every
        // build draws the same picture.
        std::string faint = draw_node_names(at, in_view, labels, true);
        names = draw_node_names(at, in_view, labels, false);
        names += faint;
        shapes = std::move(drawn.shapes);
        texts = std::move(drawn.texts);
    } else {
        names = draw_node_names(at, in_view, labels, false);
        draw_all_thinly(at, routes, false, labels, &shapes, &texts);
    }
    MapPicture svg;
    std::string head;
    emit(head, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", svg_open(frame), svg_title(frame, options),
         "<g clip-path=\"url(#map-area)\">\n");
    svg.parts.push_back(std::move(head));
    svg.parts.push_back(std::move(shapes));
    svg.parts.push_back("</g>\n");
    svg.parts.push_back(std::move(marks));
    svg.parts.push_back(std::move(texts));
    svg.parts.push_back(std::move(names));
    std::string tail;
    emit(tail, draw_legend(frame, kind, routes), draw_north_arrow(frame), "</svg>\n");
    svg.parts.push_back(std::move(tail));
    return svg;
}

std::string draw_map_svg(const std::vector<MapRoute>& routes, const MapOptions& options)
{
    return joined(map_svg_parts(routes, options));
}

std::string joined(const MapPicture& picture)
{
    std::size_t size = 0;
    for (const std::string& part : picture.parts)
        size += part.size();
    std::string all;
    all.reserve(size);
    for (const std::string& part : picture.parts)
        all += part;
    return all;
}
