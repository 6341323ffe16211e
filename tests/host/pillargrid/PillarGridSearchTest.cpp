#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "host/geometry/Angle.h"
#include "host/pillargrid/PillarGrid2.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

using fixtures::GridSpec;
using fixtures::makeBoxCell;

IntVector ints(std::initializer_list<int> values) { return IntVector(values); }

// A fine 4 x 4 x 4 grid of half-unit cells under a coarse 2 x 2 x 2 grid of unit cells, both with their top
// at the origin's elevation; at the origin and at map coordinates.
class FineUnderCoarseTest : public ::testing::TestWithParam<fixtures::GridOriginCase> {
protected:
    void SetUp() override {
        fine_ = fixtures::makeBoxGrid(Index3(4, 4, 4), Vertex3(0.5, 0.5, 0.5), GetParam().origin);
        coarse_ = fixtures::makeBoxGrid(Index3(2, 2, 2), Vertex3(1.0, 1.0, 1.0), GetParam().origin);
    }
    Cell3 coarseCell(const Index3& cell) const {
        Cell3 result;
        EXPECT_TRUE(coarse_->findCell3(cell, result, false));
        return result;
    }
    // A box cell given relative to the grids' top corner.
    Cell3 box(const Vertex3& lo, const Vertex3& hi) const {
        const Vertex3 o = GetParam().origin;
        return makeBoxCell(o + lo, o + hi, true);
    }
    shared::Ptr<PillarGrid2> fine_, coarse_;
};

TEST_P(FineUnderCoarseTest, CellsOfACoarseCellByVolumeByCentreAndByPlanOutline) {
    const Cell3 target = coarseCell(Index3(0, 0, 0));
    const IntVector eight = ints({0, 1, 4, 5, 16, 17, 20, 21});
    IntVector cells{99};
    EXPECT_TRUE(fine_->findCellsIntersecting(target, cells, false, 0, 2));
    EXPECT_EQ(cells, eight);
    EXPECT_TRUE(fine_->findCellsIntersecting(target, cells, true, 0, 2));
    EXPECT_EQ(cells, eight);
    EXPECT_TRUE(fine_->findCellsIntersecting(target, cells, false, 1, 2));
    EXPECT_EQ(cells, ints({16, 17, 20, 21}));
    EXPECT_TRUE(fine_->findCellsIntersecting(target, cells, true, 1, 2));
    EXPECT_EQ(cells, ints({16, 17, 20, 21}));
    EXPECT_TRUE(fine_->findCellsInsideXY(target, cells, 0, 2));
    EXPECT_EQ(cells, eight);
    // Bounds are clamped to the grid; an empty range finds nothing.
    EXPECT_TRUE(fine_->findCellsInsideXY(target, cells, -5, 1));
    EXPECT_EQ(cells, ints({0, 1, 4, 5}));
    EXPECT_FALSE(fine_->findCellsIntersecting(target, cells, false, 2, 2));
    EXPECT_TRUE(cells.empty());

    // The last coarse cell: the fine cells of the bottom right corner, none of their face neighbours.
    EXPECT_TRUE(fine_->findCellsIntersecting(coarseCell(Index3(1, 1, 1)), cells, false, 0, 100));
    EXPECT_EQ(cells, ints({42, 43, 46, 47, 58, 59, 62, 63}));
}

TEST_P(FineUnderCoarseTest, NarrowTargetHoldsNoCentreButOverlapsOneColumn) {
    // A third as wide as a fine column, inside column (1, 1) away from its centre (0.75, 0.75).
    const Cell3 narrow = box(Vertex3(0.55, 0.52, -1.0), Vertex3(0.55 + 0.5 / 3, 0.52 + 0.5 / 3, 0.0));
    IntVector cells{7};
    EXPECT_FALSE(fine_->findCellsInsideXY(narrow, cells, 0, 4));
    EXPECT_TRUE(cells.empty());
    EXPECT_TRUE(fine_->findCellsInsideNewXY(narrow, cells, 0, 4));
    EXPECT_EQ(cells, ints({5, 21, 37, 53}));
    // A target whose sides lie on column edges overlaps its own column only, not those it touches.
    EXPECT_TRUE(fine_->findCellsInsideNewXY(box(Vertex3(0.5, 0.6, -1.0), Vertex3(1.0, 0.9, 0.0)), cells, 0, 1));
    EXPECT_EQ(cells, ints({5}));
}

TEST_P(FineUnderCoarseTest, SingleIntersectingCellIsTheLargestShareInTheLayersGiven) {
    Index3 cell(9, 9, 9);
    EXPECT_TRUE(fine_->findCellIntersecting(cell, coarseCell(Index3(0, 0, 0)), false, true, false, 0, 0));
    EXPECT_EQ(cell, Index3(0, 0, 0));  // four equal shares in layer 0: the lowest index
    // A target mostly in fine cell (2, 1, 1).
    const Cell3 target = box(Vertex3(0.9, 0.45, -0.95), Vertex3(1.4, 0.95, -0.45));
    EXPECT_TRUE(fine_->findCellIntersecting(cell, target, false, false, false, 0, 3));
    EXPECT_EQ(cell, Index3(2, 1, 1));
    EXPECT_TRUE(fine_->findCellIntersecting(cell, target, false, false, false, 0, 0));
    EXPECT_EQ(cell, Index3(2, 1, 0));
    EXPECT_FALSE(fine_->findCellIntersecting(cell, target, false, false, false, 3, 3));
    EXPECT_EQ(cell, Index3());
}

TEST_P(FineUnderCoarseTest, PointSearchesFindTheHoldingCell) {
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                Index3 found;
                ASSERT_TRUE(fine_->findCell3(fine_->getCellCenter(Index3(i, j, k)), found, true));
                EXPECT_EQ(found, Index3(i, j, k));
            }
    Index3 found(1, 1, 1);
    EXPECT_FALSE(fine_->findCell3(GetParam().origin + Vertex3(2.5, 0.5, -0.5), found, false));
    EXPECT_EQ(found, Index3());
    EXPECT_FALSE(fine_->findCell3(GetParam().origin + Vertex3(0.5, 0.5, 0.5), found, false));
    // On a face shared by two cells: the lower index.
    EXPECT_TRUE(fine_->findCell3(GetParam().origin + Vertex3(0.5, 0.25, -0.25), found, false));
    EXPECT_EQ(found, Index3(0, 0, 0));

    // The down-scale search from a start in another column, within the layers given.
    const Vertex3 point = fine_->getCellCenter(Index3(2, 3, 1));
    const Vertex3 frame[3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, -2}};
    Index3 cell(0, 0, 0);
    Cell3 geometry;
    EXPECT_TRUE(fine_->findDownScaleCell(frame, 0, 4, point, cell, geometry));
    EXPECT_EQ(cell, Index3(2, 3, 1));
    EXPECT_EQ(geometry.getCenter(), point);
    cell = Index3(2, 3, 0);
    EXPECT_TRUE(fine_->findDownScaleCell(frame, 1, 2, point, cell, geometry));
    EXPECT_EQ(cell, Index3(2, 3, 1));
    cell = Index3();
    EXPECT_FALSE(fine_->findDownScaleCell(frame, 2, 4, point, cell, geometry));
    EXPECT_EQ(cell, Index3());
}

TEST_P(FineUnderCoarseTest, WithoutSortGridOrTargetTheSearchesFindNothing) {
    const Cell3 target = coarseCell(Index3(0, 0, 0));
    Cell3 undefined = target;
    undefined.setCorner(3, Vertex3());
    IntVector cells{1};
    EXPECT_FALSE(fine_->findCellsIntersecting(undefined, cells, false, 0, 4));
    EXPECT_TRUE(cells.empty());
    EXPECT_FALSE(fine_->findCellsInsideXY(undefined, cells, 0, 4));

    fine_->saveMemory();
    ASSERT_EQ(fine_->getSortGrid(), nullptr);
    Index3 cell(0, 0, 0);
    Cell3 geometry;
    const Vertex3 frame[3];
    cells = ints({1});
    EXPECT_FALSE(fine_->findCellsIntersecting(target, cells, false, 0, 4));
    EXPECT_TRUE(cells.empty());
    EXPECT_FALSE(fine_->findCellsIntersecting(target, cells, true, 0, 4));
    EXPECT_FALSE(fine_->findCellsInsideXY(target, cells, 0, 4));
    EXPECT_FALSE(fine_->findCellsInsideNewXY(target, cells, 0, 4));
    EXPECT_FALSE(fine_->findCellIntersecting(cell, target, false, true, false, 0, 3));
    EXPECT_FALSE(fine_->findCell3(fine_->getCellCenter(Index3(0, 0, 0)), cell, false));
    EXPECT_FALSE(fine_->findDownScaleCell(frame, 0, 4, fine_->getCellCenter(Index3(0, 0, 0)), cell, geometry));
    fine_->rebuild();
    EXPECT_TRUE(fine_->findCellsIntersecting(target, cells, false, 0, 4));
}

TEST_P(FineUnderCoarseTest, CellAtATargetHoldsItsCentreWhateverTheStart) {
    // Centre (0.75, 0.25, -1.25): inside fine cell (1, 0, 2).
    const Cell3 target = box(Vertex3(0.6, 0.1, -1.4), Vertex3(0.9, 0.4, -1.1));
    for (const Index3& start : {Index3(0, 0, 0), Index3(3, 3, 3), Index3()}) {
        Index3 found;
        EXPECT_TRUE(fine_->findCell3(found, target, start, true, 0, 3));
        EXPECT_EQ(found, Index3(1, 0, 2));
        EXPECT_TRUE(fine_->findCell3(found, target, start, true, 2, 2));
        EXPECT_EQ(found, Index3(1, 0, 2));
        EXPECT_FALSE(fine_->findCell3(found, target, start, true, 0, 1));
        EXPECT_EQ(found, Index3());
    }
    // A coarse centre on a fine node, held by eight cells: the point search's choice, in the layers given.
    const Cell3 coarse = coarseCell(Index3(1, 1, 1));
    Index3 found, byPoint;
    ASSERT_TRUE(fine_->findCell3(coarse.getCenter(), byPoint, true));
    for (const Index3& start : {Index3(0, 0, 0), Index3(3, 3, 3)}) {
        EXPECT_TRUE(fine_->findCell3(found, coarse, start, true, 0, 3));
        EXPECT_EQ(found, byPoint);
        EXPECT_TRUE(fine_->findCell3(found, coarse, start, true, 3, 100));
        EXPECT_EQ(found, Index3(byPoint.i, byPoint.j, 3));
    }
    EXPECT_FALSE(fine_->findCell3(found, Cell3(), Index3(0, 0, 0), true, 0, 3));
}

TEST_P(FineUnderCoarseTest, ContinuousVolumeGrowsFromTheStartInTheLayersGiven) {
    const Cell3 target = coarseCell(Index3(0, 0, 0));
    std::map<int, int> cells{{99, 99}};
    const auto flood = [&](const Index3& start, int top, int base) {
        return fine_->findCellsIntersectingContinuousVolume(target, start, cells, geoEnums::FLOW_BOUNDARY_FAULTS, false,
                                                            true, top, base);
    };
    auto keys = [&] {
        IntVector result;
        for (const auto& [index, value] : cells) {
            EXPECT_EQ(index, value);
            result.push_back(index);
        }
        return result;
    };
    EXPECT_TRUE(flood(Index3(1, 1, 1), 0, 4));
    EXPECT_EQ(keys(), ints({0, 1, 4, 5, 16, 17, 20, 21}));
    EXPECT_TRUE(flood(Index3(0, 1, 1), 1, 2));
    EXPECT_EQ(keys(), ints({16, 17, 20, 21}));
    // A start sharing no volume, or outside the layers, finds nothing.
    EXPECT_FALSE(flood(Index3(2, 2, 2), 0, 4));
    EXPECT_TRUE(cells.empty());
    EXPECT_FALSE(flood(Index3(0, 0, 0), 1, 2));
    EXPECT_FALSE(flood(Index3(), 0, 4));
}

INSTANTIATE_TEST_SUITE_P(Origins, FineUnderCoarseTest,
                         ::testing::Values(fixtures::GridOriginCase{"AtOrigin", Vertex3(0.0, 0.0, 0.0)},
                                           fixtures::GridOriginCase{"MapCoordinates", Vertex3(4.5e5, 6.7e6, -2500.0)}),
                         fixtures::CaseName());

// On a grid of non-planar cells far from the origin, the intersecting cells are exactly those a scan of
// every cell finds, and their shares make up the whole target.
TEST(PillarGridSearchTest, IntersectingCellsOfNonPlanarGridMatchAScanOfEveryCell) {
    const Vertex3 origin(4.5e5, 6.7e6, -2500.0);
    auto grid = fixtures::makePerturbedGrid(Index3(6, 5, 4), Vertex3(50.0, 40.0, 5.0), origin, 0.2, 9);
    const Index3 n = grid->getCell3Size();
    for (int t = 0; t < 12; ++t) {
        // Targets of about two cells each way inside the grid, their corners moved.
        const Vertex3 lo = origin + Vertex3(30.0 + 12.0 * (t % 6), 30.0 + 9.0 * (t % 5), -16.0 + 0.8 * (t % 5));
        Cell3 target = makeBoxCell(lo, lo + Vertex3(110.0, 70.0, 9.0), t % 2 == 0);
        for (int c = 0; c < 8; ++c)
            target.setCorner(c, target.getCorner(c) + Vertex3(3.0 * ((c * 7 + t) % 5 - 2), 2.0 * ((c * 3 + t) % 5 - 2),
                                                              0.5 * ((c + t) % 3 - 1)));
        IntVector found, expected;
        double shared = 0.0;
        for (int k = 0; k < n.k; ++k)
            for (int j = 0; j < n.j; ++j)
                for (int i = 0; i < n.i; ++i) {
                    Cell3 cell;
                    ASSERT_TRUE(grid->findCell3(Index3(i, j, k), cell, true));
                    const double volume = Cell3::getIntersectionVolume(target, cell);
                    if (volume > 1e-9 * std::min(target.getVolume(), cell.getVolume())) {
                        expected.push_back(grid->getCellIndex(Index3(i, j, k)));
                        shared += volume;
                    }
                }
        EXPECT_TRUE(grid->findCellsIntersecting(target, found, false, 0, n.k));
        EXPECT_EQ(found, expected) << "target " << t;
        EXPECT_NEAR(shared, target.getVolume(), 1e-9 * target.getVolume()) << "target " << t;
        // Every centre the target holds belongs to a cell it intersects.
        IntVector centres;
        grid->findCellsIntersecting(target, centres, true, 0, n.k);
        EXPECT_TRUE(std::includes(found.begin(), found.end(), centres.begin(), centres.end())) << "target " << t;
    }
}

// A column through a pinched layer (warped, far from the origin) shares volume with the cells above and
// below it, none with the pinched cell, whose largest share is never taken either; partly pinched cells
// below keep theirs.
TEST(PillarGridSearchTest, PinchedCellIsNeitherIntersectingNorTheLargestShare) {
    auto grid = fixtures::makePinchOutGrid();
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "column " << i << ", " << j);
            Cell3 top, bottom;
            ASSERT_TRUE(grid->findCell3(Index3(i, j, 0), top, false));
            ASSERT_TRUE(grid->findCell3(Index3(i, j, 2), bottom, false));
            Vertex3 corners[Cell3::NO_CORNERS];
            for (int c = 0; c < 4; ++c) {
                corners[c] = bottom.getCorner(c);
                corners[c + 4] = top.getCorner(c + 4);
            }
            for (bool flag : {true, false}) {
                const Cell3 column(corners, flag);
                IntVector cells;
                EXPECT_TRUE(grid->findCellsIntersecting(column, cells, false, 0, 3));
                EXPECT_EQ(cells, ints({grid->getCellIndex(Index3(i, j, 0)), grid->getCellIndex(Index3(i, j, 2))}));
                Index3 cell;
                EXPECT_TRUE(grid->findCellIntersecting(cell, column, false, true, false, 1, 2));
                EXPECT_EQ(cell, Index3(i, j, 2));
                EXPECT_FALSE(grid->findCellIntersecting(cell, column, false, true, false, 1, 1));
            }
        }
}

TEST(PillarGridSearchTest, InactiveCellsAreFoundOnlyWhenAskedFor) {
    auto grid = fixtures::makeGridWithInactiveCells(Index3(3, 3, 2), Vertex3(10, 10, 5), {Index3(1, 1, 0)});
    Index3 found;
    const Vertex3 centre = grid->getCellCenter(Index3(1, 1, 0));
    EXPECT_FALSE(grid->findCell3(centre, found, true));
    EXPECT_TRUE(grid->findCell3(centre, found, false));
    EXPECT_EQ(found, Index3(1, 1, 0));
    // The whole column (1, 1): its inactive top cell is left out.
    const Cell3 target = makeBoxCell(Vertex3(10, 10, -1010), Vertex3(20, 20, -1000), true);
    IntVector cells;
    EXPECT_FALSE(grid->findCellsIntersecting(target, cells, false, 0, 1));
    EXPECT_TRUE(grid->findCellsIntersecting(target, cells, false, 0, 2));
    EXPECT_EQ(cells, ints({13}));
}

TEST(PillarGridSearchTest, TrendAndCellSizesOfATurnedGrid) {
    GridSpec spec;
    spec.cells = Index3(5, 4, 3);
    spec.cellSize = Vertex3(80.0, 40.0, 6.0);
    spec.origin = Vertex3(4.5e5, 6.7e6, -2500.0);
    spec.rotation = 30.0;
    auto grid = fixtures::makeGrid(spec);
    const Vertex3 direction(grid->getTrendAngle());
    EXPECT_TRUE(direction.isAlmostEqual(Vertex3(std::sqrt(0.75), 0.5, 0.0), 1e-12));
    EXPECT_TRUE(grid->getAverageXYZInc().isAlmostEqual(spec.cellSize, 1e-9 * 80.0));

    auto empty = PillarGrid2::create();
    EXPECT_FALSE(empty->getTrendAngle().isDef());
    EXPECT_EQ(empty->getAverageXYZInc(), Vertex3::undef());
}

TEST(PillarGridSearchTest, FaultFacesSeparateTheSidesOfAFault) {
    const int faultI = 2;
    auto grid = fixtures::makeFaultedGrid(Index3(4, 3, 2), Vertex3(100, 50, 10), faultI, 7.0);
    const Index3 n = grid->getCell3Size();
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i)
                for (int s = 0; s < compass::NO_CELL_SIDES; ++s) {
                    const Index3 cell(i, j, k);
                    const auto side = static_cast<compass::CellSide>(s);
                    const Index3 next = getNextTo(cell, side);
                    const bool crossesFault = (side == compass::SIDE_I_PLUS && i == faultI - 1) ||
                                              (side == compass::SIDE_I_MINUS && i == faultI);
                    const bool expected = grid->isCellInside3(next) && !crossesFault;
                    EXPECT_EQ(
                        grid->sameSideOfBoundaries(cell, side, geoEnums::FLOW_BOUNDARY_FAULTS, UNDEF_INT, UNDEF_INT),
                        expected)
                        << i << " " << j << " " << k << " side " << s;
                    EXPECT_EQ(grid->sameSideOfBoundaries(cell, side, geoEnums::FLOW_BOUNDARY_NONE, 0, 0),
                              grid->isCellInside3(next));
                }
    EXPECT_FALSE(grid->sameSideOfBoundaries(Index3(), compass::SIDE_I_PLUS, geoEnums::FLOW_BOUNDARY_FAULTS, 0, 0));
}

TEST(PillarGridSearchTest, PillarPointByCornerCodeTakesTheColumnOnThatSide) {
    const int faultI = 2;
    const double throwZ = 7.0;
    auto grid = fixtures::makeFaultedGrid(Index3(4, 3, 2), Vertex3(100, 50, 10), faultI, throwZ);
    // A pillar on the fault: the codes of its -I side see the upthrown columns, those of its +I side the
    // dropped ones.
    const Pillar* pillar = grid->getPillarAt(Index2(faultI, 1));
    ASSERT_NE(pillar, nullptr);
    for (int layer = 0; layer <= 2; ++layer) {
        const Vertex3 west = pillar->getPointAt(layer, 1, false), east = pillar->getPointAt(layer, 2, false);
        EXPECT_EQ(pillar->getPointAt(layer, 0, false), west);
        EXPECT_EQ(pillar->getPointAt(layer, 3, false), east);
        EXPECT_NEAR(west.z - east.z, throwZ, 1e-9);
        EXPECT_EQ(west.x, 200.0);
        EXPECT_EQ(west.y, 50.0);
    }
    // Code 2 is the column (i, j) the pillar (i, j) starts: its corner 0 (4 above it at the layer's top).
    Vertex3 corners[8];
    ASSERT_TRUE(grid->findVerticesInCellAt(Index3(1, 1, 1), corners));
    const Pillar* inner = grid->getPillarAt(Index2(1, 1));
    EXPECT_EQ(inner->getPointAt(1, 2, false), corners[4]);
    EXPECT_EQ(inner->getPointAt(2, 2, false), corners[0]);
    ASSERT_TRUE(grid->findVerticesInCellAt(Index3(0, 0, 1), corners));
    EXPECT_EQ(inner->getPointAt(1, 0, false), corners[6]);
    // At the grid's edge only the codes of existing columns give a point.
    const Pillar* corner = grid->getPillarAt(Index2(0, 0));
    EXPECT_EQ(corner->getPointAt(0, 0, false), Vertex3::undef());
    EXPECT_EQ(corner->getPointAt(0, 1, false), Vertex3::undef());
    EXPECT_NE(corner->getPointAt(0, 2, false), Vertex3::undef());
    EXPECT_EQ(corner->getPointAt(0, 4, false), Vertex3::undef());
}

// A 2 x 1 x 3 grid of 10 x 10 x 1 m cells whose middle layer is pinched out: the walk passes through a pinched cell
// whose centre lies in the target (inactive too, as files of the simulators mark it) but keeps only cells sharing
// volume.
TEST(PillarGridSearchTest, ContinuousVolumePassesThroughPinchedCellsInsideTheTarget) {
    const auto grid = fixtures::makePinchedGrid(Index3(2, 1, 3), Vertex3(10.0, 10.0, 1.0), {1});
    grid->setCellActive(Index3(0, 0, 1), false);
    const Vertex3 origin(0.0, 0.0, -1000.0);
    auto flood = [&](const Cell3& target, const Index3& start) {
        std::map<int, int> cells;
        IntVector found;
        if (grid->findCellsIntersectingContinuousVolume(target, start, cells, geoEnums::FLOW_BOUNDARY_FAULTS, false,
                                                        true, 0, 3))
            for (const auto& entry : cells) found.push_back(entry.first);
        return found;
    };
    const Cell3 column = makeBoxCell(origin + Vertex3(0, 0, -2), origin + Vertex3(10, 10, 0), true);
    EXPECT_EQ(flood(column, Index3(0, 0, 0)), ints({0, 4}));
    EXPECT_EQ(flood(column, Index3(0, 0, 1)), ints({0, 4}));
    const Cell3 top = makeBoxCell(origin + Vertex3(0, 0, -1), origin + Vertex3(20, 10, 0), true);
    EXPECT_EQ(flood(top, Index3(1, 0, 0)), ints({0, 1}));
    // A pinched cell beside the target is a wall.
    EXPECT_EQ(flood(column, Index3(1, 0, 1)), ints({}));
}

// A 4 x 2 x 2 grid of 10 m cells whose columns i >= 2 form a second segment, dropped by a throw; a target box
// over the whole undisturbed grid, flooded from cell (0, 0, 0).
struct ContinuousVolumeCase {
    const char* name;
    double faultThrow;
    geoEnums::FlowBoundaryType type;
    bool crossesSegmentBorder;
};
using fixtures::PrintTo;

class PillarGridContinuousVolumeTest : public ::testing::TestWithParam<ContinuousVolumeCase> {};

TEST_P(PillarGridContinuousVolumeTest, StopsAtTheBoundariesOfItsType) {
    const ContinuousVolumeCase& c = GetParam();
    const Vertex3 origin(0.0, 0.0, -1000.0);
    auto grid = fixtures::makeFaultedGrid(Index3(4, 2, 2), Vertex3(10, 10, 10), 2, c.faultThrow, origin);
    const Cell3 target = makeBoxCell(origin + Vertex3(0, 0, -20), origin + Vertex3(40, 20, 0), true);
    EXPECT_EQ(grid->sameSideOfBoundaries(Index3(1, 1, 1), compass::SIDE_I_PLUS, c.type, UNDEF_INT, UNDEF_INT),
              c.crossesSegmentBorder);
    EXPECT_TRUE(grid->sameSideOfBoundaries(Index3(3, 1, 0), compass::SIDE_BELOW, c.type, UNDEF_INT, UNDEF_INT));
    std::map<int, int> cells;
    ASSERT_TRUE(grid->findCellsIntersectingContinuousVolume(target, Index3(0, 0, 0), cells, c.type, false, true, 0, 2));
    IntVector expected;
    for (int n = 0; n < 16; ++n)
        if (c.crossesSegmentBorder || n % 4 < 2) expected.push_back(n);
    IntVector found;
    for (const auto& entry : cells) found.push_back(entry.first);
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PillarGridContinuousVolumeTest,
    ::testing::Values(
        ContinuousVolumeCase{"no throw, grid edge only", 0.0, geoEnums::FLOW_BOUNDARY_NONE, true},
        ContinuousVolumeCase{"no throw, faults", 0.0, geoEnums::FLOW_BOUNDARY_FAULTS, true},
        ContinuousVolumeCase{"no throw, faults and segments", 0.0, geoEnums::FLOW_BOUNDARY_FAULTS_AND_SEGMENTS, false},
        ContinuousVolumeCase{"throw, grid edge only", 5.0, geoEnums::FLOW_BOUNDARY_NONE, true},
        ContinuousVolumeCase{"throw, faults", 5.0, geoEnums::FLOW_BOUNDARY_FAULTS, false},
        ContinuousVolumeCase{"throw, faults and segments", 5.0, geoEnums::FLOW_BOUNDARY_FAULTS_AND_SEGMENTS, false}),
    fixtures::CaseName());

}  // namespace

// Every edit of the geometry drops the sort grid: the searches after it found nothing (and the upscaling said it had
// no memory for its search structure). Each edit lowers the horizon between the two layers of column (0, 0) from
// z = -1 to -1.4; the searches then find the point (0.5, 0.5, -1.2) in the upper cell.
TEST(PillarGridSearchRegression, SearchesAfterAnEditBuildTheSortGridAgainFromTheNewGeometry) {
    struct Edit {
        const char* name;
        void (*apply)(PillarGrid2&);
    };
    const Edit edits[] = {{"setHorizonZ",
                           [](PillarGrid2& grid) {
                               for (int c = 0; c < 4; ++c) EXPECT_TRUE(grid.setHorizonZ(Index2(0, 0), c, 1, -1.4));
                           }},
                          {"setCellCorners", [](PillarGrid2& grid) {
                               double upper[Cell3::NO_CORNERS], lower[Cell3::NO_CORNERS];
                               for (int c = 0; c < 4; ++c) {
                                   upper[c] = lower[c + 4] = -1.4;
                                   upper[c + 4] = 0.0;
                                   lower[c] = -2.0;
                               }
                               EXPECT_TRUE(grid.setCellCorners(Index3(0, 0, 0), upper));
                               EXPECT_TRUE(grid.setCellCorners(Index3(0, 0, 1), lower));
                           }}};
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const auto grid = fixtures::makeBoxGrid(Index3(2, 2, 2), Vertex3(1.0, 1.0, 1.0), Vertex3(0.0, 0.0, 0.0));
        const Vertex3 point(0.5, 0.5, -1.2);
        Index3 cell;
        ASSERT_TRUE(grid->findCell3(point, cell, true));
        EXPECT_EQ(cell, Index3(0, 0, 1));
        edit.apply(*grid);
        ASSERT_TRUE(grid->findCell3(point, cell, true));
        EXPECT_EQ(cell, Index3(0, 0, 0));
        IntVector cells;
        EXPECT_TRUE(grid->findCellsIntersecting(makeBoxCell(Vertex3(0.1, 0.1, -1.3), Vertex3(0.9, 0.9, -1.1), true),
                                                cells, false, 0, 2));
        EXPECT_EQ(cells, ints({0}));
        // One whose sort grid saveMemory dropped stays without until rebuild.
        const auto bare = PillarGrid2::duplicate(grid.get());
        bare->saveMemory();
        edit.apply(*bare);
        EXPECT_EQ(bare->getSortGrid(), nullptr);
    }
}

TEST(PillarGridFindCell2, ColumnOfAPlanPointFarFromTheOrigin) {
    const Vertex3 origin(1e6, 2e6, 0);
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(4, 3, 2), Vertex3(50, 50, 2), origin);
    Index2 column;
    ASSERT_TRUE(grid->findCell2(Vertex2(origin.x + 125, origin.y + 60), column));
    EXPECT_EQ(column, Index2(2, 1));
    ASSERT_TRUE(grid->findCell2(Vertex2(origin.x + 50, origin.y + 50), column));  // a shared corner: lowest
    EXPECT_EQ(column, Index2(0, 0));
    EXPECT_FALSE(grid->findCell2(Vertex2(origin.x - 1, origin.y), column));
    EXPECT_EQ(column, Index2());
    EXPECT_FALSE(grid->findCell2(Vertex2(), column));
}
