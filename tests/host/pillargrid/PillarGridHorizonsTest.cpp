// Horizons of a pillar grid as node layers: their box, a move by a field, and the tie to well points.
#include "host/grid2d/RegValGrid2.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/PillarGridWellAdjust.h"
#include "host/shapes/Points3.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

shared::Ptr<PillarGrid2> makeHorizonGrid() {
    return fixtures::makeZonedGrid(Index3(4, 3, 3), Vertex3(100.0, 100.0, 10.0), {1, 2}, 2, 5.0);
}

TEST(PillarGridHorizons, BoxIsTheCornerPointsOfTheNodeLayerAndUndefinedOutside) {
    shared::Ptr<PillarGrid2> grid = makeHorizonGrid();
    for (int h = 0; h <= 3; ++h) {
        const Window3 box = grid->getLimitForHorizon(h);
        double lo = UNDEF_DOUBLE, hi = -UNDEF_DOUBLE;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
                for (int c = 0; c < 4; ++c) {
                    const double z =
                        h < 3 ? grid->getCornerZ(Index3(i, j, h), c + 4) : grid->getCornerZ(Index3(i, j, 2), c);
                    lo = std::min(lo, z);
                    hi = std::max(hi, z);
                }
        EXPECT_DOUBLE_EQ(box.lo.z, lo) << h;
        EXPECT_DOUBLE_EQ(box.hi.z, hi) << h;
        EXPECT_DOUBLE_EQ(box.hi.x - box.lo.x, 400.0);
        EXPECT_DOUBLE_EQ(box.hi.y - box.lo.y, 300.0);
    }
    for (int h : {-1, 4, INT_MAX}) EXPECT_FALSE(isDef(grid->getLimitForHorizon(h).lo.x)) << h;
}

TEST(PillarGridHorizons, FieldMovesBothFacesOfTheNodeLayerWhereItIsDefined) {
    shared::Ptr<PillarGrid2> grid = makeHorizonGrid();
    shared::Ptr<PillarGrid2> before = PillarGrid2::duplicate(grid.get());
    const Window3 box = grid->getLimitForHorizon(1);
    shared::Ptr<RegValGrid2> field = RegValGrid2::create(
        Index2(5, 4), Window2(Vertex2(box.lo.x, box.lo.y), Vertex2(box.hi.x, box.hi.y)), Angle::null());
    field->calculateByConstant(oper::SET, 2.5);
    field->setNodeDefAt(Index2(0, 0), false);
    ASSERT_TRUE(grid->calculateHorizonAt(1, true, field.get(), geoEnums::HEIGHT_ALONG_Z, nullptr, nullptr, INT_MAX));
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 8; ++c)
                for (int k = 0; k < 3; ++k) {
                    const Index3 cell(i, j, k);
                    const bool onHorizon = (k == 1 && c >= 4) || (k == 0 && c < 4);
                    const bool nearUndefined = i == 0 && j == 0;  // column (0, 0) touches the undefined node
                    const double moved = before->getCornerZ(cell, c) + (onHorizon && !nearUndefined ? 2.5 : 0.0);
                    if (!nearUndefined || !onHorizon) { EXPECT_DOUBLE_EQ(grid->getCornerZ(cell, c), moved); }
                }
    EXPECT_FALSE(grid->calculateHorizonAt(4, true, field.get(), geoEnums::HEIGHT_ALONG_Z, nullptr, nullptr, INT_MAX));
    EXPECT_FALSE(grid->calculateHorizonAt(1, true, nullptr, geoEnums::HEIGHT_ALONG_Z, nullptr, nullptr, INT_MAX));
}

TEST(PillarGridHorizons, TieMeetsAPointOnACornerAndLeavesOtherLayers) {
    shared::Ptr<PillarGrid2> grid = makeHorizonGrid();
    std::vector<Vertex3> corners;
    ASSERT_TRUE(grid->findHorizonPoints(2, corners));
    shared::Ptr<Points3> points = Points3::create();
    points->push_back(Vertex3(corners[9].x, corners[9].y, corners[9].z - 4.0));
    const double above = grid->getCornerZ(Index3(1, 1, 0), 4);
    PillarGridInterpolator interpolator(grid.get(), 2);
    ASSERT_TRUE(PillarGridWellAdjustAlg::adjustLocal(interpolator, points.get(), false));
    std::vector<Vertex3> after;
    ASSERT_TRUE(grid->findHorizonPoints(2, after));
    EXPECT_NEAR(after[9].z, corners[9].z - 4.0, 1e-9);
    EXPECT_EQ(grid->getCornerZ(Index3(1, 1, 0), 4), above);
    EXPECT_FALSE(PillarGridWellAdjustAlg::adjustLocal(interpolator, nullptr, false));
}

}  // namespace
