#pragma once
// The map's colours, dashes and fonts. Colours are told apart by line style
// too, so that the picture reads for the colour-blind and in grayscale.

#include "companion/map/map_drawing.h"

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
constexpr const char* map_font = "DejaVu Sans, Verdana, sans-serif";
constexpr const char* warning_dash = "9 5";
// Texts over lines keep a white edge, so that they read.
constexpr const char* halo_amount = " font-weight=\"bold\" class=\"amount\" stroke=\"#ffffff\" stroke-width=\"3\""
                                    " paint-order=\"stroke\" stroke-linejoin=\"round\"";
constexpr const char* halo_airway = " font-style=\"italic\" class=\"airway\" stroke=\"#ffffff\" stroke-width=\"3\""
                                    " paint-order=\"stroke\" stroke-linejoin=\"round\"";

struct RouteStyle {
    const char* colour;
    const char* dash;  // "" for a solid line
};

// The style of the k-th route of a map drawn in full.
inline RouteStyle route_style(int k)
{
    return {route_palette[k % palette_size], route_dashes[k % dash_count]};
}
