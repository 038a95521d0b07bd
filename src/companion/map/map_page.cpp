#include "companion/map/map_drawing.h"

#include <utility>

#include "companion/map/label_placement.h"
#include "companion/map/map_legend.h"
#include "companion/map/map_projection.h"
#include "companion/map/map_svg.h"
#include "companion/map/map_text.h"

// The page's style and script, kept as files of their own and embedded by the
// build. The style lets the map take what the list leaves, never more than the
// window's height, and in a narrow window puts the list and the plan side by
// side under the map; the script shows the chosen route over the others, its
// plan text, and its name in the heading.
extern const char map_page_style[];
extern const char map_page_script[];

MapPicture map_html_parts(const std::vector<MapRoute>& routes, const MapOptions& options)
{
    Bounds all = database_bounds();
    Frame frame = make_frame(options.in_full ? zoomed_bounds(routes, all) : all, options.flip_north,
                             legend_height(LegendKind::page, routes.size()));
    Places at = places_of(frame);
    Labeler labels = make_labeler(frame.width, frame.height);
    InView in_view = nodes_in_view(routes, true);
    std::string marks = draw_node_marks(at, in_view, labels);
    std::string names = draw_node_names(at, in_view, labels, false);
    std::string faded;
    std::string no_texts;
    draw_all_thinly(at, routes, true, labels, &faded, &no_texts);
    RouteGroups drawn = route_groups(at, frame, routes, labels, true);
    std::string list;
    std::string plans;
    // Room for every plan text at once, with its markup: the texts are most of
    // what is left of the page, and a string that outgrows its room copies itself.
    std::size_t plan_room = 0;
    for (const MapRoute& route : routes)
        plan_room += route.plan_text.size() + 64;
    plans.reserve(plan_room);
    for (std::size_t k = 0; k < routes.size(); ++k) {
        emit(list, "<option value=\"", Int{static_cast<long>(k)}, "\"", k == 0 ? " selected" : "", ">",
             xml_text(routes[k].pair), "</option>\n");
        emit(plans, "<pre class=\"plan\" data-pair=\"", xml_text(routes[k].pair), "\" hidden>",
             xml_text(routes[k].plan_text), "</pre>\n");
    }
    MapPicture page;
    std::string head;
    emit(head, "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>",
         xml_text(options.title), "</title>\n<style>\n", map_page_style, "</style>\n</head>\n<body>\n<div class=\"page\">\n"
         "<div class=\"map\">\n", svg_open(frame), svg_title(frame, options), "<g clip-path=\"url(#map-area)\">\n");
    page.parts.push_back(std::move(head));
    page.parts.push_back(std::move(faded));
    page.parts.push_back(std::move(drawn.shapes));
    page.parts.push_back("</g>\n");
    page.parts.push_back(std::move(marks));
    page.parts.push_back(std::move(drawn.texts));
    page.parts.push_back(std::move(names));
    std::string side;
    emit(side, draw_legend(frame, LegendKind::page, routes), draw_north_arrow(frame), "</svg>\n",
         "</div>\n<div class=\"side\">\n<div class=\"pick\">\n<label for=\"pair\">Route</label>\n"
         "<select id=\"pair\" size=\"16\">\n", list, "</select>\n</div>\n<div class=\"plans\">\n");
    page.parts.push_back(std::move(side));
    page.parts.push_back(std::move(plans));
    std::string tail;
    emit(tail, "</div>\n</div>\n</div>\n<script>\n", map_page_script, "</script>\n</body>\n</html>\n");
    page.parts.push_back(std::move(tail));
    return page;
}

std::string draw_map_html(const std::vector<MapRoute>& routes, const MapOptions& options)
{
    return joined(map_html_parts(routes, options));
}
