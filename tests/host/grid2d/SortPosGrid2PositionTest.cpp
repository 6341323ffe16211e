// Column searches by position: a column is found when its position lies in the box, not when only its box
// overlaps; items without a position (appended ones) are still found by overlap.
#include "host/grid2d/SortPosGrid2.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/pillargrid/Pillar.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

TEST(SortPosGrid2, PositionsDecideWhatFindIndicesLists) {
    // Three columns in a row whose boxes overlap their neighbours'; the last one's position lies outside its
    // own box (an inclined column).
    const std::vector<Window2> boxes = {Window2(Vertex2(0.0, 0.0), Vertex2(12.0, 10.0)),
                                        Window2(Vertex2(8.0, 0.0), Vertex2(22.0, 10.0)),
                                        Window2(Vertex2(18.0, 0.0), Vertex2(30.0, 10.0))};
    const std::vector<Vertex2> positions = {Vertex2(5.0, 5.0), Vertex2(15.0, 5.0), Vertex2(40.0, 5.0)};
    SortPosGrid2 sort;
    ASSERT_TRUE(sort.build(boxes, &positions));
    IntVector found;
    // The box (0..10) overlaps the boxes of columns 0 and 1, but only column 0's position lies in it.
    ASSERT_TRUE(sort.findIndices(Window2(Vertex2(0.0, 0.0), Vertex2(10.0, 10.0)), found, nullptr, true));
    EXPECT_EQ(found, IntVector{0});
    // Bounds inclusive; a position outside the item's box is found too.
    ASSERT_TRUE(sort.findIndices(Window2(Vertex2(15.0, 5.0), Vertex2(40.0, 5.0)), found, nullptr, true));
    EXPECT_EQ(found, (IntVector{1, 2}));
    EXPECT_FALSE(sort.findIndices(Window2(Vertex2(31.0, 0.0), Vertex2(39.0, 10.0)), found, nullptr, true));
    // The overlap query is unchanged.
    ASSERT_TRUE(sort.getIndices(Window2(Vertex2(0.0, 0.0), Vertex2(10.0, 10.0)), found));
    EXPECT_EQ(found, (IntVector{0, 1}));
    // Positions that are not one per box are refused.
    const std::vector<Vertex2> short_ = {Vertex2(5.0, 5.0)};
    EXPECT_FALSE(sort.build(boxes, &short_));
}

// The sort grid of a grid gives each column the mean x, y of its pillars' end points, so that on a grid of
// inclined pillars a box search lists exactly the columns whose positions a scan finds in the box.
TEST(SortPosGrid2, GridColumnsAreFoundByTheirPillarPositions) {
    fixtures::GridSpec spec;
    spec.cells = Index3(9, 7, 3);
    spec.cellSize = Vertex3(50.0, 40.0, 10.0);
    spec.origin = Vertex3(1e6, 2e6, -1500.0);
    spec.rotation = 20.0;
    spec.tilt = Vertex2(0.3, -0.2);
    const shared::Ptr<PillarGrid2> grid = fixtures::makeGrid(spec);
    const SortPosGrid2* sort = grid->getSortGrid();
    ASSERT_NE(sort, nullptr);
    std::vector<Vertex2> positions;
    for (int j = 0; j < spec.cells.j; ++j)
        for (int i = 0; i < spec.cells.i; ++i) {
            double x = 0.0, y = 0.0;
            for (int c = 0; c < 4; ++c) {
                const Pillar* p = grid->getPillarAt(Grid2::getNode(Index2(i, j), c));
                x += p->getTop().x + p->getBottom().x;
                y += p->getTop().y + p->getBottom().y;
            }
            positions.emplace_back(x / 8.0, y / 8.0);
        }
    std::mt19937 random(3);
    std::uniform_real_distribution<double> offset(-100.0, 500.0), size(0.0, 150.0);
    IntVector found;
    for (int q = 0; q < 200; ++q) {
        const Vertex2 lo(1e6 + offset(random), 2e6 + offset(random));
        const Window2 box(lo, Vertex2(lo.x + size(random), lo.y + size(random)));
        IntVector expected;
        for (size_t n = 0; n < positions.size(); ++n)
            if (positions[n].x >= box.lo.x && positions[n].x <= box.hi.x && positions[n].y >= box.lo.y &&
                positions[n].y <= box.hi.y)
                expected.push_back(static_cast<int>(n));
        EXPECT_EQ(sort->findIndices(box, found, nullptr, true), !expected.empty());
        EXPECT_EQ(found, expected) << q;
    }
}

}  // namespace
