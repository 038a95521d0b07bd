#pragma once
// Labels go where they cover no other label and no mark, where that can be
// helped. What is taken is kept in a grid of cells, so that a label is tried
// against its neighbours only.

#include <cstddef>
#include <string>
#include <vector>

struct Box {
    double x0, y0, x1, y1;
};

// The cells a box touches: first and last column and row, clamped to the grid.
struct CellSpan {
    int c0, c1, r0, r1;
};

// A stretch taken briefly: its boxes are made again where a label is tried
// near it, only those its bounds and its line say can meet the label.
struct BriefStretch {
    double x1, y1, x2, y2;
    int steps;
    std::size_t spans_before;  // how many boxes the cells held when it was taken, to give back in order
    Box bounds;                // of all its boxes
    double steps_a_unit_x;     // steps a unit along each axis, 0 where it does not move along one
    double steps_a_unit_y;
};

// Each cell keeps a copy of every box that touches it, so that a label is
// tried against the boxes of its cells without looking them up elsewhere.
struct Labeler {
    int columns = 1;
    int rows = 1;
    std::vector<CellSpan> spans;          // each taken box's cells, in the order taken, to give it back
    std::vector<std::vector<Box>> cells;  // the boxes touching each cell, in the order taken
    std::vector<BriefStretch> brief;      // stretches taken briefly, in the order taken
};

// An empty grid over a picture of `width` by `height`.
Labeler make_labeler(double width, double height);

// Marks `box` as taken.
void take(Labeler& labels, const Box& box);

// How many boxes are taken: a mark to give back to.
inline std::size_t taken_count(const Labeler& labels)
{
    return labels.spans.size() + labels.brief.size();
}

// Gives back what was taken since `mark` (taken_count then).
void give_back(Labeler& labels, std::size_t mark);

// How many taken boxes `box` covers (one covering several cells may count
// more than once), counted up to `enough` (at least 1).
int hits(const Labeler& labels, const Box& box, int enough);

// A stretch between marks, taken as a row of small boxes along it.
void take_stretch(Labeler& labels, double x1, double y1, double x2, double y2);

// The same boxes, counted the same way, for a stretch soon given back (a
// hidden route's): a few hundred thousand of them are cheaper kept apart
// than copied into cells and taken out again.
void take_stretch_briefly(Labeler& labels, double x1, double y1, double x2, double y2);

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
// eight directions, or a little farther out on a leader line (up to `rings`
// distances in all). Where no place is free, a label that must be shown goes
// to the near place it covers least; one that need not is left out.
Placement place(Labeler& labels, double x, double y, double width, double height, double gap, bool must,
                int rings = 4);

// About how wide `text` is drawn at font `size`.
double text_width(const std::string& text, double size, bool bold);
