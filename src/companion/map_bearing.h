#pragma once
// Directions on the map of NODES.BIN: coord_a grows to the east and coord_b
// to the north (or to the south, with flip_north), positions taken as the
// unsigned 16-bit values stored.

#include "database/node_database.h"

// The bearing from `from` to `to` in whole degrees, 0 to 359, 0 to the north
// and 90 to the east: rounded to the nearest degree, halves up, 360 written as 0.
int map_bearing(const NodeRecord& from, const NodeRecord& to, bool flip_north);

// The same bearing as a radial kesp stores unchanged: rounded to the nearest
// even degree, halves up, 360 written as 0. kesp keeps half a radial, so an
// odd one would be filed one lower.
int map_even_radial(const NodeRecord& from, const NodeRecord& to, bool flip_north);
