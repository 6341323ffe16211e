/*
 * Checks AllCellItr3, which walks the cells of a DefGrid3 mask one at a time through next, either
 * every cell or only the defined ones. The walk returns cells in increasing linear index, keeps
 * getIndex equal to the mask's linear index of the cell just returned, and once finished keeps
 * returning false. A null mask yields no cells, and reset starts the walk again from the first
 * cell.
 */
#include "host/grid3d/AllCellItr3.h"

#include "host/grid3d/DefGrid3.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<Index3> walkAllCells(const DefGrid3* mask, bool definedOnly) {
    AllCellItr3 walk(mask, definedOnly);
    std::vector<Index3> cells;
    Index3 cell;
    while (walk.next(cell)) {
        // The iterator's own counter and the mask's index of the returned cell must agree after
        // every step, or callers that use getIndex to address per-cell arrays would read the wrong
        // slot.
        EXPECT_EQ(walk.getIndex(), mask->getCellIndex(cell));
        cells.push_back(cell);
    }
    EXPECT_FALSE(walk.next(cell));  // stays at the end
    return cells;
}

TEST(AllCellItr3Test, VisitsTheSetCellsInIncreasingLinearIndex) {
    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(3, 2, 2));
    mask->setAllCellDefs(false);
    for (const Index3& cell : {Index3(2, 1, 1), Index3(0, 0, 0), Index3(1, 0, 1)}) mask->setCellDefAt(cell, true);
    EXPECT_EQ(walkAllCells(mask.get(), true), (std::vector<Index3>{Index3(0, 0, 0), Index3(1, 0, 1), Index3(2, 1, 1)}));
    // Walking every cell ignores the bits, so all 3 * 2 * 2 = 12 cells come back even though only
    // three are set.
    EXPECT_EQ(walkAllCells(mask.get(), false).size(), 12u);

    mask->setAllCellDefs(false);
    EXPECT_TRUE(walkAllCells(mask.get(), true).empty());
}

TEST(AllCellItr3Test, NullMaskHasNoCellsAndResetStartsAgain) {
    AllCellItr3 none(nullptr, true);
    Index3 cell;
    EXPECT_FALSE(none.next(cell));

    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(2, 1, 1));
    AllCellItr3 walk(mask.get(), true);
    ASSERT_TRUE(walk.next(cell));
    ASSERT_TRUE(walk.next(cell));
    EXPECT_FALSE(walk.next(cell));
    walk.reset();
    ASSERT_TRUE(walk.next(cell));
    // After reset the walk starts over, so the first cell returned is again (0, 0, 0).
    EXPECT_EQ(cell, Index3(0, 0, 0));
}

}  // namespace
