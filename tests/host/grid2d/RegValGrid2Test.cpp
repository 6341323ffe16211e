// Regular value grids and matrices: node positions, node values, definitions and the node walk.
#include "host/grid2d/AllNodeItr.h"
#include "host/grid2d/RegValGrid2.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tolerance for positions computed through a rotation, where exact equality could fail on
// rounding.
constexpr double kTolerance = 1e-9;

TEST(RegValGrid2, MatrixIsAUnitLatticeOfZeros) {
    // A matrix places node (i, j) at (i, j) and starts with every value 0 and every node defined.
    shared::Ptr<RegValGrid2> m = RegValGrid2::createMatrix(Index2(4, 3));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getNodeCounts(), Index2(4, 3));
    EXPECT_EQ(m->getNoNodes(), 12);
    EXPECT_EQ(m->getNodePosition(Index2(3, 2)), Vertex2(3.0, 2.0));
    EXPECT_EQ(m->getNodePosition(Index2(4, 0)), Vertex2());
    EXPECT_EQ(m->getDefValueAt(Index2(2, 1)), 0.0);
    m->setValueAt(Index2(2, 1), 5.0);
    m->setNodeDefAt(Index2(0, 0), false);
    EXPECT_TRUE(m->calculateByConstant(oper::MULTIPLY, 2.0));
    EXPECT_EQ(m->getDefValueAt(Index2(2, 1)), 10.0);
    EXPECT_EQ(m->getDefValueAt(Index2(0, 0)), UNDEF_DOUBLE);
    // Dividing by 0 gives undefined results, and each such result undefines its node instead of
    // being stored.
    EXPECT_TRUE(m->calculateByConstant(oper::DIVIDE, 0.0));  // undefined results undefine their nodes
    EXPECT_FALSE(m->isNodeDefAt(Index2(2, 1)));
    m->setValueAt(Index2(9, 9), 1.0);  // outside: ignored
    EXPECT_EQ(m->getValueAt(Index2(9, 9)), UNDEF_DOUBLE);
    // Each count with a side below 2 is refused, and so is an undefined count.
    for (const Index2& bad : {Index2(1, 3), Index2(3, 1), Index2(0, 0), Index2(UNDEF_INT, 2)})
        EXPECT_FALSE(RegValGrid2::createMatrix(bad));
}

TEST(RegValGrid2, SpreadsNodesOverTheWindowAndTurnsThem) {
    // 4 x 3 nodes over a 300 by 100 window space the nodes 100 apart in x and 50 in y, so the last
    // node lands on window.hi.
    const Window2 window(Vertex2(1e6, 2e6), Vertex2(1e6 + 300.0, 2e6 + 100.0));
    shared::Ptr<RegValGrid2> g = RegValGrid2::create(Index2(4, 3), window, Angle::null());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->getNodePosition(Index2(3, 2)), window.hi);
    EXPECT_EQ(g->getNodePosition(Index2(1, 1)), Vertex2(1e6 + 100.0, 2e6 + 50.0));
    // A 90 degree mathematical angle turns the grid counterclockwise about window.lo, moving node
    // (3, 0) from 300 east to 300 north. The compass angle below turns it the other way, to 300
    // south.
    shared::Ptr<RegValGrid2> turned = RegValGrid2::create(Index2(4, 3), window, Angle::fromDegrees(90.0, Angle::MATH));
    const Vertex2 p = turned->getNodePosition(Index2(3, 0));
    EXPECT_NEAR(p.x, 1e6, kTolerance);
    EXPECT_NEAR(p.y, 2e6 + 300.0, kTolerance);
    const Vertex2 q =
        RegValGrid2::create(Index2(4, 3), window, Angle::fromDegrees(90.0))->getNodePosition(Index2(3, 0));
    EXPECT_NEAR(q.y, 2e6 - 300.0, kTolerance);  // a compass angle turns clockwise
    // A reversed window, an undefined window or an undefined angle refuses creation.
    EXPECT_FALSE(RegValGrid2::create(Index2(4, 3), Window2(window.hi, window.lo), Angle::null()));
    EXPECT_FALSE(RegValGrid2::create(Index2(4, 3), Window2::undef(), Angle::null()));
    EXPECT_FALSE(RegValGrid2::create(Index2(4, 3), window, Angle::undef()));
    shared::Ptr<RegValGrid2> copy = RegValGrid2::duplicate(g.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getNodePosition(Index2(3, 2)), window.hi);
}

TEST(AllNodeItr, WalksRowByRow) {
    shared::Ptr<RegValGrid2> m = RegValGrid2::createMatrix(Index2(3, 2));
    m->setNodeDefAt(Index2(1, 0), false);
    m->setNodeDefAt(Index2(2, 1), false);
    std::vector<Index2> all, defined;
    // With both flags false, the walk visits all six nodes row by row and reports a default
    // position. With both true, it skips the undefined nodes and reports each node's position,
    // which for a matrix is (i, j).
    for (AllNodeItr it(*m, false, false); it.more(); it.next()) {
        all.push_back(it.getNode());
        EXPECT_EQ(it.getPosition(), Vertex2());
    }
    AllNodeItr it(*m, true, true);
    for (it.first(); it.more(); it.next()) {
        defined.push_back(it.getNode());
        EXPECT_EQ(it.getPosition(), Vertex2(it.getNode().i, it.getNode().j));
    }
    EXPECT_EQ(all, (std::vector<Index2>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(defined, (std::vector<Index2>{{0, 0}, {2, 0}, {0, 1}, {1, 1}}));
    // Calling next past the end keeps the iterator exhausted. A grid with no defined node gives an
    // empty walk from the start.
    it.next();  // past the end stays there
    EXPECT_FALSE(it.more());
    m->setAllNodeDefs(false);
    EXPECT_FALSE(AllNodeItr(*m, true, true).more());
}

}  // namespace
