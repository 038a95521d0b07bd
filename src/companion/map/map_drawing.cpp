#include "companion/map/map_drawing.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "database/node_database.h"
#include "database/primary_airports.h"
#include "plan/vor_range.h"

namespace {

// Okabe and Ito's colours that read on white and stay clear of the warning's
// orange; with a dash pattern each, for routes whose colours repeat.
constexpr const char* route_palette[] = {"#0072b2", "#009e73", "#cc79a7", "#56b4e9", "#000000"};
constexpr int palette_size = 5;
constexpr const char* route_dashes[] = {"", "12 4", "2 4", "12 4 2 4", "6 3", "18 4 2 4 2 4", "1 6"};
constexpr int dash_count = 7;

constexpr const char* thin_route_colour = "#7b8794";
constexpr const char* faded_colour = "#b8bfc6";
constexpr const char* faint_node_colour = "#a3a9b0";
constexpr const char* range_colour = "#4c9be8";
constexpr const char* warning_text_colour = "#a33a00";
constexpr const char* leader_colour = "#6b7178";
constexpr const char* font = "DejaVu Sans, Verdana, sans-serif";
constexpr const char* warning_dash = "9 5";
// Texts over lines keep a white edge, so that they read.
constexpr const char* halo_amount = " font-weight=\"bold\" class=\"amount\" stroke=\"#ffffff\" stroke-width=\"3\""
                                    " paint-order=\"stroke\" stroke-linejoin=\"round\"";
constexpr const char* halo_airway = " font-style=\"italic\" class=\"airway\" stroke=\"#ffffff\" stroke-width=\"3\""
                                    " paint-order=\"stroke\" stroke-linejoin=\"round\"";

// Building the text: parts appended in turn, numbers with one decimal.
struct Num {
    double value;
};
struct Int {
    long value;
};

void append(std::string& out, const char* text)
{
    out += text;
}

void append(std::string& out, const std::string& text)
{
    out += text;
}

void append(std::string& out, Num number)
{
    append_decimal(out, number.value);
}

void append(std::string& out, Int number)
{
    out += std::to_string(number.value);
}

template <typename... Parts>
void emit(std::string& out, const Parts&... parts)
{
    (append(out, parts), ...);
}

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

Bounds database_bounds()
{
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

// A route's nodes in flight order, -1 where a name is not in NODES.BIN.
std::vector<int> flight_order(const MapRoute& route)
{
    std::vector<int> nodes;
    for (const MapLeg& leg : route.legs)
        nodes.insert(nodes.end(), leg.nodes.begin(), leg.nodes.end());
    return nodes;
}

// The nodes a route is about: its own, and the airports of its pair where
// NODES.BIN has nodes of their names.
std::vector<int> nodes_about(const MapRoute& route)
{
    std::vector<int> nodes;
    for (int node : flight_order(route))
        if (node > 0)
            nodes.push_back(node);
    std::size_t dash = route.pair.find('-');
    if (dash != std::string::npos)
        for (const std::string& end : {route.pair.substr(0, dash), route.pair.substr(dash + 1)}) {
            int node = find_node(end.c_str());
            if (node > 0)
                nodes.push_back(node);
        }
    return nodes;
}

// The routes with a margin around them, at least a sixth of the database
// across, and at least 4:3 wide so that every map is as wide as the page.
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

double x_of(const Frame& frame, const NodeRecord& node)
{
    return frame.left + (node.coord_a - frame.shown.min_a) * frame.scale;
}

double y_of(const Frame& frame, const NodeRecord& node)
{
    double from_top = frame.flip_north ? node.coord_b - frame.shown.min_b : frame.shown.max_b - node.coord_b;
    return frame.top + from_top * frame.scale;
}

bool shown(const Frame& frame, const NodeRecord& node)
{
    return node.coord_a >= frame.shown.min_a && node.coord_a <= frame.shown.max_a &&
           node.coord_b >= frame.shown.min_b && node.coord_b <= frame.shown.max_b;
}

bool is_airport_node(const NodeRecord& node)
{
    return find_primary(node.name) >= 0;
}

// Labels go where they cover no other label and no mark, where that can be
// helped. What is taken is kept in a grid of cells, so that a label is tried
// against its neighbours only.
struct Box {
    double x0, y0, x1, y1;
};

bool overlap(const Box& a, const Box& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

constexpr double cell_size = 24;

// The cells a box touches: first and last column and row, clamped to the grid.
struct CellSpan {
    int c0, c1, r0, r1;
};

struct Labeler {
    int columns = 1;
    int rows = 1;
    std::vector<Box> boxes;
    std::vector<CellSpan> spans;          // each box's cells, kept to give it back
    std::vector<std::vector<int>> cells;  // indexes into boxes, in the order added
};

Labeler make_labeler(double width, double height)
{
    Labeler labels;
    labels.columns = static_cast<int>(width / cell_size) + 1;
    labels.rows = static_cast<int>(height / cell_size) + 1;
    labels.cells.resize(static_cast<std::size_t>(labels.columns * labels.rows));
    return labels;
}

// The cells a box touches: first and last column and row, clamped to the grid.
void cell_span(const Labeler& labels, const Box& box, int* c0, int* c1, int* r0, int* r1)
{
    *c0 = std::clamp(static_cast<int>(box.x0 / cell_size), 0, labels.columns - 1);
    *c1 = std::clamp(static_cast<int>(box.x1 / cell_size), 0, labels.columns - 1);
    *r0 = std::clamp(static_cast<int>(box.y0 / cell_size), 0, labels.rows - 1);
    *r1 = std::clamp(static_cast<int>(box.y1 / cell_size), 0, labels.rows - 1);
}

std::size_t cell_index(const Labeler& labels, int row, int column)
{
    return static_cast<std::size_t>(row * labels.columns + column);
}

void take(Labeler& labels, const Box& box)
{
    int index = static_cast<int>(labels.boxes.size());
    labels.boxes.push_back(box);
    int c0, c1, r0, r1;
    cell_span(labels, box, &c0, &c1, &r0, &r1);
    labels.spans.push_back({c0, c1, r0, r1});
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            labels.cells[cell_index(labels, r, c)].push_back(index);
}

// Gives back what was taken since `mark` (the boxes' count then).
void give_back(Labeler& labels, std::size_t mark)
{
    while (labels.boxes.size() > mark) {
        CellSpan span = labels.spans.back();
        for (int r = span.r0; r <= span.r1; ++r)
            for (int c = span.c0; c <= span.c1; ++c)
                labels.cells[cell_index(labels, r, c)].pop_back();
        labels.spans.pop_back();
        labels.boxes.pop_back();
    }
}

// How many taken boxes `box` covers (one covering several cells may count
// more than once), counted up to `enough`.
int hits(const Labeler& labels, const Box& box, int enough)
{
    int c0, c1, r0, r1;
    cell_span(labels, box, &c0, &c1, &r0, &r1);
    int count = 0;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            for (int index : labels.cells[cell_index(labels, r, c)]) {
                count += overlap(box, labels.boxes[static_cast<std::size_t>(index)]) ? 1 : 0;
                if (count >= enough)
                    return count;
            }
    return count;
}

// A stretch between marks, taken as a row of small boxes along it.
void take_stretch(Labeler& labels, double x1, double y1, double x2, double y2)
{
    double length = std::hypot(x2 - x1, y2 - y1);
    int steps = static_cast<int>(length / 10) + 1;
    for (int k = 0; k <= steps; ++k) {
        double x = x1 + (x2 - x1) * k / steps;
        double y = y1 + (y2 - y1) * k / steps;
        take(labels, {x - 3, y - 3, x + 3, y + 3});
    }
}

struct Placement {
    bool placed;
    double x;
    double y;
    const char* anchor;
    bool leader;  // placed farther out, with a line to its point
    double leader_x;
    double leader_y;
};

// Places a text of `width` by `height` near (x, y): at `gap` from it in one of
// eight directions, or a little farther out on a leader line. Where no place is
// free, a label that must be shown goes to the near place it covers least;
// one that need not is left out.
Placement place(Labeler& labels, double x, double y, double width, double height, double gap, bool must,
                int rings = 4)
{
    static const double directions[8][2] = {{1, 0},    {-1, 0},    {0, -1},     {0, 1},
                                            {0.8, -0.7}, {0.8, 0.7}, {-0.8, -0.7}, {-0.8, 0.7}};
    const double farther[] = {0, 7, 15, 24};
    Placement best{};
    int best_hits = -1;
    Box best_box{};
    for (int ring = 0; ring < rings; ++ring)
        for (const auto& direction : directions) {
            double reach = gap + farther[ring];
            double ax = x + direction[0] * reach;
            double ay = y + direction[1] * reach;
            double x0 = direction[0] > 0 ? ax : direction[0] < 0 ? ax - width : ax - width / 2;
            double baseline = direction[1] < 0 ? ay - 0.2 * height : direction[1] > 0 ? ay + 0.8 * height
                                                                                      : ay + 0.32 * height;
            Box box{x0 - 1, baseline - 0.8 * height - 1, x0 + width + 1, baseline + 0.25 * height + 1};
            // Past the near places only a free one will do.
            int covered = hits(labels, box, ring > 0 ? 1 : best_hits < 0 ? 1 << 30 : best_hits);
            if (covered == 0 || (ring == 0 && (best_hits < 0 || covered < best_hits))) {
                best.placed = true;
                best.x = direction[0] > 0 ? x0 : direction[0] < 0 ? x0 + width : x0 + width / 2;
                best.y = baseline;
                best.anchor = direction[0] > 0 ? "start" : direction[0] < 0 ? "end" : "middle";
                best.leader = ring > 0;
                best.leader_x = std::clamp(x, box.x0, box.x1);
                best.leader_y = std::clamp(y, box.y0, box.y1);
                best_hits = covered;
                best_box = box;
            }
            if (covered == 0) {
                take(labels, box);
                return best;
            }
        }
    if (!must)
        return Placement{};
    take(labels, best_box);
    return best;
}

double text_width(const std::string& text, double size, bool bold)
{
    return (bold ? 0.68 : 0.62) * size * static_cast<double>(text.size()) + 2;
}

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

// Map places of every node, worked out once.
struct Places {
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<char> in_frame;
    double x(int k) const { return xs[static_cast<std::size_t>(k)]; }
    double y(int k) const { return ys[static_cast<std::size_t>(k)]; }
    bool shown(int k) const { return in_frame[static_cast<std::size_t>(k)] != 0; }
};

Places places_of(const Frame& frame)
{
    Places places;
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
    return "appx " + std::to_string(amount) + " nm out of radio range between " + xml_text(node_at(a).name) +
           " and " + xml_text(node_at(b).name);
}

struct RouteStyle {
    const char* colour;
    const char* dash;
};

RouteStyle route_style(int k)
{
    return {route_palette[k % palette_size], route_dashes[k % dash_count]};
}

// One route drawn in full: its stretches, and its warnings over them; the airway
// names and amounts go to *texts, to be drawn over the marks. Range rings of
// nodes not yet in *ringed go to *rings.
void draw_route(const Places& at, const Frame& frame, const MapRoute& route, RouteStyle style, Labeler& labels,
                std::set<int>* ringed, std::string* rings, std::string* shapes, std::string* texts)
{
    std::vector<int> nodes = flight_order(route);
    for (int node : nodes)
        if (node > 0 && node_at(node).range_nm > 0 && ringed->insert(node).second)
            emit(*rings, "<circle class=\"range\" cx=\"", Num{at.x(node)}, "\" cy=\"", Num{at.y(node)}, "\" r=\"",
                 Num{node_at(node).range_nm / nm_per_map_unit * frame.scale}, "\" fill=\"none\" stroke=\"",
                 range_colour, "\" stroke-opacity=\"0.45\" stroke-width=\"1\"/>\n");
    std::string warnings;
    const LineStyle own{style.colour, 3.5, style.dash, ""};
    const LineStyle warned{map_warning_colour, 4, warning_dash, ""};
    const LineStyle banded{style.colour, 9, "", " stroke-opacity=\"0.65\""};
    for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
        int a = nodes[k];
        int b = nodes[k + 1];
        if (a < 0 || b < 0)
            continue;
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

// Every route thinly, each stretch once; those out of range stand out (or,
// faded, only differ by their dash). Each warning carries its amount as a
// tooltip, and as a label where one fits.
void draw_all_thinly(const Places& at, const std::vector<MapRoute>& routes, bool faded, Labeler& labels,
                     std::string* shapes, std::string* texts)
{
    std::set<std::pair<int, int>> drawn;
    std::string warnings;
    const LineStyle thin{faded ? faded_colour : thin_route_colour, 1, "", " stroke-opacity=\"0.8\""};
    const LineStyle warned = faded ? LineStyle{faded_colour, 2, warning_dash, ""}
                                   : LineStyle{map_warning_colour, 3, warning_dash, ""};
    for (const MapRoute& route : routes) {
        std::vector<int> nodes = flight_order(route);
        for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
            int a = nodes[k];
            int b = nodes[k + 1];
            if (a < 0 || b < 0 || !drawn.insert(std::minmax(a, b)).second)
                continue;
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

// Which nodes the picture is about: those of the routes drawn in full, or all.
struct InView {
    std::vector<char> flags;  // by node index
    bool operator()(int k) const { return flags[static_cast<std::size_t>(k)] != 0; }
};

InView nodes_in_view(const std::vector<MapRoute>& routes, bool every_node)
{
    InView in_view{std::vector<char>(static_cast<std::size_t>(node_database.count) + 1, every_node ? 1 : 0)};
    for (const MapRoute& route : routes)
        for (int node : nodes_about(route))
            in_view.flags[static_cast<std::size_t>(node)] = 1;
    return in_view;
}

// Airport rings under the other marks, so that a node beside an airport still shows.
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

// Names of the nodes in view (airports first, so that they get the best
// places), then of the others, faintly and only where there is room.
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

// What the legend shows, as the picture draws it.
enum class LegendKind { all_routes, routes_in_full, page };

constexpr int legend_route_columns = 4;
constexpr int legend_route_entries = 12;

int legend_route_rows(LegendKind kind, std::size_t routes)
{
    if (kind != LegendKind::routes_in_full)
        return 0;
    std::size_t entries = std::min<std::size_t>(routes, legend_route_entries);
    return static_cast<int>((entries + legend_route_columns - 1) / legend_route_columns);
}

double legend_height(LegendKind kind, std::size_t routes)
{
    return 96 + 24 * legend_route_rows(kind, routes);
}

// One key: a sample (drawn by the caller at *x) and its words; moves *x on.
void key_text(std::string& out, double* x, double sample_width, double row, const std::string& words)
{
    emit(out, "<text x=\"", Num{*x + sample_width + 8}, "\" y=\"", Num{row + 4}, "\">", words, "</text>\n");
    *x += sample_width + 8 + text_width(words, 11, false) + 26;
}

void key_line(std::string& out, double* x, double row, const char* colour, const char* width, const char* dash,
              const std::string& words)
{
    emit(out, "<line x1=\"", Num{*x}, "\" y1=\"", Num{row}, "\" x2=\"", Num{*x + 34}, "\" y2=\"", Num{row},
         "\" stroke=\"", colour, "\" stroke-width=\"", width, "\"");
    if (*dash)
        emit(out, " stroke-dasharray=\"", dash, "\"");
    out += "/>\n";
    key_text(out, x, 34, row, words);
}

// The scale bar (by the same distance rule as the range check) and a key to
// exactly what this picture draws.
std::string draw_legend(const Frame& frame, LegendKind kind, const std::vector<MapRoute>& routes)
{
    double x = frame.left;
    double y = frame.map_bottom + 45;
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
            double line_row = row + 24 * static_cast<double>(1 + k / legend_route_columns);
            RouteStyle style = route_style(static_cast<int>(k));
            std::string words = routes[k].pair;
            if (k + 1 == entries && entries < routes.size())
                words += " (and " + std::to_string(routes.size() - entries) + " more, in the same styles again)";
            // The route's line on the band its warned stretches have.
            emit(svg, "<line x1=\"", Num{at}, "\" y1=\"", Num{line_row}, "\" x2=\"", Num{at + 34}, "\" y2=\"",
                 Num{line_row}, "\" stroke=\"", style.colour, "\" stroke-width=\"9\" stroke-opacity=\"0.3\"/>\n");
            key_line(svg, &at, line_row, style.colour, "3.5", style.dash, xml_text(words));
        }
    }
    return svg + "</g>\n";
}

// Which way is north, in the top right corner.
std::string draw_north_arrow(const Frame& frame)
{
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

std::string svg_open(const Frame& frame)
{
    std::string svg;
    emit(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", Num{frame.width}, "\" height=\"",
         Num{frame.height}, "\" viewBox=\"0 0 ", Num{frame.width}, " ", Num{frame.height}, "\" font-family=\"", font,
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

std::string north_note(const Frame& frame)
{
    return frame.flip_north ? " (north is down)" : "";
}

std::string svg_title(const Frame& frame, const MapOptions& options)
{
    std::string svg;
    emit(svg, "<text id=\"map-heading\" data-place=\"", xml_text(options.place), "\" data-note=\"", north_note(frame),
         "\" x=\"", Num{frame.left}, "\" y=\"40\" font-size=\"18\" font-weight=\"bold\" fill=\"", map_station_colour,
         "\">", xml_text(options.title + north_note(frame)), "</text>\n");
    return svg;
}

// The drawing of each route, in a group of its own: shapes under the node
// marks, texts over them. Hidden ones (on the page, until chosen) each
// place their texts among the shared labels only, not among each other's.
struct RouteGroups {
    std::string shapes;
    std::string texts;
};

RouteGroups route_groups(const Places& at, const Frame& frame, const std::vector<MapRoute>& routes, Labeler& labels,
                         bool hidden)
{
    RouteGroups groups;
    std::set<int> ringed;
    for (std::size_t k = 0; k < routes.size(); ++k) {
        const MapRoute& route = routes[k];
        std::size_t mark = labels.boxes.size();
        if (hidden)
            ringed.clear();
        std::string rings;
        std::string shapes;
        std::string texts;
        draw_route(at, frame, route, route_style(hidden ? 0 : static_cast<int>(k)), labels, &ringed, &rings, &shapes,
                   &texts);
        if (hidden)
            give_back(labels, mark);
        std::string open = "<g class=\"route\" data-pair=\"" + xml_text(route.pair) + "\"" +
                           (hidden ? " style=\"display:none\"" : "") + ">\n";
        emit(groups.shapes, open, rings, shapes, "</g>\n");
        emit(groups.texts, open, texts, "</g>\n");
    }
    return groups;
}

} // namespace

const char* map_route_colour(int k)
{
    return route_style(k).colour;
}

void append_decimal(std::string& out, double value)
{
    double tenths = std::round(std::fabs(value) * 10);
    if (!(tenths < 1e17)) {
        out += value != value ? "nan" : value < 0 ? "-inf" : "inf";
        return;
    }
    auto whole = static_cast<unsigned long long>(tenths);
    char digits[24];
    std::size_t at = sizeof digits;
    digits[--at] = static_cast<char>('0' + whole % 10);
    digits[--at] = '.';
    whole /= 10;
    do {
        digits[--at] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (value < 0 && tenths > 0)
        digits[--at] = '-';
    out.append(digits + at, sizeof digits - at);
}

std::string xml_text(const std::string& text)
{
    std::string out;
    for (char byte : text) {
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

std::string draw_map_svg(const std::vector<MapRoute>& routes, const MapOptions& options)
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
        shapes = drawn.shapes;
        texts = drawn.texts;
    } else {
        names = draw_node_names(at, in_view, labels, false);
        draw_all_thinly(at, routes, false, labels, &shapes, &texts);
    }
    std::string svg;
    svg.reserve(shapes.size() + marks.size() + texts.size() + names.size() + 8192);
    emit(svg, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", svg_open(frame), svg_title(frame, options),
         "<g clip-path=\"url(#map-area)\">\n", shapes, "</g>\n", marks, texts, names, draw_legend(frame, kind, routes),
         draw_north_arrow(frame), "</svg>\n");
    return svg;
}

namespace {

constexpr const char* page_style =
    "body { margin: 0; font-family: DejaVu Sans, Verdana, sans-serif; color: #1b1b1b; background: #ffffff; }\n"
    // The map takes what the list leaves, and never more than the window's height.
    ".page { display: flex; gap: 16px; align-items: flex-start; padding: 12px; box-sizing: border-box; }\n"
    ".map { flex: 1 1 0; min-width: 0; }\n"
    ".map svg { display: block; width: 100%; height: auto; max-height: calc(100vh - 24px); }\n"
    ".side { flex: 0 0 280px; display: flex; flex-direction: column; gap: 8px; max-height: calc(100vh - 24px); }\n"
    ".pick { display: flex; flex-direction: column; gap: 4px; }\n"
    ".plans { min-height: 0; flex: 1 1 auto; display: flex; }\n"
    "select { width: 100%; font-family: inherit; font-size: 13px; height: 16.5em; }\n"
    "pre { font-size: 12px; background: #f4f4f4; padding: 8px; margin: 0; overflow: auto; flex: 1 1 auto;"
    " min-height: 4em; box-sizing: border-box; width: 100%; }\n"
    // A narrow window: the list and the plan side by side under the map.
    "@media (max-width: 1000px) {\n"
    "  .page { flex-direction: column; align-items: stretch; }\n"
    "  .map svg { max-height: 58vh; }\n"
    "  .side { flex: none; flex-direction: row; max-height: 34vh; height: 34vh; }\n"
    "  .pick { flex: 0 0 38%; min-width: 0; }\n"
    "  select { height: auto; flex: 1 1 auto; min-height: 0; }\n"
    "  .plans { flex: 1 1 0; min-width: 0; }\n"
    "}\n";

// Shows the chosen route over the others, its plan text, and its name in the heading.
constexpr const char* page_script =
    "</div>\n</div>\n</div>\n<script>\n"
    "const pick = document.getElementById('pair');\n"
    "const heading = document.getElementById('map-heading');\n"
    "function show() {\n"
    "  if (pick.options.length === 0) return;\n"
    "  const k = Number(pick.value);\n"
    "  const pair = pick.options[k].text;\n"
    "  document.querySelectorAll('g.route').forEach(g => {\n"
    "    g.style.display = g.dataset.pair === pair ? '' : 'none';\n"
    "  });\n"
    "  document.querySelectorAll('pre.plan').forEach((p, i) => { p.hidden = i !== k; });\n"
    "  heading.textContent = heading.dataset.place + ': ' + pair + ' (' + (k + 1) + ' of ' +\n"
    "      pick.options.length + ')' + heading.dataset.note;\n"
    "}\n"
    "pick.addEventListener('change', show);\n"
    "show();\n"
    "</script>\n</body>\n</html>\n";

} // namespace

std::string draw_map_html(const std::vector<MapRoute>& routes, const MapOptions& options)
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
    for (std::size_t k = 0; k < routes.size(); ++k) {
        emit(list, "<option value=\"", Int{static_cast<long>(k)}, "\"", k == 0 ? " selected" : "", ">",
             xml_text(routes[k].pair), "</option>\n");
        emit(plans, "<pre class=\"plan\" data-pair=\"", xml_text(routes[k].pair), "\" hidden>",
             xml_text(routes[k].plan_text), "</pre>\n");
    }
    // One string written in order: the page is large, and copies of it cost.
    std::string page;
    page.reserve(faded.size() + drawn.shapes.size() + drawn.texts.size() + marks.size() + names.size() +
                 list.size() + plans.size() + 8192);
    emit(page, "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>",
         xml_text(options.title), "</title>\n<style>\n", page_style, "</style>\n</head>\n<body>\n<div class=\"page\">\n"
         "<div class=\"map\">\n");
    emit(page, svg_open(frame), svg_title(frame, options), "<g clip-path=\"url(#map-area)\">\n", faded, drawn.shapes,
         "</g>\n", marks, drawn.texts, names, draw_legend(frame, LegendKind::page, routes), draw_north_arrow(frame),
         "</svg>\n");
    emit(page, "</div>\n<div class=\"side\">\n<div class=\"pick\">\n<label for=\"pair\">Route</label>\n"
               "<select id=\"pair\" size=\"16\">\n", list, "</select>\n</div>\n<div class=\"plans\">\n", plans,
         page_script);
    return page;
}
