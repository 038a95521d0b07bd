// The map's SVG holds every node, the route and its warning, safely written.
#include "companion/map_drawing.h"

#include <gtest/gtest.h>

#include "database/node_database.h"
#include "support/fixtures.h"

namespace {

// Draws one route on a four-node database and checks the SVG by counting text fragments, then
// checks the escaping of text by itself. The database has to be set before the nodes are looked
// up, since the route holds their indices.
int count(const std::string& text, const std::string& part)
{
    int found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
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
    // The route goes on from DIRECT's last node to V12's first, so ABQ to TCC is a stretch too,
    // 500 units long against ranges of 357 + 357.
    MapRoute route{"ABQ-ATL", {{"DIRECT", {abq}}, {"V12", {tcc, far}}}, ""};
    std::string svg = draw_map_svg({route}, {"a title", false, true});

    for (const char* node : {"data-node=\"ABQ\"", "data-node=\"TCC\"", "data-node=\"FAR\"", "data-node=\"A&lt;B\""})
        EXPECT_EQ(count(svg, node), 1) << node;
    EXPECT_EQ(count(svg, "class=\"fix\""), 1);
    EXPECT_EQ(count(svg, "data-pair=\"ABQ-ATL\""), 2) << "the route's shapes and its texts";
    EXPECT_EQ(count(svg, ">V12</text>"), 1);
    EXPECT_EQ(count(svg, "stroke=\"" + std::string(map_warning_colour) + "\" stroke-width=\"4.0\""), 1)
        << "the stretch out of range";
    // The match takes in the start of the next attribute, so it depends on the order in which they
    // are written.
    EXPECT_EQ(count(svg, "stroke=\"#1f3a93\" stroke-width=\"2.5\" stroke-linecap"), 1) << "the stretch in range";
    EXPECT_EQ(count(svg, "class=\"range\""), 3) << "ABQ, TCC and FAR, once each";
    EXPECT_NE(svg.find(">appx "), std::string::npos);
    EXPECT_EQ(svg.find("A<B"), std::string::npos);
}

TEST(MapDrawing, WritesTextSafelyForXml)
{
    EXPECT_EQ(xml_text("A<&>\"B"), "A&lt;&amp;&gt;&quot;B");
    EXPECT_EQ(xml_text("\xC9"), "&#201;");
    EXPECT_EQ(xml_text(std::string("\x01", 1)), "&#xFFFD;");
}

} // namespace
