/*
 * Checks the integer lattice helpers: index text, 3D and 2D grid index arithmetic, stepping to
 * neighbours by compass side, cell volume and horizontal distance. Grid3 turns a cell (i, j, k)
 * into one linear index with i fastest, then j, then k, and turns it back. It refuses cells
 * outside the grid and sizes whose cell count an int index cannot hold. Grid2 does the same in
 * plan and numbers a column's corners clockwise from its own node. Cell3 is checked with both of
 * its tetrahedral decompositions on a brick whose volume is known.
 */
#include <gtest/gtest.h>

#include <climits>

#include "host/geometry/Cell3.h"
#include "host/geometry/Compass.h"
#include "host/geometry/Grid3.h"
#include "host/geometry/Vertex3.h"
#include "host/grid2d/Grid2.h"
#include "platform/mfc/CString.h"

namespace {

// With true, one is added to each component so counting starts at one; -1 shows as 0. With false,
// the stored values are shown.
TEST(Index3Text, CountsFromOneOrZeroAndNamesUndefinedComponents) {
    EXPECT_EQ(Index3(0, 0, 0).getString(true), "(1,1,1)");
    EXPECT_EQ(Index3(3, 10, 2).getString(false), "(3,10,2)");
    EXPECT_EQ(Index3(41, -1, 0).getString(true), "(42,0,1)");
    EXPECT_EQ(Index3().getString(true), "(undef,undef,undef)");
}

TEST(Grid3Test, LinearIndexRoundTripsAndRefusesCellsOutside) {
    // 10 x 10 x 5 cells make 500 cells. The node lattice has one more node in each direction.
    const Grid3 grid(Index3(10, 10, 5));
    EXPECT_EQ(grid.getNoCells(), 500);
    EXPECT_EQ(grid.getNode3Size(), Index3(11, 11, 6));
    EXPECT_EQ(grid.getCellSizeText(), "10 x 10 x 5");
    // The index is (k * nj + j) * ni + i, so i runs fastest: (1 * 10 + 2) * 10 + 3 = 123.
    EXPECT_EQ(grid.getCellIndex(Index3(3, 2, 1)), (10 * 1 + 2) * 10 + 3);
    // The round trip is checked at the first, a middle and the last index.
    for (int n : {0, 123, 499}) EXPECT_EQ(grid.getCellIndex(grid.getCellFromCellIndex(n)), n);
    // Only indices in [0, 500) map back to a cell; 500 and -1 give an undefined Index3.
    EXPECT_EQ(grid.getCellFromCellIndex(500), Index3());
    EXPECT_EQ(grid.getCellFromCellIndex(-1), Index3());
    // i = 10 equals the cell count in i, so the cell is outside and the index is -1. An undefined
    // cell also gives -1.
    EXPECT_EQ(grid.getCellIndex(Index3(10, 0, 0)), -1);
    EXPECT_EQ(grid.getCellIndex(Index3()), -1);
    // k is counted from the other end: of 6 node layers, layer k maps to 5 - k; of 5 cell layers,
    // layer k maps to 4 - k.
    EXPECT_EQ(grid.getFromBottomNode(Index3(1, 2, 0)), Index3(1, 2, 5));
    EXPECT_EQ(grid.getFromBottomCell(Index3(1, 2, 0)), Index3(1, 2, 4));

    // The largest lattice an int32 index covers, and the first one it does not.
    const Grid3 large(Index3(1290, 1290, 1290));
    // 1290^3 = 2,146,689,000 is still below INT_MAX (2,147,483,647), so the last cell's index
    // 2,146,688,999 fits in an int.
    EXPECT_EQ(large.getCellIndex(Index3(1289, 1289, 1289)), 1290 * 1290 * 1290 - 1);
    Grid3 tooLarge;
    // 65536 * 65536 = 4,294,967,296 exceeds an int, so the size is refused and the grid keeps its
    // earlier 0 x 0 x 0 size.
    EXPECT_FALSE(tooLarge.setCellSize(Index3(65536, 65536, 1)));
    EXPECT_EQ(tooLarge.getCell3Size(), Index3(0, 0, 0));
    // Negative and undefined counts are refused as well.
    EXPECT_FALSE(tooLarge.setCellSize(Index3(-1, 2, 2)));
    EXPECT_FALSE(tooLarge.setCellSize(Index3(UNDEF_INT, 1, 1)));
    // Counts whose product overflows even 64 bits (a corrupt archive) are refused without overflow.
    // Regression: the product of the counts overflowed and such counts were accepted; mended in 1edbc01.
    EXPECT_FALSE(tooLarge.setCellSize(Index3(INT_MAX - 1, INT_MAX - 1, INT_MAX - 1)));
    // setNodeSize takes node counts, and cells are one fewer in each direction: 3 x 2 x 2 nodes
    // give 2 x 1 x 1 cells. The grid still accepts a size after the refusals above.
    EXPECT_TRUE(tooLarge.setNodeSize(Index3(3, 2, 2)));
    EXPECT_EQ(tooLarge.getCell3Size(), Index3(2, 1, 1));
}

TEST(Grid2Test, ColumnCornersRunClockwiseFromTheLowerLeft) {
    // With 4 x 3 cells, cell (2,1) has index 1 * 4 + 2 = 6. The nodes form a 5 x 4 lattice, so
    // node (4,3) has index 3 * 5 + 4 = 19.
    const Grid2 grid(Index2(4, 3));
    EXPECT_EQ(grid.getCellIndex(Index2(2, 1)), 6);
    EXPECT_EQ(grid.getCellFromCellIndex(6), Index2(2, 1));
    EXPECT_EQ(grid.getNodeIndex(Index2(4, 3)), 19);
    // Corner 0 is the cell's own node. The rest follow clockwise: (i, j+1), (i+1, j+1), (i+1, j).
    // Corner 4 and an undefined cell give an undefined Index2.
    EXPECT_EQ(Grid2::getNode(Index2(2, 1), 0), Index2(2, 1));
    EXPECT_EQ(Grid2::getNode(Index2(2, 1), 1), Index2(2, 2));
    EXPECT_EQ(Grid2::getNode(Index2(2, 1), 2), Index2(3, 2));
    EXPECT_EQ(Grid2::getNode(Index2(2, 1), 3), Index2(3, 1));
    EXPECT_EQ(Grid2::getNode(Index2(2, 1), 4), Index2());
    EXPECT_EQ(Grid2::getNode(Index2(UNDEF_INT, 1), 2), Index2());
}

TEST(CompassTest, NeighboursFollowTheSideNumbering) {
    const Index3 cell(5, 5, 5);
    EXPECT_EQ(getNextTo(cell, compass::SIDE_J_MINUS), Index3(5, 4, 5));
    EXPECT_EQ(getNextTo(cell, compass::SIDE_J_PLUS), Index3(5, 6, 5));
    EXPECT_EQ(getNextTo(cell, compass::SIDE_I_PLUS), Index3(6, 5, 5));
    EXPECT_EQ(getNextTo(cell, compass::SIDE_I_MINUS), Index3(4, 5, 5));
    EXPECT_EQ(getNextTo(cell, compass::SIDE_ABOVE), Index3(5, 5, 4));
    EXPECT_EQ(getNextTo(cell, compass::SIDE_BELOW), Index3(5, 5, 6));
    // A side number past the six sides gives an undefined cell.
    EXPECT_EQ(getNextTo(cell, static_cast<compass::CellSide>(6)), Index3());
    // Steps at the ends of the int range, from INT_MAX - 1 upward and from INT32_MIN downward,
    // give undefined, as does a step from an undefined cell.
    EXPECT_EQ(getNextTo(Index3(INT_MAX - 1, 0, 0), compass::SIDE_I_PLUS), Index3());
    EXPECT_EQ(getNextTo(Index3(), compass::SIDE_I_MINUS), Index3());
    EXPECT_EQ(getNextTo(Index2(5, 5), compass::DIR_J_MINUS), Index2(5, 4));
    // Plan directions combine an i step and a j step, so I_MINUS_J_PLUS takes (5,5) to (4,6).
    EXPECT_EQ(getNextTo(Index2(5, 5), compass::DIR_I_MINUS_J_PLUS), Index2(4, 6));
    EXPECT_EQ(getNextTo(Index2(5, 5), compass::DIR_I_PLUS_J_MINUS), Index2(6, 4));
    EXPECT_EQ(getNextTo(Index2(INT32_MIN, 5), compass::DIR_I_MINUS), Index2());
}

TEST(Cell3Test, BothDecompositionsGiveTheVolumeOfABrick) {
    // 2 x 3 x 4 brick in the corner order: bottom (i-, j-), (i-, j+), (i+, j+), (i+, j-), then the top.
    const Vertex3 corners[8] = {{0, 0, 0}, {0, 3, 0}, {2, 3, 0}, {2, 0, 0}, {0, 0, 4}, {0, 3, 4}, {2, 3, 4}, {2, 0, 4}};
    // The flag picks one of the two tetrahedral decompositions. Both must sum to the brick's 2 * 3
    // * 4 = 24, and each tetra, built from the corners its index quadruple names, must have
    // positive volume, so the corner order gives consistently oriented tetras.
    for (bool flag : {true, false}) {
        Cell3 cell(corners, flag);
        EXPECT_DOUBLE_EQ(cell.getVolume(), 24.0);
        for (int t = 0; t < Cell3::NO_TETRAS; ++t) {
            const int* q = cell.getTetra(t);
            EXPECT_GT(Cell3::getTetraVolume(corners[q[0]], corners[q[1]], corners[q[2]], corners[q[3]]), 0.0);
        }
    }
    Cell3 cell(corners, true);
    // The centre of the brick is (1, 1.5, 2), and the upper limit is its largest corner.
    EXPECT_EQ(cell.getCenter(), Vertex3(1.0, 1.5, 2.0));
    EXPECT_EQ(cell.getLimit().hi, Vertex3(2, 3, 4));
    // One undefined coordinate makes the whole cell undefined: volume, centre and limits all
    // become undefined.
    cell.setCorner(5, Vertex3(0, 3, UNDEF_DOUBLE));
    EXPECT_FALSE(cell.isDef());
    EXPECT_EQ(cell.getVolume(), UNDEF_DOUBLE);
    EXPECT_EQ(cell.getCenter(), Vertex3());
    EXPECT_FALSE(isDef(cell.getLimit().lo.x));
    // Corner 8 is outside 0..7, so it gives an undefined Vertex3.
    EXPECT_EQ(cell.getCorner(8), Vertex3());
}

TEST(Vertex3Test, HorizontalDistance) {
    // dx = 3 and dy = -4 at offsets of millions. true gives the squared horizontal distance, 25;
    // false gives 5. The z difference of 1400 is ignored in both.
    const Vertex3 a(1e6 + 3, 2e6, -500), b(1e6, 2e6 + 4, 900);
    EXPECT_EQ(a.getDistance2(b, true), 25.0);
    EXPECT_EQ(a.getDistance2(b, false), 5.0);
}

}  // namespace
