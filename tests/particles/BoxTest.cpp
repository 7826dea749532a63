/*
 * Tests the axis-aligned box helpers, each box given as separate min and max arrays of three
 * floats. BoxesOverlap is checked in both argument orders against a unit cube: shared faces count
 * as overlap and a NaN corner never overlaps. MergeBox is checked to grow its first box in place
 * and to leave it unchanged when the second box is all NaN.
 */
#include "particles/Box.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Particle::BoxesOverlap;
using Particle::MergeBox;

// A box as two corners, so the cases can hand min and max to the helpers as plain float arrays.
struct TBox {
    float min[3];
    float max[3];
};

TEST(ParticleBox, BoxesOverlapWhenEveryAxisMeetsTouchingIncluded) {
    const float nan = std::nanf("");
    const TBox unit{{0, 0, 0}, {1, 1, 1}};
    const struct {
        const char* what;
        TBox other;
        bool overlaps;
    } cases[] = {
        {"inside", {{0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}}, true},
        {"around", {{-1, -1, -1}, {2, 2, 2}}, true},
        {"crossing one corner", {{0.5f, 0.5f, 0.5f}, {3, 3, 3}}, true},
        {"touching a face", {{1, 0, 0}, {2, 1, 1}}, true},
        {"apart along x", {{1.01f, 0, 0}, {2, 1, 1}}, false},
        {"apart along z only", {{0, 0, -3}, {1, 1, -0.01f}}, false},
        {"a corner not a number", {{nan, 0, 0}, {1, 1, 1}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoxesOverlap(unit.min, unit.max, c.other.min, c.other.max), c.overlaps) << c.what;
        // Swapping the arguments must give the same answer, so each case holds whichever box comes
        // first.
        EXPECT_EQ(BoxesOverlap(c.other.min, c.other.max, unit.min, unit.max), c.overlaps) << c.what << " (swapped)";
    }
}

TEST(ParticleBox, MergingGrowsTheFirstBoxToTakeInTheSecond) {
    TBox box{{0, 0, 0}, {1, 1, 1}};
    const TBox inside{{0.5f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.6f}};
    MergeBox(box.min, box.max, inside.min, inside.max);
    EXPECT_EQ(box.min[0], 0.0f);
    EXPECT_EQ(box.max[2], 1.0f);
    const TBox beside{{-2, 0.5f, 3}, {-1, 4, 5}};
    MergeBox(box.min, box.max, beside.min, beside.max);
    const float wantMin[3] = {-2, 0, 0}, wantMax[3] = {1, 4, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(box.min[i], wantMin[i]) << i;
        EXPECT_EQ(box.max[i], wantMax[i]) << i;
    }
    const float nan = std::nanf("");
    const TBox broken{{nan, nan, nan}, {nan, nan, nan}};
    MergeBox(box.min, box.max, broken.min, broken.max);
    EXPECT_EQ(box.min[0], -2.0f);
    EXPECT_EQ(box.max[1], 4.0f);
}

}  // namespace
