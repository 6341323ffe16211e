// Cell measures of the pillar grid that the calculators combine: centre above a level, heights, angle
// deviations; and the contact horizons they read.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "host/pillargrid/ContactGrid.h"
#include "host/pillargrid/PillarGrid2.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

TEST(PillarGridMeasures, CentreOfThePartAboveALevel) {
    // One cell from -1010 to -1000.
    auto grid = fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(10, 10, 10), Vertex3(0, 0, -1000));
    const Index3 cell(0, 0, 0);
    const std::pair<double, double> cases[] = {{-1020.0, -1005.0},       // wholly above: the centre
                                               {-1005.0, -1002.5},       // the upper half
                                               {-1000.0, UNDEF_DOUBLE},  // wholly below
                                               {UNDEF_DOUBLE, UNDEF_DOUBLE}};
    for (const auto& [level, centre] : cases)
        EXPECT_EQ(grid->getCellCenterDepthAbove(cell, level, false), centre) << level;
    EXPECT_EQ(grid->getCellCenterDepthAbove(Index3(1, 0, 0), -1020.0, false), UNDEF_DOUBLE);
}

TEST(PillarGridMeasures, HeightsAndDeviationsOfABoxCell) {
    auto grid = fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(10, 20, 4));
    const Index3 cell(0, 0, 0);
    for (auto along : {geoEnums::HEIGHT_ALONG_Z, geoEnums::HEIGHT_ALONG_PILLAR, geoEnums::HEIGHT_ALONG_NORMAL})
        EXPECT_DOUBLE_EQ(grid->getCellHeight(cell, false, along, 1.0, 1.0, 2.0), 2.0) << along;
    EXPECT_EQ(grid->getCellHeight(cell, false, geoEnums::HEIGHT_ALONG_Z, 0.0, 1.0, 1.0), UNDEF_DOUBLE);
    double pair[2];
    for (auto plane : {compass::PLANE_IJ, compass::PLANE_IK, compass::PLANE_JK}) {
        ASSERT_TRUE(grid->getMaxAngleDeviation(cell, plane, pair, 1.0));
        EXPECT_NEAR(pair[0], 0.0, 1e-12);
        EXPECT_NEAR(pair[1], 0.0, 1e-12);
    }
    EXPECT_FALSE(grid->getMinAngleDeviation(Index3(0, 0, 1), compass::PLANE_IJ, pair, 1.0));
    EXPECT_EQ(pair[0], UNDEF_DOUBLE);
}

TEST(ContactGrid, HorizonsBySegment) {
    ContactHorizon horizon(Index2(2, 2));
    horizon.setConstantZ(KidTag(0), -50.0f);
    horizon.setCornerDepth(KidTag(1), Index2(1, 1), 2, -60.0);
    horizon.setCornerDepth(KidTag(1), Index2(5, 5), 2, -70.0);  // outside: ignored
    ContactGrid grid;
    grid.setHorizon(KidTag(3), KidTag(4), horizon);
    const ContactHorizon* h = grid.getHorizonAt(KidTag(3), KidTag(4));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(grid.getHorizonAt(KidTag(4), KidTag(3)), nullptr);
    EXPECT_TRUE(h->isConstantZ(KidTag(0)));
    EXPECT_EQ(h->getZValueAt(KidTag(0)), -50.0f);
    EXPECT_FALSE(h->isConstantZ(KidTag(1)));
    EXPECT_EQ(h->getZValueAt(KidTag(1)), UNDEF_FLOAT);
    const ContactHorizon::SegmentDepths depths = h->initializeForSegment(KidTag(1));
    EXPECT_EQ(depths.getCornerDepth(Index2(1, 1), 2), -60.0);
    EXPECT_EQ(depths.getCornerDepth(Index2(1, 1), 1), UNDEF_DOUBLE);
    EXPECT_EQ(depths.getCornerDepth(Index2(2, 1), 2), UNDEF_DOUBLE);
    EXPECT_EQ(h->initializeForSegment(KidTag(7)).getCornerDepth(Index2(0, 0), 0), UNDEF_DOUBLE);
}

}  // namespace

namespace {

TEST(PillarGridMeasures, CentreOfAColumnBetweenTwoLayers) {
    const Vertex3 origin(1e6, 2e6, -1000.0);
    auto box = fixtures::makeBoxGrid(Index3(2, 2, 4), Vertex3(10, 20, 5), origin);
    // Column (1, 0) from the top of layer 1 (-1005) to the bottom of layer 2 (-1015); layers in either order.
    for (const auto& [k0, k1] : {std::pair{1, 2}, std::pair{2, 1}}) {
        const Vertex3 c = box->getCellCenter(Index2(1, 0), k0, k1);
        EXPECT_DOUBLE_EQ(c.x, 1e6 + 15.0);
        EXPECT_DOUBLE_EQ(c.y, 2e6 + 10.0);
        EXPECT_DOUBLE_EQ(c.z, -1010.0);
    }
    for (const auto& [column, k0, k1] : {std::tuple{Index2(1, 0), -1, 2}, std::tuple{Index2(1, 0), 0, 4},
                                         std::tuple{Index2(2, 0), 0, 1}, std::tuple{Index2(0, -1), 0, 1}})
        EXPECT_EQ(box->getCellCenter(column, k0, k1), Vertex3()) << column.i << "," << column.j << " " << k0;

    // One layer: the cell's own centre, also in cells with uneven faces.
    auto perturbed = fixtures::makePerturbedGrid(Index3(3, 3, 3), Vertex3(10, 10, 4), origin, 0.2, 7u);
    for (int k = 0; k < 3; ++k) {
        const Vertex3 a = perturbed->getCellCenter(Index2(1, 2), k, k);
        const Vertex3 b = perturbed->getCellCenter(Index3(1, 2, k));
        EXPECT_NEAR(a.x, b.x, 1e-6);
        EXPECT_NEAR(a.y, b.y, 1e-6);
        EXPECT_NEAR(a.z, b.z, 1e-6);
    }
}

}  // namespace
