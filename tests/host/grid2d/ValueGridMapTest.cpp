// Value grids as the variogram map uses them: the cell of a separation, moving a grid, node by node
// division, a value grid made from a position grid and the statistics of a position grid.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/grid2d/AllNodeItr.h"
#include "host/grid2d/PosGrid2.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/math/StatDesc.h"

namespace {

// 3 x 3 nodes over 200 m give cells of 100 m. The cases cover points inside, points on the outer
// edge (both -100 and 100 count as inside, with 100 assigned to the last cell), points just
// outside, and an undefined x.
TEST(RegValGrid2, FindCellFastAndTranslate) {
    // 3 x 3 nodes on [-100, 100]^2: cells of 100.
    shared::Ptr<RegValGrid2> grid =
        RegValGrid2::create(Index2(3, 3), Window2(Vertex2(-100.0, -100.0), Vertex2(100.0, 100.0)), Angle::null());
    ASSERT_TRUE(grid);
    struct Case {
        double x, y;
        bool inside;
        Index2 cell;
    };
    const Case cases[] = {
        {50.0, 30.0, true, Index2(1, 1)}, {-50.0, -30.0, true, Index2(0, 0)}, {-100.0, -100.0, true, Index2(0, 0)},
        {0.0, 0.0, true, Index2(1, 1)},   {100.0, 100.0, true, Index2(1, 1)}, {100.0, -100.0, true, Index2(1, 0)},
        {100.001, 0.0, false, Index2()},  {0.0, -100.5, false, Index2()},     {UNDEF_DOUBLE, 0.0, false, Index2()}};
    for (const Case& c : cases) {
        Index2 cell;
        EXPECT_EQ(grid->findCellFast(c.x, c.y, cell), c.inside) << c.x << " " << c.y;
        if (c.inside) { EXPECT_EQ(cell, c.cell) << c.x << " " << c.y; }
    }
    grid->setValueAt(Index2(1, 1), 4.0);
    grid->setNodeDefAt(Index2(0, 0), false);
    // translate shifts the lattice by x and y and adds z to defined values: node (1, 1) becomes 4
    // + 1 = 5, while undefined node (0, 0) keeps 0.
    grid->translate(Vertex3(50.0, 50.0, 1.0));
    EXPECT_EQ(grid->getNodePosition(Index2(0, 0)), Vertex2(-50.0, -50.0));
    EXPECT_EQ(grid->getDefValueAt(Index2(1, 1)), 5.0);
    EXPECT_EQ(grid->getValueAt(Index2(0, 0)), 0.0);  // undefined nodes keep their values
    Index2 cell;
    // Before the 50 m shift, x = 149 would lie outside the lattice, so finding cell (1, 0) here
    // shows findCellFast uses the moved origin.
    ASSERT_TRUE(grid->findCellFast(149.0, -49.0, cell));
    EXPECT_EQ(cell, Index2(1, 0));
    grid->postProcess(2, true, false);  // does nothing
    EXPECT_EQ(grid->getDefValueAt(Index2(1, 1)), 5.0);
}

// sums is divided by counts node by node. A node becomes undefined where the divisor is 0 or
// undefined, and mismatched node counts or a null grid make the call return false.
TEST(ValGrid2, CalculateBySurfaceDividesNodeByNode) {
    const Window2 window(Vertex2(0.0, 0.0), Vertex2(1.0, 1.0));
    shared::Ptr<RegValGrid2> sums = RegValGrid2::create(Index2(2, 2), window, Angle::null());
    shared::Ptr<RegValGrid2> counts = RegValGrid2::create(Index2(2, 2), window, Angle::null());
    sums->setValueAt(Index2(0, 0), 6.0);
    counts->setValueAt(Index2(0, 0), 3.0);
    sums->setValueAt(Index2(1, 0), 6.0);  // count 0 there
    sums->setValueAt(Index2(0, 1), 6.0);
    counts->setValueAt(Index2(0, 1), 2.0);
    counts->setNodeDefAt(Index2(0, 1), false);
    ASSERT_TRUE(sums->calculateBySurface(oper::DIVIDE, counts.get(), false));
    // 6 / 3 = 2 at the one node where both grids hold usable values.
    EXPECT_EQ(sums->getDefValueAt(Index2(0, 0)), 2.0);
    EXPECT_FALSE(sums->isNodeDefAt(Index2(1, 0)));  // division by 0
    EXPECT_FALSE(sums->isNodeDefAt(Index2(0, 1)));  // undefined in the other
    shared::Ptr<RegValGrid2> other = RegValGrid2::create(Index2(3, 2), window, Angle::null());
    EXPECT_FALSE(sums->calculateBySurface(oper::DIVIDE, other.get(), false));
    EXPECT_FALSE(sums->calculateBySurface(oper::DIVIDE, static_cast<const ValGrid2*>(nullptr), false));
}

TEST(ValGrid2, MadeFromAPositionGrid) {
    shared::Ptr<PosGrid2> surface = PosGrid2::create(Index2(3, 2), Vertex2(1e6, 2e6), 25.0, 10.0);
    ASSERT_TRUE(surface);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) surface->setValueAt(Index2(i, j), i + 10.0 * j);
    surface->setNodeDefAt(Index2(1, 1), false);
    // A position grid is not a value grid, so narrow returns null; create builds a new value grid
    // from it instead.
    EXPECT_EQ(ValGrid2::narrow(surface.get()), nullptr);
    shared::Ptr<ValGrid2> values = ValGrid2::create(surface.get());
    ASSERT_TRUE(values);
    EXPECT_EQ(values->getNodeCounts(), Index2(3, 2));
    std::vector<Vertex3> points;
    // Points come out row by row with i fastest: index 2 is node (2, 0) at x + 2 * 25, and index 3
    // is node (0, 1) at y + 10, each carrying its value as z.
    ASSERT_TRUE(values->findNodePoints(points));
    ASSERT_EQ(points.size(), 6U);
    EXPECT_EQ(points[2], Vertex3(1e6 + 50.0, 2e6, 2.0));
    EXPECT_EQ(points[3], Vertex3(1e6, 2e6 + 10.0, 10.0));
    EXPECT_EQ(points[4].z, UNDEF_DOUBLE);  // undefined node
    EXPECT_EQ(ValGrid2::create(nullptr), nullptr);

    StatDesc stats;
    // The statistics cover only the five defined nodes; node (1, 1), whose value was set to 11, is
    // left out.
    ASSERT_TRUE(surface->findStatDesc(stats));
    EXPECT_EQ(stats.getDefCount(), 5);
    EXPECT_DOUBLE_EQ(stats.getMean(), (0.0 + 1.0 + 2.0 + 10.0 + 12.0) / 5.0);
}

}  // namespace
