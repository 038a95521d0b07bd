#include "companion/map/label_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

struct Stretch {
    double x1, y1, x2, y2;
};

// Stretches of every slant, some along an axis, some of no length, some
// reaching past the picture's edge.
Stretch random_stretch(std::mt19937& random)
{
    std::uniform_real_distribution<double> at(-40, 440);
    Stretch s{at(random), at(random), at(random), at(random)};
    switch (random() % 4) {
    case 0: s.x2 = s.x1; break;
    case 1: s.y2 = s.y1; break;
    case 2: s.x2 = s.x1, s.y2 = s.y1; break;
    default: break;
    }
    return s;
}

Box random_box(std::mt19937& random)
{
    std::uniform_real_distribution<double> at(-20, 420);
    std::uniform_real_distribution<double> size(0.5, 60);
    double x = at(random), y = at(random);
    return {x, y, x + size(random), y + size(random)};
}

} // namespace

// A stretch taken briefly counts as the same stretch in the cells, for any
// label and any count enough, and is given back in the order taken.
TEST(LabelPlacement, ABriefStretchCountsAsItsBoxesInTheCells)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        Labeler cells = make_labeler(400, 400);
        Labeler brief = make_labeler(400, 400);
        Labeler before_mark = make_labeler(400, 400);
        std::size_t mark = 0;
        int parts = 1 + static_cast<int>(random() % 6);
        for (int part = 0; part < parts; ++part) {
            bool kept = part < parts / 2;
            if (part == parts / 2)
                mark = taken_count(brief);
            if (random() % 3 == 0) {
                Box box = random_box(random);
                take(cells, box);
                take(brief, box);
                if (kept)
                    take(before_mark, box);
                continue;
            }
            Stretch s = random_stretch(random);
            take_stretch(cells, s.x1, s.y1, s.x2, s.y2);
            take_stretch_briefly(brief, s.x1, s.y1, s.x2, s.y2);
            if (kept)
                take_stretch(before_mark, s.x1, s.y1, s.x2, s.y2);
        }
        for (int k = 0; k < 50; ++k) {
            Box box = random_box(random);
            int all = hits(cells, box, 1 << 30);
            for (int enough : {1, 2, 5, 1 << 30}) {
                ASSERT_EQ(hits(brief, box, enough), hits(cells, box, enough)) << "round " << round;
                // Counted up to enough: the whole count where it is less.
                ASSERT_EQ(hits(cells, box, enough), std::min(all, enough)) << "round " << round;
            }
        }
        // Given back to the mark, what was taken before it stays, each kind in its place.
        give_back(brief, mark);
        ASSERT_EQ(taken_count(brief), mark);
        for (int k = 0; k < 50; ++k) {
            Box box = random_box(random);
            ASSERT_EQ(hits(brief, box, 1 << 30), hits(before_mark, box, 1 << 30)) << "round " << round;
        }
    }
}
