/*
 * Tests PosGrid2, a grid set up by a node count, an origin and an x and a y step. The tests cover
 * node positions and window-to-node ranges, arithmetic that touches only defined nodes,
 * extrapolation growing ring by ring, and bilinear interpolation through its Surface base. Each
 * test builds its own grid, so no state passes between them.
 */
#include "host/grid2d/PosGrid2.h"

#include <gtest/gtest.h>

namespace {

// 4 x 3 nodes from (1000, 2000) with step 10 in x and 5 in y put the last node at (1030, 2010).
shared::Ptr<PosGrid2> makeGrid() { return PosGrid2::create(Index2(4, 3), Vertex2(1000.0, 2000.0), 10.0, 5.0); }

TEST(PosGrid2, NodesAndRanges) {
    shared::Ptr<PosGrid2> g = makeGrid();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->getNoNodes(), 12);
    EXPECT_EQ(g->getNodePosition(Index2(3, 2)), Vertex2(1030.0, 2010.0));
    // An index past the grid yields a default Vertex2 instead of a position.
    EXPECT_EQ(g->getNodePosition(Index2(4, 0)), Vertex2());
    Index2 lo, hi;
    // The window's x span 1005 to 1020 holds nodes 1 and 2 at 1010 and 1020. Its y span 1990 to
    // 2004 holds only row 0 at 2000.
    ASSERT_TRUE(g->findNodeRange(Window2(Vertex2(1005.0, 1990.0), Vertex2(1020.0, 2004.0)), lo, hi));
    EXPECT_EQ(lo, Index2(1, 0));
    EXPECT_EQ(hi, Index2(2, 0));
    // x 1001 to 1002 falls between nodes 0 and 1, so no node lies inside and false is returned. An
    // undefined window also returns false.
    EXPECT_FALSE(g->findNodeRange(Window2(Vertex2(1001.0, 2001.0), Vertex2(1002.0, 2002.0)), lo, hi));
    EXPECT_FALSE(g->findNodeRange(Window2(), lo, hi));
    // Fewer than two nodes along x, or a zero step, refuses creation.
    EXPECT_FALSE(PosGrid2::create(Index2(1, 3), Vertex2(0, 0), 1.0, 1.0));
    EXPECT_FALSE(PosGrid2::create(Index2(2, 3), Vertex2(0, 0), 0.0, 1.0));
}

TEST(PosGrid2, OperationsActOnDefinedNodes) {
    shared::Ptr<PosGrid2> g = makeGrid();
    g->calculateByConstant(oper::SET, 6.0);
    g->setNodeDefAt(Index2(0, 0), false);
    // MULTIPLY skips the undefined node (0, 0), which keeps 6, while the defined nodes become 12.
    g->calculateByConstant(oper::MULTIPLY, 2.0);
    EXPECT_EQ(g->getValueAt(Index2(0, 0)), 6.0);
    EXPECT_EQ(g->getDefValueAt(Index2(1, 0)), 12.0);

    shared::Ptr<PosGrid2> weights = PosGrid2::duplicate(g.get());
    weights->calculateByConstant(oper::SET, 4.0);
    weights->setValueAt(Index2(2, 0), 0.0);
    // 12 divided by the weight 4 gives 3. The zero weight at (2, 0) undefines that node instead of
    // storing a value. A null surface makes the call return false.
    ASSERT_TRUE(g->calculateBySurface(oper::DIVIDE, weights.get()));
    EXPECT_EQ(g->getDefValueAt(Index2(1, 0)), 3.0);
    EXPECT_FALSE(g->isNodeDefAt(Index2(2, 0)));  // divided by 0
    EXPECT_FALSE(g->calculateBySurface(oper::DIVIDE, nullptr));

    // Every defined node now holds 3, so eliminating values equal to 3 undefines them all, and
    // update leaves the z limit undefined.
    g->eliminateByConstant(oper::EQUAL, 3.0);
    EXPECT_FALSE(g->isNodeDefAt(Index2(1, 1)));
    g->update();
    EXPECT_EQ(g->getLimit().lo.z, UNDEF_DOUBLE);  // no defined node left
}

TEST(PosGrid2, ExtrapolationGrowsOneRingPerPass) {
    // Only node (0, 0) is defined, with 8. Two passes spread it two rings with diagonals included,
    // so (1, 1) and (2, 0) get 8, while (3, 0), three steps away, stays undefined.
    shared::Ptr<PosGrid2> g = PosGrid2::create(Index2(5, 1 + 1), Vertex2(0, 0), 1.0, 1.0);
    g->calculateByConstant(oper::SET, 0.0);
    g->setAllNodeDefs(false);
    g->setValueAt(Index2(0, 0), 8.0);
    g->setNodeDefAt(Index2(0, 0), true);
    ASSERT_TRUE(g->expandAndExtrapolate(2, false));
    EXPECT_EQ(g->getDefValueAt(Index2(1, 1)), 8.0);
    EXPECT_EQ(g->getDefValueAt(Index2(2, 0)), 8.0);
    EXPECT_FALSE(g->isNodeDefAt(Index2(3, 0)));
}

// Regression: a radius near INT_MAX ran the ring loop past the int range; mended in 4e3ab62.
TEST(PosGrid2, ExtrapolationRadiusBeyondTheGridReachesEveryNode) {
    // A radius of INT32_MAX must still carry the single value from corner (3, 2) across to the
    // opposite corner (0, 0).
    shared::Ptr<PosGrid2> g = PosGrid2::create(Index2(4, 3), Vertex2(0, 0), 1.0, 1.0);
    g->setAllNodeDefs(false);
    g->setValueAt(Index2(3, 2), 5.0);
    g->setNodeDefAt(Index2(3, 2), true);
    ASSERT_TRUE(g->extrapolate(1, INT32_MAX, 0));
    EXPECT_EQ(g->getDefValueAt(Index2(0, 0)), 5.0);
}

TEST(PosGrid2, InterpolatesAsASurfaceWhereItsNodesAreDefined) {
    // 3 x 2 nodes from (1e6, 2e6), steps 10 and 20; value = x offset + y offset.
    shared::Ptr<PosGrid2> g = PosGrid2::create(Index2(3, 2), Vertex2(1.0e6, 2.0e6), 10.0, 20.0);
    // The values form a plane, so bilinear interpolation reproduces it exactly: offset (5, 10)
    // lies in cell (0, 0) and gives 5 + 10 = 15.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) g->setValueAt(Index2(i, j), 10.0 * i + 20.0 * j);
    const Surface& surface = *g;
    Index2 node;
    bool inside = false;
    EXPECT_NEAR(surface.interpolate(Vertex2(1.0e6 + 5.0, 2.0e6 + 10.0), &node, &inside), 15.0, 1e-9);
    EXPECT_EQ(node, Index2(0, 0));
    EXPECT_TRUE(inside);
    // Offset (20, 20) lies on the last node row and column and gives 20 + 20 = 40.
    EXPECT_NEAR(surface.interpolate(Vertex2(1.0e6 + 20.0, 2.0e6 + 20.0), &node, nullptr), 40.0, 1e-9);
    EXPECT_EQ(node, Index2(1, 0));  // the last node row and column use the cell before them
    EXPECT_EQ(surface.interpolate(Vertex2(1.0e6 - 1.0, 2.0e6), nullptr, &inside), UNDEF_DOUBLE);
    EXPECT_FALSE(inside);
    EXPECT_EQ(surface.interpolate(Vertex2(UNDEF_DOUBLE, 2.0e6), nullptr, nullptr), UNDEF_DOUBLE);

    // An undefined node spoils the two cells around it, not the others.
    g->setNodeDefAt(Index2(0, 1), false);
    // Undefining node (0, 1) spoils cell (0, 0). Offset (15, 10) lies in cell (1, 0) and still
    // gives 15 + 10 = 25. Setting (2, 0) to UNDEF_DOUBLE spoils that cell too, even though that
    // node's flag remains set.
    EXPECT_EQ(surface.interpolate(Vertex2(1.0e6 + 5.0, 2.0e6 + 10.0), nullptr, nullptr), UNDEF_DOUBLE);
    EXPECT_NEAR(surface.interpolate(Vertex2(1.0e6 + 15.0, 2.0e6 + 10.0), nullptr, nullptr), 25.0, 1e-9);
    g->setValueAt(Index2(2, 0), UNDEF_DOUBLE);
    EXPECT_EQ(surface.interpolate(Vertex2(1.0e6 + 15.0, 2.0e6 + 10.0), nullptr, nullptr), UNDEF_DOUBLE);
    EXPECT_TRUE(g->isA(Surface::ID));
}

}  // namespace
