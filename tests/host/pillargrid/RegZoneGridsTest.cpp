// The regular zone grids of a pillar grid and the rotation matrix of the search body.
#include <gtest/gtest.h>

#include "host/geometry/RotationMatrix.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/RegZoneGrids.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// Layers of 2, 4 | 6 | 3, 3, 3 thick: zone thicknesses 6, 6 and 9.
shared::Ptr<PillarGrid2> zonedGrid() {
    fixtures::GridSpec spec;
    spec.cells = Index3(3, 2, 6);
    spec.cellSize = Vertex3(20.0, 10.0, 1.0);
    spec.layerThickness = {2.0, 4.0, 6.0, 3.0, 3.0, 3.0};
    spec.origin = Vertex3(1e6, 2e6, -1000.0);
    spec.faultI = 2;
    spec.faultThrow = 5.0;
    return fixtures::makeGrid(spec);
}

TEST(RegZoneGrids, StacksOneRegularBoxPerRunOfEqualZone) {
    auto grid = zonedGrid();
    // Only three zone indices are given for the six layers of zonedGrid, so no zone grid is built
    // and the result is null.
    EXPECT_EQ(grid->createRegularZoneGrids(IntVector{0, 0, 1}), nullptr);  // lacks layers
    // Layers 0 and 1 form zone 0 (2 + 4 = 6), layer 2 forms zone 1 (6), and layers 3 to 5 form
    // zone 2 (9), with one box stacked per zone.
    auto zones = grid->createRegularZoneGrids(IntVector{0, 0, 1, 2, 2, 2});
    ASSERT_NE(zones, nullptr);
    // From the bottom: zone 2 (9 thick, 3 layers of 3), zone 1 (6), zone 0 (6 thick, 2 layers of 3).
    const double expectedZ[6] = {19.5, 16.5, 12.0, 7.5, 4.5, 1.5};
    // k = 0 is the highest cell of a box that is 21 thick. Zone 0 splits its 6 into two layers of
    // 3 with centres 19.5 and 16.5, zone 1 is centred at 15 - 3 = 12, and zone 2 has centres 7.5,
    // 4.5 and 1.5. Cell (1, 1) sits at 1.5 * 20 = 30 and 1.5 * 10 = 15, even though the grid
    // origin is at 1e6, 2e6.
    for (int k = 0; k < 6; ++k) {
        const Vertex3 c = zones->getCellCenter(Index3(1, 1, k));
        EXPECT_NEAR(c.x, 30.0, 1e-9);
        EXPECT_NEAR(c.y, 15.0, 1e-9);
        EXPECT_NEAR(c.z, expectedZ[k], 1e-9) << k;
    }
    // i = 3 is one past the last of the 3 columns, and k = -1 is below the first layer, so both
    // centres are undefined.
    EXPECT_FALSE(isDef(zones->getCellCenter(Index3(3, 0, 0)).x));
    EXPECT_FALSE(isDef(zones->getCellCenter(Index3(0, 0, -1)).z));

    Index3 lo, hi;
    // A cell is counted when its centre lies in the window, ends included. The x centres 10, 30
    // and 50 give i 0..2, the y centre 5 gives j = 0, and the z centres 12, 7.5 and 4.5 give k
    // 2..4.
    ASSERT_TRUE(zones->findCellIndexLimit(Window3(Vertex3(5.0, 0.0, 4.5), Vertex3(50.0, 5.0, 12.0)), lo, hi));
    EXPECT_EQ(lo, Index3(0, 0, 2));
    EXPECT_EQ(hi, Index3(2, 0, 4));
    // The x range 11..29 crosses columns 0 and 1 but holds neither centre 10 nor centre 30, so no
    // cell is found.
    EXPECT_FALSE(zones->findCellIndexLimit(Window3(Vertex3(11.0, 0.0, 0.0), Vertex3(29.0, 20.0, 30.0)), lo, hi));
    EXPECT_FALSE(zones->findCellIndexLimit(Window3(Vertex3(1e300, 0.0, 0.0), Vertex3(2e300, 20.0, 30.0)), lo, hi));
    EXPECT_FALSE(zones->findCellIndexLimit(Window3::undef(), lo, hi));
}

TEST(RotationMatrix, NormalisesAxesAndTurnsBothWays) {
    RotationMatrix m;
    // The lengths 5, 10 and 2 are divided out, so the axes become (0.6, 0.8, 0), (-0.8, 0.6, 0)
    // and (0, 0, 1).
    m.setCoordinateSystem(Vertex3(3.0, 4.0, 0.0), Vertex3(-8.0, 6.0, 0.0), Vertex3(0.0, 0.0, 2.0));
    EXPECT_TRUE(m.getAxis(0).isAlmostEqual(Vertex3(0.6, 0.8, 0.0), 1e-12));
    const Vertex3 p(1.0, 2.0, 3.0);
    // getRotated takes the local x unit onto axis 0. getWorld undoes it, and the two calls
    // round-trip p in either order.
    EXPECT_TRUE(m.getRotated(Vertex3(1.0, 0.0, 0.0)).isAlmostEqual(Vertex3(0.6, 0.8, 0.0), 1e-12));
    EXPECT_TRUE(m.getWorld(m.getRotated(p)).isAlmostEqual(p, 1e-12));
    EXPECT_TRUE(m.getRotated(m.getWorld(p)).isAlmostEqual(p, 1e-12));
}

}  // namespace
