#include "host/grid2d/SortPosGrid2.h"

#include <gtest/gtest.h>

#include <algorithm>

// Boxes whose extent overflows a double (a grid read with coordinates near 1e308) get one bucket along that
// axis and stay found.
// Regression: the bucket lattice was sized from inf / inf, a NaN converted to int; mended in 4e3ab62.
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

// The box query lists exactly the items whose box overlaps the query box (edges included), in increasing
// order, as a scan of all boxes does.
TEST(SortPosGrid2, BoxQueryMatchesAScanOfAllBoxes) {
    std::vector<Window2> boxes;
    unsigned state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return double((state >> 8) % 10000) / 100.0;
    };
    for (int n = 0; n < 400; ++n) {
        const double x = 4.5e5 + next(), y = 6.7e6 + next();
        boxes.push_back(n % 50 == 7 ? Window2() : Window2(Vertex2(x, y), Vertex2(x + next() / 10, y + next() / 10)));
    }
    SortPosGrid2 sort;
    ASSERT_TRUE(sort.build(boxes));
    for (int q = 0; q < 200; ++q) {
        const double x = 4.5e5 - 5 + next() * 1.1, y = 6.7e6 - 5 + next() * 1.1;
        const Window2 query(Vertex2(x, y), Vertex2(x + next() / 5, y + next() / 5));
        IntVector expected;
        for (int n = 0; n < 400; ++n) {
            const Window2& b = boxes[size_t(n)];
            if (isDef(b.lo.x) && b.lo.x <= query.hi.x && query.lo.x <= b.hi.x && b.lo.y <= query.hi.y &&
                query.lo.y <= b.hi.y)
                expected.push_back(n);
        }
        IntVector items{-1};
        EXPECT_EQ(sort.getIndices(query, items), !expected.empty());
        EXPECT_EQ(items, expected) << "query " << q;
    }
    // Edges included; undefined or far boxes find nothing.
    IntVector items;
    const Window2& first = boxes[0];
    EXPECT_TRUE(sort.getIndices(Window2(first.hi, Vertex2(first.hi.x + 1e-3, first.hi.y + 1e-3)), items));
    EXPECT_NE(std::find(items.begin(), items.end(), 0), items.end());
    EXPECT_FALSE(sort.getIndices(Window2(), items));
    EXPECT_FALSE(sort.getIndices(Window2(Vertex2(0, 0), Vertex2(1, 1)), items));
    EXPECT_TRUE(items.empty());
}

// The box query lists exactly the items whose box overlaps the query box (edges included), once each and
// in increasing order, whatever buckets they span; checked against a scan of all boxes.
TEST(SortPosGrid2, BoxQueryListsWideItemsOnceAndSharedCorners) {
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
