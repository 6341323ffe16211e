#include "host/grid2d/DefGrid2.h"

#include <gtest/gtest.h>

TEST(DefGrid2, NodeAndColumnFlagsAreIndependentAndOutsideReadsFalse) {
    DefGrid2 grid(Index2(3, 2));  // 3 x 2 columns on 4 x 3 nodes
    EXPECT_TRUE(grid.isNodeDefAt(Index2(3, 2)));
    EXPECT_TRUE(grid.isCellDefAt(Index2(2, 1)));
    EXPECT_FALSE(grid.isCellDefAt(Index2(3, 1)));  // a node, not a column
    EXPECT_FALSE(grid.isNodeDefAt(Index2(4, 0)));
    EXPECT_FALSE(grid.isNodeInsideDef(Index2(-1, 0)));
    EXPECT_EQ(grid.getNodeDefs(), nullptr);

    grid.setNodeDefAt(Index2(3, 0), false);
    grid.setCellDefAt(Index2(0, 1), false);
    grid.setNodeDefAt(Index2(9, 9), false);  // outside: nothing
    EXPECT_FALSE(grid.isNodeDefAt(Index2(3, 0)));
    EXPECT_TRUE(grid.isNodeDefAt(Index2(0, 1)));
    EXPECT_FALSE(grid.isCellInsideDef(Index2(0, 1)));
    EXPECT_TRUE(grid.isCellDefAt(Index2(2, 0)));
    ASSERT_NE(grid.getNodeDefs(), nullptr);
    EXPECT_EQ(grid.getNodeDefs()->count(), 11);
}

// Saving the node flags of a grid and assigning them back after the grid changed them.
TEST(DefGrid2, SavedNodeFlagsAssignBack) {
    DefGrid2 grid(Index2(2, 2));
    grid.setNodeDefAt(Index2(1, 1), false);
    auto saved = DefGrid2::create(grid);
    grid.setAllNodeDefs(false);
    ASSERT_TRUE(grid.assignNodeDefs(*saved));
    EXPECT_TRUE(grid.isNodeDefAt(Index2(0, 0)));
    EXPECT_FALSE(grid.isNodeDefAt(Index2(1, 1)));

    DefGrid2 other(Index2(3, 2));
    other.setAllNodeDefs(false);
    EXPECT_FALSE(other.assignNodeDefs(*saved));
    EXPECT_FALSE(other.isNodeDefAt(Index2(0, 0)));
}
