/*
 * Builds the route map as SVG text, either as a picture of its own or inside an HTML page with a
 * route chooser. make_frame first fixes how node coordinates become pixels, and that Frame goes to
 * each drawing step. A Labeler travels beside it and remembers which boxes are occupied, so the
 * order of calls decides which labels get the good places, and draw_node_marks has to run before
 * anything places a label. The pieces come back as strings and are joined in painting order, which
 * differs from the order in which they are made.
 */
#include "companion/map_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "database/node_database.h"
#include "database/primary_airports.h"
#include "plan/vor_range.h"

namespace {

constexpr const char* route_colour = "#1f3a93";
constexpr const char* thin_route_colour = "#7b8794";
constexpr const char* range_colour = "#4c9be8";
constexpr const char* warning_text_colour = "#a33a00";
// Goes unescaped into a double-quoted SVG attribute as well as into the page's CSS, so it must not
// contain a double quote.
constexpr const char* font = "DejaVu Sans, Verdana, sans-serif";

// Where map positions land on the picture: equal scale both ways, so that
// distances read the same in every direction.
struct Frame {
    double left;
    double top;
    double scale;  // pixels per map unit
    int min_a;
    int max_b;
    int min_b;
    bool flip_north;
    double width;
    double height;
    // The y of the lowest possible map position; the legend hangs from here, inside the space that
    // height adds below it.
    double map_bottom;
};

// Fits the picture to the nodes in the database. The tighter of the two directions sets the scale:
// spans of 600 by 300 allow 2 and 3 pixels per unit, so 2 is used, giving a width of 1320, a
// map_bottom of 680 and a height of 810.
Frame make_frame(bool flip_north)
{
    // The starting values are inverted so that the first node replaces both ends. With no nodes
    // they would stay inverted, which is why they are zeroed after the loop.
    int min_a = 65535, max_a = 0, min_b = 65535, max_b = 0;
    for (int k = 1; k <= node_database.count; ++k) {
        const NodeRecord& node = node_at(k);
        min_a = std::min<int>(min_a, node.coord_a);
        max_a = std::max<int>(max_a, node.coord_a);
        min_b = std::min<int>(min_b, node.coord_b);
        max_b = std::max<int>(max_b, node.coord_b);
    }
    if (node_database.count == 0)
        min_a = max_a = min_b = max_b = 0;
    // At least 1, since a single node, or nodes all in one row or column, would otherwise make the
    // scale divide by zero.
    double span_a = std::max(max_a - min_a, 1);
    double span_b = std::max(max_b - min_b, 1);
    Frame frame{};
    frame.left = 60;
    frame.top = 80;
    frame.scale = std::min(1200 / span_a, 900 / span_b);
    frame.min_a = min_a;
    frame.max_b = max_b;
    frame.min_b = min_b;
    frame.flip_north = flip_north;
    frame.width = 2 * frame.left + span_a * frame.scale;
    frame.map_bottom = frame.top + span_b * frame.scale;
    frame.height = frame.map_bottom + 130;
    return frame;
}

double x_of(const Frame& frame, const NodeRecord& node)
{
    return frame.left + (node.coord_a - frame.min_a) * frame.scale;
}

// SVG's y grows downwards, so the largest coord_b is normally at the top; with flip_north the
// smallest is. The member not used for the current direction still goes into the SVG's data
// attributes.
double y_of(const Frame& frame, const NodeRecord& node)
{
    double from_top = frame.flip_north ? node.coord_b - frame.min_b : frame.max_b - node.coord_b;
    return frame.top + from_top * frame.scale;
}

// One decimal is enough for pixels and keeps the file small. Values that need more digits, such as
// the scale, must not go through here.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Goes by the name alone; a negative result from find_primary means that the name is not in the
// table.
bool is_airport_node(const NodeRecord& node)
{
    return find_primary(node.name) >= 0;
}

// Labels go where they cover no other label and no mark, where that can be helped.
struct Box {
    double x0, y0, x1, y1;
};

// The comparisons are strict, so boxes that only share an edge do not count as overlapping.
bool overlap(const Box& a, const Box& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

struct Placement {
    double x;
    double y;
    const char* anchor;
};

// Holds the boxes of marks and labels placed so far. Copying a Labeler gives an independent set,
// which route_groups uses to keep hidden routes from crowding each other.
struct Labeler {
    std::vector<Box> taken;

    // Finds a place for a label of the given size around the point x, y and records its box. It
    // tries up to 16 places, stops at the first free one, and otherwise settles for the one with
    // the fewest overlaps, so a label is crowded rather than dropped.
    Placement place(double x, double y, double width, double height, double gap)
    {
        struct Candidate {
            double dx, dy;
            int align;  // -1 end, 0 middle, 1 start
        };
        // Offsets from the point to the text's baseline, in order of preference: right, left,
        // above, below, then the four diagonals. Ties go to the earlier entry, because a later one
        // must have strictly fewer hits.
        const Candidate candidates[] = {
            {gap, height / 3, 1},        {-gap, height / 3, -1},      {0, -gap, 0},
            {0, gap + height * 0.8, 0},  {gap, -gap * 0.6, 1},        {gap, gap + height * 0.6, 1},
            {-gap, -gap * 0.6, -1},      {-gap, gap + height * 0.6, -1},
        };
        int best = 0;
        double best_reach = 1;
        // Minus one means that nothing has been tried yet, so the first candidate is accepted
        // whatever it overlaps.
        int best_hits = -1;
        Box best_box{};
        // Close to the point first, then twice as far out.
        for (int c = 0; c < 16; ++c) {
            const Candidate& candidate = candidates[c % 8];
            // The second round multiplies the offsets by 2.5: a gap of 5 puts a label to the right
            // at 12.5 pixels from the point.
            double reach = c < 8 ? 1 : 2.5;
            double ax = x + candidate.dx * reach;
            double x0 = candidate.align == 1 ? ax : candidate.align == 0 ? ax - width / 2 : ax - width;
            double baseline = y + candidate.dy * reach;
            // SVG places text by its baseline, so the box reaches 0.8 of the height above it and
            // 0.2 below. At height 10 and baseline 100 it runs from 92 to 102.
            Box box{x0, baseline - height * 0.8, x0 + width, baseline + height * 0.2};
            int hits = 0;
            for (const Box& other : taken)
                hits += overlap(box, other) ? 1 : 0;
            if (best_hits < 0 || hits < best_hits) {
                best = c % 8;
                best_reach = reach;
                best_hits = hits;
                best_box = box;
            }
            if (hits == 0)
                break;
        }
        taken.push_back(best_box);
        const Candidate& chosen = candidates[best];
        return {x + chosen.dx * best_reach, y + chosen.dy * best_reach,
                chosen.align == 1 ? "start" : chosen.align == 0 ? "middle" : "end"};
    }
};

// An estimate, since no font is measured here: 0.62 of the font size per byte, plus 2. Five
// letters at size 9 count as 29.9 pixels.
double text_width(const std::string& text, double size)
{
    return 0.62 * size * static_cast<double>(text.size()) + 2;
}

// The text is escaped here, but colour and extra are inserted as they are; extra must begin with a
// space because it follows a closing quote.
std::string label(const Placement& at, const std::string& text, double size, const char* colour,
                  const std::string& extra)
{
    return "<text x=\"" + number(at.x) + "\" y=\"" + number(at.y) + "\" text-anchor=\"" + at.anchor +
           "\" font-size=\"" + number(size) + "\" fill=\"" + colour + "\"" + extra + ">" + xml_text(text) +
           "</text>\n";
}

// A route's nodes in flight order, cut where a name is not in NODES.BIN.
std::vector<int> flight_order(const MapRoute& route)
{
    std::vector<int> nodes;
    for (const MapLeg& leg : route.legs)
        nodes.insert(nodes.end(), leg.nodes.begin(), leg.nodes.end());
    return nodes;
}

// Both indexes must be valid for node_at; callers skip stretches with a negative end before coming
// here.
std::string line(const Frame& frame, int a, int b, const char* colour, double width, const char* extra)
{
    const NodeRecord& from = node_at(a);
    const NodeRecord& to = node_at(b);
    return "<line x1=\"" + number(x_of(frame, from)) + "\" y1=\"" + number(y_of(frame, from)) + "\" x2=\"" +
           number(x_of(frame, to)) + "\" y2=\"" + number(y_of(frame, to)) + "\" stroke=\"" + colour +
           "\" stroke-width=\"" + number(width) + "\" stroke-linecap=\"round\"" + extra + "/>\n";
}

const char* const warning_dash = " stroke-dasharray=\"9 5\"";
// The stroke is painted before the fill, so the white outline surrounds the letters without eating
// into them and keeps text readable over lines.
const char* const halo = " stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\" stroke-linejoin=\"round\"";

// One route drawn in full: ranges, stretches and warnings; the airway names
// and amounts go to *texts, to be drawn over the marks.
std::string draw_route(const Frame& frame, const MapRoute& route, Labeler& labels, std::string* texts)
{
    std::string svg;
    std::vector<int> nodes = flight_order(route);
    // A node that occurs more than once gets a single circle; stacked translucent fills would look
    // darker than the others.
    std::set<int> ringed;
    for (int node : nodes)
        if (node > 0 && node_at(node).range_nm > 0 && ringed.insert(node).second)
            svg += "<circle class=\"range\" cx=\"" + number(x_of(frame, node_at(node))) + "\" cy=\"" +
                   number(y_of(frame, node_at(node))) + "\" r=\"" +
                   number(node_at(node).range_nm / nm_per_map_unit * frame.scale) + "\" fill=\"" + range_colour +
                   "\" fill-opacity=\"0.07\" stroke=\"" + range_colour + "\" stroke-opacity=\"0.6\"/>\n";
    // Kept apart and returned last, so that the dashed warnings are painted over the ordinary
    // stretches they cross.
    std::string warnings;
    for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
        int a = nodes[k];
        int b = nodes[k + 1];
        // A gap breaks the line on both sides: with nodes 4, -1, 9 neither stretch is drawn, and 4
        // is not joined to 9.
        if (a < 0 || b < 0)
            continue;
        unsigned amount = 0;
        if (out_of_range(node_at(a), node_at(b), &amount)) {
            warnings += line(frame, a, b, map_warning_colour, 4, warning_dash);
            double x = (x_of(frame, node_at(a)) + x_of(frame, node_at(b))) / 2;
            double y = (y_of(frame, node_at(a)) + y_of(frame, node_at(b))) / 2;
            std::string text = "appx " + std::to_string(amount) + " nm";
            *texts += label(labels.place(x, y, text_width(text, 11), 11, 6), text, 11, warning_text_colour,
                           " font-weight=\"bold\" class=\"amount\"" + std::string(halo));
        } else {
            svg += line(frame, a, b, route_colour, 2.5, "");
        }
    }
    // Each airway named at the middle of its own stretches, or of the one that reaches it.
    std::size_t first = 0;
    for (const MapLeg& leg : route.legs) {
        std::size_t count = leg.nodes.size();
        // A first leg of one node has no stretch of its own: it starts the route.
        bool has_stretch = count >= 2 || (count == 1 && first > 0);
        // The stretch runs from this position to the next. A leg of three nodes starting at 2
        // gives 3, its second stretch; a leg of one node at 2 gives 1, the stretch that leads to
        // it. When first is 0 the subtraction wraps, but has_stretch is then false and the value
        // is not used.
        std::size_t from = count >= 2 ? first + (count - 1) / 2 : first - 1;
        if (has_stretch && nodes[from] > 0 && nodes[from + 1] > 0) {
            double x = (x_of(frame, node_at(nodes[from])) + x_of(frame, node_at(nodes[from + 1]))) / 2;
            double y = (y_of(frame, node_at(nodes[from])) + y_of(frame, node_at(nodes[from + 1]))) / 2;
            *texts += label(labels.place(x, y, text_width(leg.name, 10), 10, 5), leg.name, 10, route_colour,
                           " font-style=\"italic\" class=\"airway\"" + std::string(halo));
        }
        first += count;
    }
    return svg + warnings;
}

// Every route thinly, each stretch once; those out of range stand out.
std::string draw_all_thinly(const Frame& frame, const std::vector<MapRoute>& routes)
{
    std::set<std::pair<int, int>> drawn;
    std::string svg;
    std::string warnings;
    for (const MapRoute& route : routes) {
        std::vector<int> nodes = flight_order(route);
        for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
            int a = nodes[k];
            int b = nodes[k + 1];
            // The pair is ordered before it is stored, so 3 to 7 and 7 to 3 count as one stretch.
            // Gaps are ruled out first and do not enter the set.
            if (a < 0 || b < 0 || !drawn.insert(std::minmax(a, b)).second)
                continue;
            unsigned amount = 0;
            if (out_of_range(node_at(a), node_at(b), &amount))
                warnings += line(frame, a, b, map_warning_colour, 3, warning_dash);
            else
                svg += line(frame, a, b, thin_route_colour, 1, " stroke-opacity=\"0.8\"");
        }
    }
    return svg + warnings;
}

// Draws the marks and also reserves their boxes, so that later labels keep clear of nodes that
// have not been named yet.
std::string draw_node_marks(const Frame& frame, Labeler& labels)
{
    std::string svg;
    for (int k = 1; k <= node_database.count; ++k) {
        const NodeRecord& node = node_at(k);
        double x = x_of(frame, node);
        double y = y_of(frame, node);
        // Starts with the quote that closes the attribute before it, and leaves the last quote to
        // end the element's attributes; both marks below rely on this.
        std::string at = "\" data-node=\"" + xml_text(node.name) + "\"";
        // The ring comes before the mark, since its white fill would otherwise hide it.
        if (is_airport_node(node)) {
            svg += "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"7\" fill=\"#ffffff\" stroke=\"" +
                   map_station_colour + "\" stroke-width=\"2\"/>\n";
        }
        if (node.range_nm > 0)
            svg += "<circle class=\"station\" cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"3.5\" fill=\"" +
                   map_station_colour + at + "/>\n";
        else
            svg += "<rect class=\"fix\" x=\"" + number(x - 3) + "\" y=\"" + number(y - 3) +
                   "\" width=\"6\" height=\"6\" fill=\"#ffffff\" stroke=\"" + map_station_colour +
                   "\" stroke-width=\"1.5" + at + "/>\n";
        labels.taken.push_back({x - 4, y - 4, x + 4, y + 4});
    }
    return svg;
}

// Names are placed around whatever is already taken, so anything placed before this call has
// priority over them.
std::string draw_node_names(const Frame& frame, Labeler& labels)
{
    std::string svg;
    // Airports' names first, so that they get the best places.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 1; k <= node_database.count; ++k) {
            const NodeRecord& node = node_at(k);
            bool airport = is_airport_node(node);
            if (airport != (pass == 0))
                continue;
            double size = airport ? 12 : 9;
            // The gap has to clear the mark: 9 passes the airport ring, whose outer edge is at 8,
            // and 5 passes the reserved box, which reaches 4 from the centre.
            Placement at = labels.place(x_of(frame, node), y_of(frame, node), text_width(node.name, size), size,
                                        airport ? 9 : 5);
            svg += label(at, node.name, size, map_station_colour,
                         airport ? " font-weight=\"bold\" class=\"name\"" : " class=\"name\"");
        }
    return svg;
}

// The scale bar (by the same distance rule as the range check) and the key.
std::string draw_legend(const Frame& frame)
{
    double x = frame.left;
    double y = frame.map_bottom + 45;
    // The steps rise, so the last one that fits in 220 pixels wins. If a mile takes 1.5 pixels,
    // 100 gives 150 and fits, 200 gives 300 and does not, so the bar shows 100. If not even 1
    // fits, it stays at 1.
    double nm = 1;
    for (double step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000})
        if (step / nm_per_map_unit * frame.scale <= 220)
            nm = step;
    double length = nm / nm_per_map_unit * frame.scale;
    std::string svg = "<g class=\"legend\" font-size=\"11\" fill=\"" + std::string(map_station_colour) + "\">\n";
    svg += "<rect x=\"" + number(x) + "\" y=\"" + number(y - 6) + "\" width=\"" + number(length) +
           "\" height=\"6\" fill=\"" + map_station_colour + "\"/>\n";
    svg += "<text x=\"" + number(x) + "\" y=\"" + number(y + 12) + "\">0</text>\n";
    svg += "<text x=\"" + number(x + length) + "\" y=\"" + number(y + 12) + "\" text-anchor=\"end\">" +
           std::to_string(static_cast<int>(nm)) + " nm</text>\n";
    // The key starts after the bar, so it shifts with the bar's length. The fixed steps between
    // entries leave room for their texts; a longer text needs a wider step. The samples repeat
    // sizes and colours from draw_node_marks and draw_route, and have to change with them.
    double key = x + length + 50;
    double row = y - 4;
    svg += "<circle cx=\"" + number(key) + "\" cy=\"" + number(row) + "\" r=\"3.5\" fill=\"" + map_station_colour +
           "\"/><text x=\"" + number(key + 10) + "\" y=\"" + number(row + 4) + "\">station with a range</text>\n";
    key += 160;
    svg += "<rect x=\"" + number(key - 3) + "\" y=\"" + number(row - 3) +
           "\" width=\"6\" height=\"6\" fill=\"#ffffff\" stroke=\"" + map_station_colour +
           "\" stroke-width=\"1.5\"/><text x=\"" + number(key + 10) + "\" y=\"" + number(row + 4) +
           "\">fix without range</text>\n";
    key += 145;
    svg += "<circle cx=\"" + number(key) + "\" cy=\"" + number(row) + "\" r=\"7\" fill=\"#ffffff\" stroke=\"" +
           map_station_colour + "\" stroke-width=\"2\"/><text x=\"" + number(key + 12) + "\" y=\"" +
           number(row + 4) + "\">node named like an airport</text>\n";
    row += 24;
    key = x + length + 50;
    svg += "<line x1=\"" + number(key - 8) + "\" y1=\"" + number(row) + "\" x2=\"" + number(key + 22) + "\" y2=\"" +
           number(row) + "\" stroke=\"" + route_colour + "\" stroke-width=\"2.5\"/><text x=\"" +
           number(key + 30) + "\" y=\"" + number(row + 4) + "\">route, within radio range</text>\n";
    key += 220;
    svg += "<line x1=\"" + number(key - 8) + "\" y1=\"" + number(row) + "\" x2=\"" + number(key + 22) + "\" y2=\"" +
           number(row) + "\" stroke=\"" + map_warning_colour + "\" stroke-width=\"4\"" + warning_dash +
           "/><text x=\"" + number(key + 30) + "\" y=\"" + number(row + 4) +
           "\">out of range: kesp warns (appx N nm)</text>\n";
    key += 275;
    svg += "<circle cx=\"" + number(key + 7) + "\" cy=\"" + number(row) + "\" r=\"9\" fill=\"" + range_colour +
           "\" fill-opacity=\"0.07\" stroke=\"" + range_colour + "\" stroke-opacity=\"0.6\"/><text x=\"" +
           number(key + 22) + "\" y=\"" + number(row + 4) + "\">reception range</text>\n";
    return svg + "</g>\n";
}

// Leaves the svg element open; the caller adds the closing tag after the last piece. The scale is
// written with six decimals because one is too few: 1200 pixels over 65535 units is about 0.0183,
// which number would turn into 0.0.
std::string svg_open(const Frame& frame)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(frame.width) + "\" height=\"" +
           number(frame.height) + "\" viewBox=\"0 0 " + number(frame.width) + " " + number(frame.height) +
           "\" font-family=\"" + font + "\"" +
           // How map positions become picture positions, for whoever checks the picture.
           " data-left=\"" + number(frame.left) + "\" data-top=\"" + number(frame.top) + "\" data-scale=\"" +
           std::to_string(frame.scale) + "\" data-min-a=\"" + std::to_string(frame.min_a) + "\" data-max-b=\"" +
           std::to_string(frame.max_b) + "\" data-min-b=\"" + std::to_string(frame.min_b) +
           "\" data-flip-north=\"" + (frame.flip_north ? "1" : "0") + "\">\n" +
           "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
}

std::string svg_title(const Frame& frame, const std::string& title)
{
    return "<text x=\"" + number(frame.left) + "\" y=\"40\" font-size=\"18\" font-weight=\"bold\" fill=\"" +
           map_station_colour + "\">" + xml_text(title) + "</text>\n";
}

// The drawing of each route, in a group of its own: shapes under the node
// marks, texts over them.
struct RouteGroups {
    std::string shapes;
    std::string texts;
};

// Gives each route two groups with the same pair, one for shapes and one for texts, so the page's
// script can switch both together. Routes shown at once share one Labeler and avoid each other's
// labels; hidden ones each work on a copy and avoid only what was placed before.
RouteGroups route_groups(const Frame& frame, const std::vector<MapRoute>& routes, Labeler& labels, bool hidden)
{
    RouteGroups groups;
    for (const MapRoute& route : routes) {
        Labeler own = labels;
        std::string texts;
        std::string open = "<g class=\"route\" data-pair=\"" + xml_text(route.pair) + "\"" +
                           (hidden ? " style=\"display:none\"" : "") + ">\n";
        // draw_route fills texts during this statement, so they can only be added to the groups
        // after it.
        groups.shapes += open + draw_route(frame, route, hidden ? own : labels, &texts) + "</g>\n";
        groups.texts += open + texts + "</g>\n";
    }
    return groups;
}

} // namespace

// Makes text fit for element content and for double-quoted attributes; single quotes are not
// escaped. Each byte from 0x80 up becomes a reference to the character of that number, so 0xE9
// turns into character 233. Control characters other than newline and tab become the replacement
// character, as XML 1.0 does not allow most of them.
std::string xml_text(const std::string& text)
{
    std::string out;
    for (char byte : text) {
        // Where char is signed, bytes from 0x80 up would be negative and be taken for control
        // characters.
        unsigned char c = static_cast<unsigned char>(byte);
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c >= 0x80)
            out += "&#" + std::to_string(c) + ";";
        else if (c < 0x20 && c != '\n' && c != '\t')
            out += "&#xFFFD;";
        else
            out += static_cast<char>(c);
    }
    return out;
}

// Node names are placed last here, so in a full drawing the routes' labels take their places
// first. The thin drawing has no route texts, and drawn.texts stays empty.
std::string draw_map_svg(const std::vector<MapRoute>& routes, const MapOptions& options)
{
    Frame frame = make_frame(options.flip_north);
    Labeler labels;
    std::string marks = draw_node_marks(frame, labels);
    RouteGroups drawn;
    if (options.in_full)
        drawn = route_groups(frame, routes, labels, false);
    else
        drawn.shapes = draw_all_thinly(frame, routes);
    std::string names = draw_node_names(frame, labels);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg_open(frame) + svg_title(frame, options.title) +
           drawn.shapes + marks + drawn.texts + names + draw_legend(frame) + "</svg>\n";
}

// Unlike in the plain picture, names are placed before the routes, because they stay visible
// whichever route is picked and each route's labels must avoid them. All routes lie thinly
// underneath, and the picked one is shown in full on top.
std::string draw_map_html(const std::vector<MapRoute>& routes, const MapOptions& options)
{
    Frame frame = make_frame(options.flip_north);
    Labeler labels;
    std::string marks = draw_node_marks(frame, labels);
    std::string names = draw_node_names(frame, labels);
    RouteGroups drawn = route_groups(frame, routes, labels, true);
    std::string svg = svg_open(frame) + svg_title(frame, options.title) + draw_all_thinly(frame, routes) +
                      drawn.shapes + marks + drawn.texts + names + draw_legend(frame) + "</svg>\n";
    std::string list;
    std::string plans;
    // The option's value is the route's position, which the script uses to find the plan, while
    // its text is the pair used to find the groups. Plans must therefore stay one per route and in
    // the same order.
    for (std::size_t k = 0; k < routes.size(); ++k) {
        list += "<option value=\"" + std::to_string(k) + "\"" + (k == 0 ? " selected" : "") + ">" +
                xml_text(routes[k].pair) + "</option>\n";
        plans += "<pre class=\"plan\" data-pair=\"" + xml_text(routes[k].pair) + "\" hidden>" +
                 xml_text(routes[k].plan_text) + "</pre>\n";
    }
    // Every plan and route group starts hidden. The script calls show once on loading, because a
    // preselected option raises no change event.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           xml_text(options.title) +
           "</title>\n<style>\n"
           "body { margin: 0; font-family: " + font + "; color: #1b1b1b; background: #ffffff; }\n"
           ".page { display: flex; gap: 16px; align-items: flex-start; padding: 12px; }\n"
           ".side { min-width: 260px; }\n"
           "select { width: 100%; font-family: inherit; font-size: 13px; }\n"
           "pre { font-size: 13px; background: #f4f4f4; padding: 8px; }\n"
           "</style>\n</head>\n<body>\n<div class=\"page\">\n<div class=\"map\">\n" +
           svg + "</div>\n<div class=\"side\">\n<label for=\"pair\">Route</label>\n<select id=\"pair\" size=\"16\">\n" +
           list + "</select>\n" + plans +
           "</div>\n</div>\n<script>\n"
           "const pick = document.getElementById('pair');\n"
           "function show() {\n"
           "  const k = Number(pick.value);\n"
           "  document.querySelectorAll('g.route').forEach(g => {\n"
           "    g.style.display = g.dataset.pair === pick.options[k].text ? '' : 'none';\n"
           "  });\n"
           "  document.querySelectorAll('pre.plan').forEach((p, i) => { p.hidden = i !== k; });\n"
           "}\n"
           "pick.addEventListener('change', show);\n"
           "show();\n"
           "</script>\n</body>\n</html>\n";
}
