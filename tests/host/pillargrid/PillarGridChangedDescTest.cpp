#include <gtest/gtest.h>

#include "host/pillargrid/PillarGridChangedDesc.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

TEST(PillarGridChangedDescTest, AnEditThatKeepsTheLayoutMovesEveryCellToItself) {
    auto grid = fixtures::makeZonedGrid(Index3(3, 2, 4), Vertex3(10, 10, 1), {1, 3});
    PillarGridChangedDesc change(Index3(3, 2, 4), grid->getCell3Size(), grid.get());
    EXPECT_FALSE(change.isSizeChanged());
    EXPECT_TRUE(change.isValuesMove());
    EXPECT_EQ(change.getGrid(), grid.get());
    EXPECT_EQ(change.getNewZonation(), (IntVector{0, 1, 1, 1}));
    EXPECT_EQ(change.getIndexMap(), nullptr);
    for (int n : {0, 7, 23}) EXPECT_EQ(change.transformCellIndex(n), n);
    EXPECT_EQ(change.transformCellIndex(24), -1);
    EXPECT_EQ(change.transformCellIndex(-1), -1);
}

TEST(PillarGridChangedDescTest, AxisMapsMoveCellsAndDropThoseWithoutCounterpart) {
    // A layer inserted on top and the middle column row of three removed.
    PillarGridChangedDesc change(Index3(3, 2, 2), Index3(2, 2, 3));
    EXPECT_TRUE(change.isColumnsChanged());
    EXPECT_TRUE(change.isLayersChanged());
    ASSERT_TRUE(change.setAxisMap(2, IntVector{1, 2}));
    ASSERT_TRUE(change.setAxisMap(0, IntVector{0, -1, 1}));

    Index3 cell(2, 1, 0);
    ASSERT_TRUE(change.transformCell(cell));
    EXPECT_EQ(cell, Index3(1, 1, 1));
    Index3 dropped(1, 0, 1);
    EXPECT_FALSE(change.transformCell(dropped));
    EXPECT_EQ(dropped, Index3(1, 0, 1));
    // Old (2, 1, 0) = 5 in the 3 x 2 lattice; new (1, 1, 1) = (2 * 1 + 1) * 2 + 1 = 7.
    EXPECT_EQ(change.transformCellIndex(5), 7);
    EXPECT_EQ(change.transformCellIndex(1), -1);

    // Maps that do not fit the lattices are refused.
    EXPECT_FALSE(change.setAxisMap(1, IntVector{0}));
    EXPECT_FALSE(change.setAxisMap(2, IntVector{0, 3}));
    EXPECT_FALSE(change.setAxisMap(2, IntVector{-2, 0}));
    EXPECT_FALSE(change.setAxisMap(3, IntVector{0, 1}));
    Index3 kept(0, 0, 1);
    ASSERT_TRUE(change.transformCell(kept));
    EXPECT_EQ(kept, Index3(0, 0, 2));

    change.setCellsChanged(false, false);
    change.setValuesMove(false);
    EXPECT_FALSE(change.isSizeChanged());
    EXPECT_FALSE(change.isValuesMove());
}

}  // namespace
