#include "companion/map/label_placement.h"

#include <algorithm>
#include <cmath>

namespace {

// All four sides compared, not one after another: which boxes meet is past
// guessing, and a wrong guess costs more than the comparisons it saves.
bool overlap(const Box& a, const Box& b)
{
    return (a.x0 < b.x1) & (b.x0 < a.x1) & (a.y0 < b.y1) & (b.y0 < a.y1);
}

constexpr double cell_size = 24;

std::size_t cell_index(const Labeler& labels, int row, int column)
{
    return static_cast<std::size_t>(row * labels.columns + column);
}

int cell_of(double at, int count)
{
    return std::clamp(static_cast<int>(at / cell_size), 0, count - 1);
}

// The cells of a box from x0 to x1 and y0 to y1, clamped to the grid. (Its
// corners are passed one by one: loaded as one they wait for the stores that
// made the box.)
inline CellSpan cell_span(const Labeler& labels, double x0, double y0, double x1, double y1)
{
    return {cell_of(x0, labels.columns), cell_of(x1, labels.columns), cell_of(y0, labels.rows),
            cell_of(y1, labels.rows)};
}

// A stretch is taken as a box every ten units or less, ends included.
int stretch_steps(double x1, double y1, double x2, double y2)
{
    double length = std::hypot(x2 - x1, y2 - y1);
    return static_cast<int>(length / 10) + 1;
}

Box stretch_box(double x1, double y1, double x2, double y2, int k, int steps)
{
    double x = x1 + (x2 - x1) * k / steps;
    double y = y1 + (y2 - y1) * k / steps;
    return {x - 3, y - 3, x + 3, y + 3};
}

// The floor and the ceiling of a value a few steps either side of a stretch at
// most, from its truncation: std::floor and std::ceil are calls where the
// processor has no instruction of its own for them.
int floor_of(double value)
{
    int whole = static_cast<int>(value);
    return whole > value ? whole - 1 : whole;
}

int ceiling_of(double value)
{
    int whole = static_cast<int>(value);
    return whole < value ? whole + 1 : whole;
}

// Narrows [*first, *last] to the steps whose box may reach from `low` to
// `high` along one axis, the stretch going from `from` by `steps_a_unit`
// (0 where it does not move along the axis): a step to spare on each side,
// for rounding, as every box left is tried exactly. The ends are clamped
// before they are rounded, to steps past either end that change nothing.
inline void narrow_steps(double from, double steps_a_unit, int steps, double low, double high, int* first,
                         int* last)
{
    if (steps_a_unit == 0)
        return;
    double a = (low - 3 - from) * steps_a_unit;
    double b = (high + 3 - from) * steps_a_unit;
    int lo = floor_of(std::clamp(std::min(a, b), -2.0, steps + 2.0)) - 1;
    int hi = ceiling_of(std::clamp(std::max(a, b), -2.0, steps + 2.0)) + 1;
    *first = std::max(*first, lo);
    *last = std::min(*last, hi);
}

} // namespace

Labeler make_labeler(double width, double height)
{
    Labeler labels;
    labels.columns = static_cast<int>(width / cell_size) + 1;
    labels.rows = static_cast<int>(height / cell_size) + 1;
    labels.cells.resize(static_cast<std::size_t>(labels.columns * labels.rows));
    return labels;
}

void take(Labeler& labels, const Box& box)
{
    CellSpan span = cell_span(labels, box.x0, box.y0, box.x1, box.y1);
    labels.spans.push_back(span);
    for (int r = span.r0; r <= span.r1; ++r)
        for (int c = span.c0; c <= span.c1; ++c)
            labels.cells[cell_index(labels, r, c)].push_back(box);
}

void give_back(Labeler& labels, std::size_t mark)
{
    while (taken_count(labels) > mark) {
        // No box went into the cells after the newest brief stretch: it goes first.
        if (!labels.brief.empty() && labels.brief.back().spans_before == labels.spans.size()) {
            labels.brief.pop_back();
            continue;
        }
        CellSpan span = labels.spans.back();
        for (int r = span.r0; r <= span.r1; ++r)
            for (int c = span.c0; c <= span.c1; ++c)
                labels.cells[cell_index(labels, r, c)].pop_back();
        labels.spans.pop_back();
    }
}

namespace {

// The boxes of the cells that meet `box`, counted up to `enough`.
int cell_hits(const Labeler& labels, const Box& box, const CellSpan& span, int enough)
{
    int count = 0;
    // A cell's boxes are counted whole before the count is looked at: one
    // guess a cell rather than one a box.
    for (int r = span.r0; r <= span.r1; ++r)
        for (int c = span.c0; c <= span.c1; ++c) {
            for (const Box& taken : labels.cells[cell_index(labels, r, c)])
                count += overlap(box, taken) ? 1 : 0;
            if (count >= enough)
                return enough;
        }
    return count;
}

// `count` and the boxes of one brief stretch that meet `box`, up to `enough`:
// a brief box counts once for each cell it shares with `box`, as in the cells.
int brief_hits(const Labeler& labels, const BriefStretch& stretch, const Box& box, const CellSpan& span, int count,
               int enough)
{
    if (!overlap(box, stretch.bounds))
        return count;
    int first = 0;
    int last = stretch.steps;
    narrow_steps(stretch.x1, stretch.steps_a_unit_x, stretch.steps, box.x0, box.x1, &first, &last);
    narrow_steps(stretch.y1, stretch.steps_a_unit_y, stretch.steps, box.y0, box.y1, &first, &last);
    for (int k = first; k <= last; ++k) {
        Box taken = stretch_box(stretch.x1, stretch.y1, stretch.x2, stretch.y2, k, stretch.steps);
        if (!overlap(box, taken))
            continue;
        // Boxes that meet share a cell at least.
        if (enough == 1)
            return 1;
        CellSpan cells = cell_span(labels, taken.x0, taken.y0, taken.x1, taken.y1);
        count += (std::min(span.c1, cells.c1) - std::max(span.c0, cells.c0) + 1) *
                 (std::min(span.r1, cells.r1) - std::max(span.r0, cells.r0) + 1);
        if (count >= enough)
            return enough;
    }
    return count;
}

// As hits(), with the brief stretches `near` only: those that may meet `box`.
int hits_near(const Labeler& labels, const Box& box, int enough, const std::vector<std::size_t>& near)
{
    CellSpan span = cell_span(labels, box.x0, box.y0, box.x1, box.y1);
    int count = cell_hits(labels, box, span, enough);
    for (std::size_t k = 0; k < near.size() && count < enough; ++k)
        count = brief_hits(labels, labels.brief[near[k]], box, span, count, enough);
    return count;
}

} // namespace

int hits(const Labeler& labels, const Box& box, int enough)
{
    CellSpan span = cell_span(labels, box.x0, box.y0, box.x1, box.y1);
    int count = cell_hits(labels, box, span, enough);
    for (std::size_t k = 0; k < labels.brief.size() && count < enough; ++k)
        count = brief_hits(labels, labels.brief[k], box, span, count, enough);
    return count;
}

void take_stretch(Labeler& labels, double x1, double y1, double x2, double y2)
{
    int steps = stretch_steps(x1, y1, x2, y2);
    for (int k = 0; k <= steps; ++k)
        take(labels, stretch_box(x1, y1, x2, y2, k, steps));
}

void take_stretch_briefly(Labeler& labels, double x1, double y1, double x2, double y2)
{
    int steps = stretch_steps(x1, y1, x2, y2);
    // Each corner moves one way along the stretch: its ends' boxes bound them all.
    Box start = stretch_box(x1, y1, x2, y2, 0, steps);
    Box end = stretch_box(x1, y1, x2, y2, steps, steps);
    Box bounds{std::min(start.x0, end.x0), std::min(start.y0, end.y0), std::max(start.x1, end.x1),
               std::max(start.y1, end.y1)};
    // Worked out once, for every label tried near it.
    double steps_a_unit_x = x2 != x1 ? steps / (x2 - x1) : 0;
    double steps_a_unit_y = y2 != y1 ? steps / (y2 - y1) : 0;
    labels.brief.push_back({x1, y1, x2, y2, steps, labels.spans.size(), bounds, steps_a_unit_x, steps_a_unit_y});
}

namespace {

const double directions[8][2] = {{1, 0},    {-1, 0},    {0, -1},     {0, 1},
                                 {0.8, -0.7}, {0.8, 0.7}, {-0.8, -0.7}, {-0.8, 0.7}};
const double farther[] = {0, 7, 15, 24};

// A label's place in one direction at one distance: its box, where its text
// starts (x0) and its baseline.
struct Spot {
    Box box;
    double x0;
    double baseline;
};

Spot spot_of(double x, double y, double width, double height, double gap, int ring, const double* direction)
{
    double reach = gap + farther[ring];
    double ax = x + direction[0] * reach;
    double ay = y + direction[1] * reach;
    double x0 = direction[0] > 0 ? ax : direction[0] < 0 ? ax - width : ax - width / 2;
    double baseline = direction[1] < 0 ? ay - 0.2 * height : direction[1] > 0 ? ay + 0.8 * height
                                                                              : ay + 0.32 * height;
    Box box{x0 - 1, baseline - 0.8 * height - 1, x0 + width + 1, baseline + 0.25 * height + 1};
    return {box, x0, baseline};
}

// The brief stretches whose bounds meet any of a label's places: picked once
// for all its tries, as a hidden route's label is tried at each place.
std::vector<std::size_t> brief_near(const Labeler& labels, double x, double y, double width, double height, double gap,
                                    int rings)
{
    std::vector<std::size_t> near;
    if (labels.brief.empty())
        return near;
    // A direction's places move out in a line, ring by ring: its nearest and
    // its farthest bound all of them.
    Box all = spot_of(x, y, width, height, gap, 0, directions[0]).box;
    for (int ring : {0, rings - 1})
        for (const auto& direction : directions) {
            Box box = spot_of(x, y, width, height, gap, ring, direction).box;
            all = {std::min(all.x0, box.x0), std::min(all.y0, box.y0), std::max(all.x1, box.x1),
                   std::max(all.y1, box.y1)};
        }
    near.reserve(labels.brief.size());
    for (std::size_t k = 0; k < labels.brief.size(); ++k)
        if (overlap(all, labels.brief[k].bounds))
            near.push_back(k);
    return near;
}

} // namespace

Placement place(Labeler& labels, double x, double y, double width, double height, double gap, bool must, int rings)
{
    std::vector<std::size_t> near = brief_near(labels, x, y, width, height, gap, rings);
    Placement best{};
    int best_hits = -1;
    Box best_box{};
    for (int ring = 0; ring < rings; ++ring)
        for (const auto& direction : directions) {
            Spot spot = spot_of(x, y, width, height, gap, ring, direction);
            double x0 = spot.x0;
            double baseline = spot.baseline;
            Box box = spot.box;
            // Past the near places only a free one will do.
            int covered = hits_near(labels, box, ring > 0 ? 1 : best_hits < 0 ? 1 << 30 : best_hits, near);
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
