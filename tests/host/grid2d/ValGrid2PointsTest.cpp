// Value grids made by node count, whose nodes carry points, and the outline of their defined nodes.
#include "host/grid2d/PointValGrid2.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/shapes/Polygons3.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// Map coordinates far from the origin, as real projects have them.
constexpr double X0 = 1e6;
constexpr double Y0 = 2e6;

// A grid of ni x nj nodes at (X0 + 10 i, Y0 + 10 j), value 100 i + j, the listed nodes undefined.
shared::Ptr<ValGrid2> lattice(int ni, int nj, const std::vector<Index2>& undefined = {}) {
    shared::Ptr<ValGrid2> grid = ValGrid2::create(Index2(ni, nj));
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i)
            grid->setNodePoint(Index2(i, j), Vertex3(X0 + 10.0 * i, Y0 + 10.0 * j, 100.0 * i + j));
    for (const Index2& node : undefined) grid->setNodeDefAt(node, false);
    return grid;
}

// Twice the signed area of the outline in x and y: positive counter-clockwise.
double signedArea2(const Polygon3& outline) {
    double sum = 0.0;
    for (int n = 0; n < outline.getSize(); ++n) {
        const Vertex3 a = outline.getAt(n), b = outline.getAt((n + 1) % outline.getSize());
        sum += (a.x - X0) * (b.y - Y0) - (b.x - X0) * (a.y - Y0);
    }
    return sum;
}

TEST(ValGrid2Points, CreateByNodeCountGivesPositionedNodes) {
    shared::Ptr<ValGrid2> grid = ValGrid2::create(Index2(3, 2));
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isA(PointValGrid2::ID));
    EXPECT_TRUE(grid->isNodeDefAt(Index2(2, 1)));
    EXPECT_EQ(grid->getValueAt(Index2(2, 1)), 0.0);
    EXPECT_FALSE(isDef(grid->getNodePoint(Index2(2, 1)).x));

    grid->setNodeDefAt(Index2(1, 1), false);
    grid->setNodePoint(Index2(1, 1), Vertex3(X0, Y0, -1500.0));
    EXPECT_EQ(grid->getNodePoint(Index2(1, 1)), Vertex3(X0, Y0, -1500.0));
    EXPECT_FALSE(grid->isNodeDefAt(Index2(1, 1)));  // the flag is the caller's
    EXPECT_EQ(grid->getNodePoint(Index2(3, 0)), Vertex3());
    for (const Index2& bad : {Index2(1, 4), Index2(4, 1), Index2(UNDEF_INT, 3)}) EXPECT_FALSE(ValGrid2::create(bad));

    // A regular lattice keeps its positions and takes only the value.
    shared::Ptr<RegValGrid2> regular = RegValGrid2::createMatrix(Index2(2, 2));
    regular->setNodePoint(Index2(1, 1), Vertex3(50.0, 60.0, 7.0));
    EXPECT_EQ(regular->getNodePoint(Index2(1, 1)), Vertex3(1.0, 1.0, 7.0));
}

TEST(ValGrid2Points, BoundaryOfAFullLatticeRunsRoundItsEdgeNodes) {
    shared::Ptr<ValGrid2> grid = lattice(4, 3);
    shared::Ptr<Polygons3> outlines = Polygons3::create();
    ASSERT_TRUE(grid->findBoundary(*outlines, true));
    ASSERT_EQ(outlines->getSize(), 1);
    const shared::Ptr<Polygon3> outline = outlines->getAt(0);
    EXPECT_TRUE(outline->isClosed());
    ASSERT_EQ(outline->getSize(), 10);  // the edge nodes of 4 x 3, each once
    std::set<std::pair<int, int>> seen;
    for (int n = 0; n < outline->getSize(); ++n) {
        const Vertex3 p = outline->getAt(n);
        const int i = static_cast<int>((p.x - X0) / 10.0), j = static_cast<int>((p.y - Y0) / 10.0);
        EXPECT_TRUE(i == 0 || i == 3 || j == 0 || j == 2) << i << "," << j;
        EXPECT_EQ(p.z, 100.0 * i + j);  // the node's value rides along as z
        seen.insert({i, j});
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_DOUBLE_EQ(signedArea2(*outline), 2.0 * 30.0 * 20.0);
    EXPECT_TRUE(outlines->contains(Vertex2(X0 + 15.0, Y0 + 5.0)));
    EXPECT_FALSE(outlines->contains(Vertex2(X0 + 35.0, Y0 + 5.0)));

    // The open form ends where it began.
    shared::Ptr<Polygons3> open = Polygons3::create();
    ASSERT_TRUE(grid->findBoundary(*open, false));
    ASSERT_EQ(open->getAt(0)->getSize(), 11);
    EXPECT_FALSE(open->getAt(0)->isClosed());
    EXPECT_EQ(open->getAt(0)->getAt(10), open->getAt(0)->getAt(0));
}

TEST(ValGrid2Points, BoundaryOfAHoleAndOfCellsTouchingAtACorner) {
    // 5 x 5 nodes without the middle one: a ring of cells, outlined outside (16 nodes, counter-clockwise)
    // and round the hole (8 nodes, clockwise).
    shared::Ptr<Polygons3> ring = Polygons3::create();
    ASSERT_TRUE(lattice(5, 5, {Index2(2, 2)})->findBoundary(*ring, true));
    ASSERT_EQ(ring->getSize(), 2);
    std::multiset<int> sizes;
    for (int n = 0; n < 2; ++n) {
        const Polygon3& outline = *ring->getAt(n);
        sizes.insert(outline.getSize());
        EXPECT_DOUBLE_EQ(signedArea2(outline), outline.getSize() == 16 ? 2.0 * 1600.0 : -2.0 * 400.0);
    }
    EXPECT_EQ(sizes, (std::multiset<int>{8, 16}));

    // 3 x 3 nodes without two opposite corners: cells (0, 0) and (1, 1) meet at node (1, 1) only, and part
    // into two outlines of four nodes each.
    shared::Ptr<Polygons3> pair = Polygons3::create();
    ASSERT_TRUE(lattice(3, 3, {Index2(2, 0), Index2(0, 2)})->findBoundary(*pair, true));
    ASSERT_EQ(pair->getSize(), 2);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(pair->getAt(n)->getSize(), 4);
        EXPECT_DOUBLE_EQ(signedArea2(*pair->getAt(n)), 2.0 * 100.0);
    }

    // No cell with four usable corners: no outline, nothing appended. A node without position is unusable.
    shared::Ptr<Polygons3> none = Polygons3::create();
    EXPECT_FALSE(lattice(3, 3, {Index2(1, 1)})->findBoundary(*none, true));
    EXPECT_FALSE(ValGrid2::create(Index2(2, 2))->findBoundary(*none, true));
    EXPECT_EQ(none->getSize(), 0);
}

}  // namespace
