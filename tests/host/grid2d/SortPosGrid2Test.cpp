#include "host/grid2d/SortPosGrid2.h"

#include <gtest/gtest.h>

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
