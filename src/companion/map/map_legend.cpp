/*
 * Builds the SVG text for a map's scale bar and key, and for its north arrow. Positions come from
 * a finished Frame, whose height has to include legend_height for the same kind and number of
 * routes, or the lower rows fall outside the picture. The key is laid out by a running x: an entry
 * draws its sample there and key_text then moves x past the words, so the order of calls is the
 * order on the picture.
 */
#include "companion/map/map_legend.h"

#include <algorithm>

#include "companion/map/label_placement.h"
#include "companion/map/map_style.h"
#include "companion/map/map_text.h"
#include "plan/vor_range.h"

namespace {

constexpr int legend_route_columns = 4;
constexpr int legend_route_entries = 12;

// Caps the count, then rounds up to whole rows: 5 routes give (5 + 3) / 4 = 2 rows, 20 are capped
// to 12 and give 3, and none give 0.
int legend_route_rows(LegendKind kind, std::size_t routes)
{
    if (kind != LegendKind::routes_in_full)
        return 0;
    std::size_t entries = std::min<std::size_t>(routes, legend_route_entries);
    return static_cast<int>((entries + legend_route_columns - 1) / legend_route_columns);
}

// One key: a sample (drawn by the caller at *x) and its words; moves *x on.
void key_text(std::string& out, double* x, double sample_width, double row, const std::string& words)
{
    // The words are written as they are, so route names have to be escaped by the caller. The 11
    // below has to match the font size draw_legend sets on the group, or the entries overlap or
    // drift apart.
    emit(out, "<text x=\"", Num{*x + sample_width + 8}, "\" y=\"", Num{row + 4}, "\">", words, "</text>\n");
    *x += sample_width + 8 + text_width(words, 11, false) + 26;
}

void key_line(std::string& out, double* x, double row, const char* colour, const char* width, const char* dash,
              const std::string& words)
{
    emit(out, "<line x1=\"", Num{*x}, "\" y1=\"", Num{row}, "\" x2=\"", Num{*x + 34}, "\" y2=\"", Num{row},
         "\" stroke=\"", colour, "\" stroke-width=\"", width, "\"");
    // An empty dash leaves the attribute out, which draws a solid line.
    if (*dash)
        emit(out, " stroke-dasharray=\"", dash, "\"");
    out += "/>\n";
    key_text(out, x, 34, row, words);
}

} // namespace

double legend_height(LegendKind kind, std::size_t routes)
{
    // The second key row lies 65 below the map (45 - 4 + 24) and each route row 24 further, so 31
    // stays free under the last one; rows moved in draw_legend need a new 96 here.
    return 96 + 24 * legend_route_rows(kind, routes);
}

std::string draw_legend(const Frame& frame, LegendKind kind, const std::vector<MapRoute>& routes)
{
    double x = frame.left;
    double y = frame.map_bottom + 45;
    // The steps rise, so the last one whose bar is at most 200 pixels wins: at 3 pixels to the
    // nautical mile, 50 gives 150 and fits, 100 gives 300 and does not. Where not even 1 fits, the
    // bar stays at 1 nm and is longer than 200.
    double nm = 1;
    for (double step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000})
        if (step / nm_per_map_unit * frame.scale <= 200)
            nm = step;
    double length = nm / nm_per_map_unit * frame.scale;
    std::string svg;
    emit(svg, "<g class=\"legend\" font-size=\"11\" fill=\"", map_station_colour, "\">\n");
    emit(svg, "<rect x=\"", Num{x}, "\" y=\"", Num{y - 6}, "\" width=\"", Num{length}, "\" height=\"6\" fill=\"",
         map_station_colour, "\"/>\n");
    emit(svg, "<text x=\"", Num{x}, "\" y=\"", Num{y + 12}, "\">0</text>\n");
    emit(svg, "<text x=\"", Num{x + length}, "\" y=\"", Num{y + 12}, "\" text-anchor=\"end\">",
         Int{static_cast<long>(nm)}, " nm</text>\n");
    // A short bar still gets 60 pixels, so that its labels keep clear of the key.
    double start = x + std::max(length, 60.0) + 40;
    double key = start + 4;
    double row = y - 4;
    emit(svg, "<circle cx=\"", Num{key}, "\" cy=\"", Num{row}, "\" r=\"3.5\" fill=\"", map_station_colour, "\"/>\n");
    key_text(svg, &key, 4, row, "station with a range");
    emit(svg, "<rect x=\"", Num{key - 3}, "\" y=\"", Num{row - 3}, "\" width=\"6\" height=\"6\" fill=\"#ffffff\" stroke=\"",
         map_station_colour, "\" stroke-width=\"1.5\"/>\n");
    key_text(svg, &key, 4, row, "fix without range");
    emit(svg, "<circle cx=\"", Num{key + 3}, "\" cy=\"", Num{row}, "\" r=\"7\" fill=\"none\" stroke=\"",
         map_station_colour, "\" stroke-width=\"2\"/>\n");
    key_text(svg, &key, 10, row, "node named like an airport");
    if (kind == LegendKind::routes_in_full) {
        emit(svg, "<circle cx=\"", Num{key}, "\" cy=\"", Num{row}, "\" r=\"2.5\" fill=\"", faint_node_colour, "\"/>\n");
        key_text(svg, &key, 4, row, "node off these routes");
    }

    row += 24;
    key = start;
    if (kind == LegendKind::all_routes)
        key_line(svg, &key, row, thin_route_colour, "1", "", "stored route, within radio range");
    if (kind == LegendKind::page) {
        key_line(svg, &key, row, route_palette[0], "3", "", "the chosen route");
        key_line(svg, &key, row, faded_colour, "1", "", "the other routes, faded");
    }
    if (kind == LegendKind::all_routes) {
        key_line(svg, &key, row, map_warning_colour, "3", warning_dash, "out of radio range: kesp warns (appx N nm)");
    } else {
        // This wide band leaves key where it is, so the dashed line that follows lands on it; SVG
        // paints later elements on top.
        emit(svg, "<line x1=\"", Num{key}, "\" y1=\"", Num{row}, "\" x2=\"", Num{key + 34}, "\" y2=\"", Num{row},
             "\" stroke=\"", faded_colour, "\" stroke-width=\"9\"/>\n");
        key_line(svg, &key, row, map_warning_colour, "4", warning_dash,
                 "out of radio range, on the route's colour: kesp warns (appx N nm)");
    }
    if (kind != LegendKind::all_routes) {
        emit(svg, "<circle cx=\"", Num{key + 9}, "\" cy=\"", Num{row}, "\" r=\"9\" fill=\"none\" stroke=\"", range_colour,
             "\" stroke-opacity=\"0.45\"/>\n");
        key_text(svg, &key, 18, row, "reception range");
    }

    if (kind == LegendKind::routes_in_full) {
        std::size_t entries = std::min<std::size_t>(routes.size(), legend_route_entries);
        double column = (frame.width - start - frame.left) / legend_route_columns;
        for (std::size_t k = 0; k < entries; ++k) {
            double at = start + column * static_cast<double>(k % legend_route_columns);
            // k = 5 goes to the second column (5 % 4 = 1) and the second route row (1 + 5 / 4 = 2
            // in whole numbers), 48 below the last key row.
            double line_row = row + 24 * static_cast<double>(1 + k / legend_route_columns);
            RouteStyle style = route_style(static_cast<int>(k));
            std::string words = routes[k].pair;
            if (k + 1 == entries && entries < routes.size())
                words += " (and " + std::to_string(routes.size() - entries) + " more, in the same styles again)";
            // The route's line on the band its warned stretches have.
            emit(svg, "<line x1=\"", Num{at}, "\" y1=\"", Num{line_row}, "\" x2=\"", Num{at + 34}, "\" y2=\"",
                 Num{line_row}, "\" stroke=\"", style.colour, "\" stroke-width=\"9\" stroke-opacity=\"0.3\"/>\n");
            // The move key_line makes to at is dropped with this entry, so the columns stay even
            // however long the names are.
            key_line(svg, &at, line_row, style.colour, "3.5", style.dash, xml_text(words));
        }
    }
    return svg + "</g>\n";
}

std::string draw_north_arrow(const Frame& frame)
{
    // The arrow and its letter end by y = 78, above the map, which make_frame starts at 90.
    double x = frame.width - 40;
    std::string svg = "<g class=\"north\" fill=\"" + std::string(map_station_colour) + "\">\n";
    if (frame.flip_north)
        emit(svg, "<line x1=\"", Num{x}, "\" y1=\"20\" x2=\"", Num{x}, "\" y2=\"52\" stroke=\"", map_station_colour,
             "\" stroke-width=\"2\"/>\n<path d=\"M ", Num{x - 7}, " 48 L ", Num{x}, " 62 L ", Num{x + 7},
             " 48 Z\"/>\n<text x=\"", Num{x}, "\" y=\"78\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">N</text>\n");
    else
        emit(svg, "<text x=\"", Num{x}, "\" y=\"18\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">N</text>\n",
             "<path d=\"M ", Num{x - 7}, " 36 L ", Num{x}, " 22 L ", Num{x + 7}, " 36 Z\"/>\n<line x1=\"", Num{x},
             "\" y1=\"32\" x2=\"", Num{x}, "\" y2=\"64\" stroke=\"", map_station_colour, "\" stroke-width=\"2\"/>\n");
    return svg + "</g>\n";
}
