// The index made over a box and filled by append, as the well search uses it, against brute force.
#include <gtest/gtest.h>

#include <random>

#include "host/grid2d/SortPosGrid2.h"

namespace {

// Overlap uses closed intervals on both axes, so boxes that only touch at an edge or a corner
// count; this brute-force test is the reference findIndices is checked against.
bool overlaps(const Window2& a, const Window2& b) {
    return a.lo.x <= b.hi.x && a.hi.x >= b.lo.x && a.lo.y <= b.hi.y && a.hi.y >= b.lo.y;
}

// The fixed seed makes the 200 boxes and 300 queries repeatable; the index window (-10..1130)
// covers every box, since corners lie in 0..1000 and sizes add at most 120.
TEST(SortPosGrid2Append, FindIndicesListsEveryOverlappingBoxOnceInOrder) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> at(0.0, 1000.0), size(0.0, 120.0);
    std::vector<Window2> boxes;
    SortPosGrid2 index;
    ASSERT_TRUE(index.initialize(Window2(Vertex2(-10.0, -10.0), Vertex2(1130.0, 1130.0)), 50, 50));
    for (int n = 0; n < 200; ++n) {
        const Vertex2 lo(at(random), at(random));
        // Every fifth box has zero height, so flat boxes must still be indexed and found.
        boxes.emplace_back(lo, Vertex2(lo.x + size(random), lo.y + (n % 5 == 0 ? 0.0 : size(random))));
        ASSERT_TRUE(index.append(boxes.back(), n));
    }
    IntVector found;
    for (int q = 0; q < 300; ++q) {
        // Query corners are shifted down by 100, so some queries lie partly or wholly outside all
        // boxes and must find nothing.
        const Vertex2 lo(at(random) - 100.0, at(random) - 100.0);
        const Window2 query(lo, Vertex2(lo.x + size(random), lo.y + size(random)));
        IntVector expected;
        for (int n = 0; n < 200; ++n)
            if (overlaps(boxes[static_cast<size_t>(n)], query)) expected.push_back(n);
        // The return value is true exactly when something was found, and found is compared whole,
        // so it must be refilled on each call in increasing index order.
        EXPECT_EQ(index.findIndices(query, found, nullptr, true), !expected.empty());
        EXPECT_EQ(found, expected);
    }
    // Bounds are inclusive.
    EXPECT_TRUE(
        index.findIndices(Window2(boxes[7].hi, Vertex2(boxes[7].hi.x + 1, boxes[7].hi.y + 1)), found, nullptr, true));
    EXPECT_NE(std::find(found.begin(), found.end(), 7), found.end());
}

// A zero-area window at large map coordinates must still initialize the index; far queries in
// either direction and undefined windows return false and leave found empty, and an undefined
// window cannot be appended or used to initialize.
TEST(SortPosGrid2Append, ZeroWidthBoxFarAndUndefinedQueries) {
    SortPosGrid2 index;
    const Window2 well(Vertex2(1e6, 2e6), Vertex2(1e6, 2e6));  // one vertical well
    ASSERT_TRUE(index.initialize(well, 50, 50));
    ASSERT_TRUE(index.append(well, 0));
    IntVector found;
    EXPECT_TRUE(index.findIndices(Window2(Vertex2(1e6 - 1, 2e6 - 1), Vertex2(1e6 + 1, 2e6 + 1)), found, nullptr, true));
    EXPECT_EQ(found, IntVector{0});
    EXPECT_FALSE(index.findIndices(Window2(Vertex2(1e300, 1e300), Vertex2(2e300, 2e300)), found, nullptr, true));
    EXPECT_FALSE(index.findIndices(Window2(Vertex2(-1e300, -1e300), Vertex2(-1e299, -1e299)), found, nullptr, true));
    EXPECT_FALSE(index.findIndices(Window2::undef(), found, nullptr, true));
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(index.append(Window2::undef(), 1));
    EXPECT_FALSE(SortPosGrid2().initialize(Window2::undef(), 50, 50));
}

}  // namespace
