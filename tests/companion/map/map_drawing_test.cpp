// The map's SVG holds every node, the route and its warning, safely written;
// a map of routes zooms to them and tells them apart; the legend names what is drawn.
#include "companion/map/map_drawing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "database/node_database.h"
#include "support/fixtures.h"

namespace {

// Draws maps from small node databases and checks the SVG as plain text, by counting fragments and
// reading single attributes rather than parsing the XML. Each drawing test sets the global node
// database first and then looks up its nodes, because a route holds node indices that mean
// something only for the database loaded. The checks therefore depend on the exact spelling and
// order of attributes in the output. Number and text writing are tested apart, without a map.
int count(const std::string& text, const std::string& part)
{
    int found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// The value of attribute `name` in the first tag that starts `tag`.
std::string attribute(const std::string& svg, const std::string& tag, const std::string& name)
{
    // The tag is matched as a prefix, classes included: with its closing quote, class="stretch"
    // does not match class="stretch warned".
    std::size_t at = svg.find(tag);
    if (at == std::string::npos)
        return "";
    std::size_t end = svg.find('>', at);
    // The space before the name keeps width from being found inside stroke-width.
    std::size_t value = svg.find(" " + name + "=\"", at);
    // A match past the tag's end belongs to a later tag, so the attribute counts as missing and
    // the result is empty.
    if (value == std::string::npos || value > end)
        return "";
    // The 3 covers the space, the equals sign and the opening quote: for width, 5 + 3 = 8
    // characters are skipped.
    value += name.size() + 3;
    return svg.substr(value, svg.find('"', value) - value);
}

TEST(MapDrawing, ShowsEveryNodeTheRouteAndItsWarning)
{
    // ABQ to TCC is in range; TCC to FAR is far out of range.
    set_node_database(nodes_bin({
        {"A<B", 50, 50, 0},
        {"ABQ", 0, 0, 357},
        {"FAR", 20000, 0, 143},
        {"TCC", 300, 400, 357},
    }));
    int abq = find_node("ABQ");
    int tcc = find_node("TCC");
    int far = find_node("FAR");
    // The stretch in range runs from the last node of DIRECT to the first of V12, so stretches
    // have to join across legs. ABQ and TCC are 500 units apart (300 and 400 at right angles),
    // less than their two ranges together, 357 + 357 = 714.
    MapRoute route{"ABQ-ATL", {{"DIRECT", {abq}}, {"V12", {tcc, far}}}, ""};
    std::string svg = draw_map_svg({route}, {"a title", false, true, "a place"});

    for (const char* node : {"data-node=\"ABQ\"", "data-node=\"TCC\"", "data-node=\"FAR\"", "data-node=\"A&lt;B\""})
        EXPECT_EQ(count(svg, node), 1) << node;
    EXPECT_EQ(count(svg, "class=\"fix\""), 1);
    EXPECT_EQ(count(svg, "data-pair=\"ABQ-ATL\""), 2) << "the route's shapes and its texts";
    EXPECT_EQ(count(svg, ">V12</text>"), 1);
    EXPECT_EQ(count(svg, "stroke=\"" + std::string(map_warning_colour) + "\" stroke-width=\"4.0\""), 1)
        << "the stretch out of range";
    EXPECT_EQ(count(svg, "class=\"stretch\""), 1) << "the stretch in range";
    EXPECT_EQ(count(svg, "class=\"stretch warned\""), 1) << "the band of the route's colour under the warning";
    // The legend repeats the route's colour, so it is cut off before strokes are counted.
    std::string map = svg.substr(0, svg.find("<g class=\"legend\""));
    EXPECT_EQ(count(map, "stroke=\"" + std::string(map_route_colour(0)) + "\" stroke-width=\"3.5\""), 1)
        << "the stretch in range, in the route's colour";
    // TCC ends one stretch and starts the next, yet gets one ring; A<B has range 0 and is counted
    // as a fix above.
    EXPECT_EQ(count(svg, "class=\"range\""), 3) << "ABQ, TCC and FAR, once each";
    EXPECT_NE(svg.find(">appx "), std::string::npos);
    EXPECT_NE(svg.find("<title>appx "), std::string::npos) << "the amount as a tooltip too";
    EXPECT_EQ(svg.find("A<B"), std::string::npos);
}

// Three nodes close together and two far away (in name order, as in NODES.BIN): a map of the route between
// the close ones shows them large, and leaves out what is far.
struct MapOfRoutes : testing::Test {
    // Runs before each test of the fixture, so the indices found in a test belong to these five
    // nodes.
    void SetUp() override
    {
        set_node_database(nodes_bin({
            {"ABQ", 10000, 10000, 357},
            {"EAST", 20000, 16000, 357},
            {"NEAR", 10100, 10050, 357},
            {"OFF", 10060, 9980, 357},
            {"WEST", 0, 0, 357},
        }));
    }
    MapRoute route(const char* pair, std::vector<int> nodes) { return {pair, {{"V1", nodes}}, "text"}; }
};

TEST_F(MapOfRoutes, APairMapZoomsToItsRoutesAndDrawsTheRestFaintly)
{
    MapRoute near = route("ABQ-ATL", {find_node("ABQ"), find_node("NEAR")});
    // Apart from the title, the two drawings differ just in the third option: true frames the
    // given routes, false the whole database.
    std::string pair = draw_map_svg({near}, {"pairs", false, true, "p"});
    std::string whole = draw_map_svg({near}, {"all", false, false, "p"});
    EXPECT_GT(std::stod(attribute(pair, "<svg", "data-scale")), 5 * std::stod(attribute(whole, "<svg", "data-scale")));
    EXPECT_EQ(count(pair, "data-node=\"WEST\""), 0) << "out of the frame";
    EXPECT_EQ(count(whole, "data-node=\"WEST\""), 1);
    EXPECT_EQ(count(pair, "data-node=\"OFF\""), 1) << "in the frame, off the route";
    EXPECT_EQ(count(pair, "class=\"name faint\""), 1) << "OFF's name, faintly";
    EXPECT_EQ(count(pair, "node off these routes"), 1);
    // The zoom shows in data-scale, not in the size of the picture.
    EXPECT_EQ(std::stod(attribute(pair, "<svg", "width")), 1320) << "as wide as ever";
}

TEST_F(MapOfRoutes, EachRouteHasItsOwnColourAndDashNamedInTheLegend)
{
    MapRoute first = route("ABQ-ATL", {find_node("ABQ"), find_node("NEAR")});
    MapRoute second = route("ABQ-BOS", {find_node("ABQ"), find_node("OFF")});
    std::string svg = draw_map_svg({first, second}, {"pairs", false, true, "p"});
    // Each piece runs on to the end of the SVG, but attribute reads the first matching tag, which
    // is the route's own as long as it has a stretch in range.
    std::string one = svg.substr(svg.find("<g class=\"route\" data-pair=\"ABQ-ATL\""));
    std::string two = svg.substr(svg.find("<g class=\"route\" data-pair=\"ABQ-BOS\""));
    EXPECT_NE(attribute(one, "<line class=\"stretch\"", "stroke"), attribute(two, "<line class=\"stretch\"", "stroke"));
    EXPECT_EQ(attribute(one, "<line class=\"stretch\"", "stroke-dasharray"), "") << "the first solid";
    EXPECT_NE(attribute(two, "<line class=\"stretch\"", "stroke-dasharray"), "") << "the second dashed";
    std::string legend = svg.substr(svg.find("<g class=\"legend\""));
    for (const MapRoute* drawn : {&first, &second}) {
        // Colours go by a route's position in the list drawn, so the index follows the order given
        // to draw_map_svg.
        int k = drawn == &first ? 0 : 1;
        EXPECT_NE(legend.find(std::string("stroke=\"") + map_route_colour(k) + "\""), std::string::npos) << k;
        EXPECT_NE(legend.find(">" + drawn->pair + "</text>"), std::string::npos) << drawn->pair;
    }
}

TEST_F(MapOfRoutes, TheLegendOfEveryRouteNamesWhatItDraws)
{
    // WEST to EAST is far out of range, ABQ to NEAR in range.
    MapRoute route_out = route("ABQ-ATL", {find_node("WEST"), find_node("EAST")});
    // ABQ and NEAR are about 112 units apart (100 and 50 at right angles), far below 714, while
    // WEST and EAST are over 25000 apart.
    MapRoute route_in = route("ABQ-BOS", {find_node("ABQ"), find_node("NEAR")});
    std::string svg = draw_map_svg({route_out, route_in}, {"all", false, false, "p"});
    std::string legend = svg.substr(svg.find("<g class=\"legend\""));
    EXPECT_EQ(count(svg, "class=\"range\""), 0);
    EXPECT_EQ(count(legend, "reception range"), 0) << "no rings drawn, none in the legend";
    EXPECT_EQ(count(svg, "<line class=\"thin\""), 1);
    EXPECT_EQ(count(legend, "stored route, within radio range"), 1);
    EXPECT_EQ(count(svg, "<line class=\"warning\""), 1);
    // One line with a tooltip in the whole SVG means that the stretch in range carries none.
    EXPECT_EQ(count(svg, "</title></line>"), 1) << "the warning's tooltip";
    EXPECT_EQ(count(svg, "class=\"amount\""), 1) << "there is room for its amount";
}

TEST_F(MapOfRoutes, AFlippedMapSaysSoAndPointsNorthDown)
{
    MapRoute near = route("ABQ-ATL", {find_node("ABQ"), find_node("NEAR")});
    for (bool flip : {false, true}) {
        std::string svg = draw_map_svg({near}, {"a map", flip, true, "p"});
        EXPECT_EQ(count(svg, ">a map (north is down)</text>"), flip ? 1 : 0);
        EXPECT_EQ(count(svg, ">a map</text>"), flip ? 0 : 1);
        std::string arrow = svg.substr(svg.find("<g class=\"north\""));
        // The arrow's tip lies below the middle of its shaft, or above it.
        std::smatch tip;
        std::string path = attribute(arrow, "<path", "d");
        // The path starts with a move and a line to a second point; the group captures that
        // point's y, the arrow's tip.
        ASSERT_TRUE(std::regex_search(path, tip, std::regex("^M [-0-9.]+ [-0-9.]+ L [-0-9.]+ ([-0-9.]+)")));
        double middle = (std::stod(attribute(arrow, "<line", "y1")) + std::stod(attribute(arrow, "<line", "y2"))) / 2;
        // In SVG y grows downwards, so a tip with a y above the middle value points down, as the
        // flipped map needs.
        EXPECT_EQ(std::stod(tip[1]) > middle, flip) << path;
    }
}

TEST(MapDrawing, ANodeBesideAnAirportKeepsItsMarkAndName)
{
    set_node_database(nodes_bin({
        {"SFO", 1000, 1000, 357},
        {"LZZ", 1004, 1002, 357},
        {"ZDV", 1500, 1500, 357},
    }));
    MapRoute route{"SFO-LAX", {{"J42", {find_node("LZZ"), find_node("ZDV")}}}, ""};
    std::string svg = draw_map_svg({route}, {"t", false, true, "p"});
    EXPECT_EQ(attribute(svg, "<circle class=\"airport\"", "fill"), "none") << "the ring hides nothing";
    // SVG paints in document order, so what comes later lies on top.
    EXPECT_LT(svg.find("<circle class=\"airport\""), svg.find("data-node=\"LZZ\"")) << "the ring under the marks";
    // LZZ's name starts, or ends, outside SFO's ring.
    double ring_x = std::stod(attribute(svg, "<circle class=\"airport\"", "cx"));
    double ring_y = std::stod(attribute(svg, "<circle class=\"airport\"", "cy"));
    std::smatch found;
    ASSERT_TRUE(std::regex_search(svg, found, std::regex("<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" [^>]*>LZZ<")));
    double x = std::stod(found[1]), y = std::stod(found[2]);
    // A text's y is its baseline, so 4 is taken off to compare nearer the middle of the letters;
    // the distance is the sum of the two offsets.
    EXPECT_GT(std::abs(x - ring_x) + std::abs(y - 4 - ring_y), 9) << x << " " << y;
}

TEST(MapDrawing, WritesNumbersAsPrintfDoes)
{
    // The values include carries into the whole part: 1319.96 gives 1320.0, and the one just above
    // 99.95 gives 100.0.
    for (double value : {0.0, 4.0, 2.5, 1319.96, 0.04, -0.04, -12.34, 123456.78, 99.95 + 1e-9, 7.0 / 3})
    {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.1f", value);
        std::string written;
        append_decimal(written, value);
        EXPECT_EQ(written, value == -0.04 ? "0.0" : expected) << value;  // no "-0.0" in a picture
    }
}

TEST(MapDrawing, WritesTextSafelyForXml)
{
    EXPECT_EQ(xml_text("A<&>\"B"), "A&lt;&amp;&gt;&quot;B");
    // The byte C9 is 201 in decimal and is written as the character of that number.
    EXPECT_EQ(xml_text("\xC9"), "&#201;");
    // XML 1.0 forbids this control character even as a reference, so the replacement character
    // stands in for it.
    EXPECT_EQ(xml_text(std::string("\x01", 1)), "&#xFFFD;");
}

} // namespace
