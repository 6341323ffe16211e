#include "host/grid2d/SortPosGrid2.h"

#include <gtest/gtest.h>

// Boxes whose extent overflows a double (a grid read with coordinates near 1e308) used to size the bucket
// lattice from inf / inf, a NaN converted to int. They now get one bucket along that axis and stay found.
TEST(SortPosGrid2, OverflowingExtentStillBuildsAndFinds) {
    const std::vector<Window2> boxes = {Window2(Vertex2(-1e308, 0.0), Vertex2(0.0, 1.0)),
                                        Window2(Vertex2(0.0, 0.0), Vertex2(1e308, 1.0)),
                                        Window2(Vertex2(0.0, 1.0), Vertex2(1e308, 2.0))};
    SortPosGrid2 sort;
    ASSERT_TRUE(sort.build(boxes));
    IntVector items;
    ASSERT_TRUE(sort.getIndices(5e307, 0.5, items));
    EXPECT_EQ(items, IntVector{1});
    ASSERT_TRUE(sort.getIndices(0.0, 1.0, items));
    EXPECT_EQ(items, (IntVector{0, 1, 2}));
    EXPECT_TRUE(sort.findClosestIndices(-1e308, 5.0, items, true, -1));
}

// The box query lists exactly the items whose box overlaps the query box (edges included), once each and
// in increasing order, whatever buckets they span; checked against a scan of all boxes.
TEST(SortPosGrid2, BoxQueryMatchesAScanOfAllBoxes) {
    std::vector<Window2> boxes;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 9; ++i) {
            const double x = 1e6 + 100.0 * i, y = 2e6 + 80.0 * j;
            // Every third item is wider and overlaps its neighbours.
            const double grow = (i + j) % 3 == 0 ? 30.0 : 0.0;
            boxes.emplace_back(Vertex2(x - grow, y), Vertex2(x + 100.0 + grow, y + 80.0));
        }
    boxes.emplace_back();  // an undefined box is never listed
    SortPosGrid2 sort;
    ASSERT_TRUE(sort.build(boxes));
    const std::vector<Window2> queries = {
        Window2(Vertex2(1e6 + 150.0, 2e6 + 10.0), Vertex2(1e6 + 150.0, 2e6 + 10.0)),  // a point
        Window2(Vertex2(1e6 + 100.0, 2e6 + 80.0), Vertex2(1e6 + 100.0, 2e6 + 80.0)),  // a shared corner
        Window2(Vertex2(1e6 + 120.0, 2e6 + 30.0), Vertex2(1e6 + 470.0, 2e6 + 300.0)),
        Window2(Vertex2(1e6 - 500.0, 2e6 - 500.0), Vertex2(1e6 + 5000.0, 2e6 + 5000.0)),  // everything
        Window2(Vertex2(1e6 + 950.0, 2e6 + 10.0), Vertex2(1e6 + 990.0, 2e6 + 20.0)),      // beside the items
    };
    for (const Window2& query : queries) {
        IntVector expected;
        for (size_t n = 0; n + 1 < boxes.size(); ++n) {
            const Window2& b = boxes[n];
            if (b.lo.x <= query.hi.x && b.hi.x >= query.lo.x && b.lo.y <= query.hi.y && b.hi.y >= query.lo.y)
                expected.push_back(static_cast<int>(n));
        }
        IntVector items{42};
        EXPECT_EQ(sort.getIndices(query, items), !expected.empty());
        EXPECT_EQ(items, expected);
    }
    IntVector items{1};
    EXPECT_FALSE(sort.getIndices(Window2(), items));
    EXPECT_TRUE(items.empty());
    // A box with its corners swapped holds nothing.
    EXPECT_FALSE(sort.getIndices(Window2(Vertex2(1e6 + 300.0, 2e6 + 300.0), Vertex2(1e6, 2e6)), items));
}
