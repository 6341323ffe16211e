#include <gtest/gtest.h>

#include <cmath>

#include "host/grid2d/SortPosGrid2.h"
#include "host/grid3d/MyRegGrid3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/AllocationGuard.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

using fixtures::GridSpec;

constexpr double kTol = 1e-9;  // relative tolerance of exact geometry

void expectNear(const Vertex3& actual, const Vertex3& expected, double tol) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// ---- box grids: corners, centres and volumes are exact, also far from the origin ----

class BoxGridTest : public ::testing::TestWithParam<fixtures::GridOriginCase> {};

TEST_P(BoxGridTest, CornersCentresAndVolumesAreExact) {
    const Vertex3 origin = GetParam().origin;
    const Vertex3 size(100.0, 50.0, 8.0);
    auto grid = fixtures::makeBoxGrid(Index3(3, 2, 4), size, origin);
    ASSERT_EQ(grid->getCell3Size(), Index3(3, 2, 4));
    EXPECT_EQ(grid->getNode3Size(), Index3(4, 3, 5));
    EXPECT_EQ(grid->getNoCellsK(), 4);

    const Index3 cell(2, 1, 3);
    Vertex3 corners[8];
    ASSERT_TRUE(grid->findVerticesInCellAt(cell, corners));
    const double x0 = origin.x + 2 * size.x, y0 = origin.y + size.y;
    const double zTop = origin.z - 3 * size.z, zBottom = origin.z - 4 * size.z;
    // Bottom face at (i-, j-), (i-, j+), (i+, j+), (i+, j-), then the top face above it.
    const Vertex3 expected[8] = {
        {x0, y0, zBottom}, {x0, y0 + size.y, zBottom}, {x0 + size.x, y0 + size.y, zBottom}, {x0 + size.x, y0, zBottom},
        {x0, y0, zTop},    {x0, y0 + size.y, zTop},    {x0 + size.x, y0 + size.y, zTop},    {x0 + size.x, y0, zTop}};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(corners[c], expected[c]) << "corner " << c;

    EXPECT_EQ(grid->getCellCenter(cell), Vertex3(x0 + 50.0, y0 + 25.0, zTop - 4.0));
    EXPECT_NEAR(grid->getCellVolume(cell, 1.0), 100.0 * 50.0 * 8.0, 1e-6);
    EXPECT_NEAR(grid->getCellVolume(cell, 0.5), 0.5 * 100.0 * 50.0 * 8.0, 1e-6);

    const Window3 box = grid->getLimit();
    EXPECT_EQ(box.lo, Vertex3(origin.x, origin.y, origin.z - 32.0));
    EXPECT_EQ(box.hi, Vertex3(origin.x + 300.0, origin.y + 100.0, origin.z));
}

INSTANTIATE_TEST_SUITE_P(Origins, BoxGridTest,
                         ::testing::Values(fixtures::GridOriginCase{"AtOrigin", Vertex3(0.0, 0.0, 0.0)},
                                           fixtures::GridOriginCase{"MapCoordinates", Vertex3(1e6, 2e6, -3000.0)},
                                           fixtures::GridOriginCase{"NegativeXAboveSeaLevel", Vertex3(-1e6, 1e6, 1e6)}),
                         fixtures::CaseName());

TEST(PillarGrid2Test, DippingGridCellVolumesAreAreaTimesVerticalThickness) {
    GridSpec spec;
    spec.cells = Index3(5, 4, 3);
    spec.cellSize = Vertex3(80.0, 40.0, 6.0);
    spec.origin = Vertex3(1e6, 1e6, -2500.0);
    spec.dipI = -0.2;
    spec.dipJ = 0.07;
    auto grid = fixtures::makeGrid(spec);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 5; ++i) {
                const Index3 cell(i, j, k);
                EXPECT_NEAR(grid->getCellVolume(cell, 1.0), 80.0 * 40.0 * 6.0, 80.0 * 40.0 * 6.0 * kTol);
                Cell3 geometry;
                ASSERT_TRUE(grid->findCell3(cell, geometry, true));
                EXPECT_EQ(geometry.getDecompositionFlag(), (i + j + k) % 2 == 0);
                EXPECT_DOUBLE_EQ(geometry.getVolume(), grid->getCellVolume(cell, 1.0));
            }
    // Centre of a planar dipping cell: the top surface at the column centre minus half a layer.
    const Vertex3 centre = grid->getCellCenter(Index3(2, 1, 1));
    expectNear(centre, Vertex3(1e6 + 200.0, 1e6 + 60.0, -2500.0 - 0.2 * 200.0 + 0.07 * 60.0 - 9.0), 1e-6);
}

TEST(PillarGrid2Test, FaultedGridCellsHaveTheirOwnCornersOnTheSharedPillar) {
    auto grid = fixtures::makeFaultedGrid(Index3(4, 2, 2), Vertex3(100.0, 100.0, 10.0), 2, 15.0);
    const Index3 west(1, 0, 0), east(2, 0, 0);
    Vertex3 w[8], e[8];
    ASSERT_TRUE(grid->findVerticesInCellAt(west, w));
    ASSERT_TRUE(grid->findVerticesInCellAt(east, e));
    // The shared face: west corners 3, 2, 7, 6 and east corners 0, 1, 4, 5 lie on the same two pillars.
    const int westCorner[4] = {3, 2, 7, 6}, eastCorner[4] = {0, 1, 4, 5};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(w[westCorner[n]].x, e[eastCorner[n]].x);
        EXPECT_EQ(w[westCorner[n]].y, e[eastCorner[n]].y);
        EXPECT_DOUBLE_EQ(w[westCorner[n]].z - e[eastCorner[n]].z, 15.0);
    }
    EXPECT_DOUBLE_EQ(w[7].z, -1000.0);
    EXPECT_DOUBLE_EQ(e[4].z, -1015.0);
    EXPECT_NEAR(grid->getCellVolume(east, 1.0), 1e5, 1e-6);

    // The pillar answers each column's own node depth.
    const Pillar* pillar = grid->getPillarAt(Index2(2, 2));
    ASSERT_NE(pillar, nullptr);
    EXPECT_DOUBLE_EQ(pillar->getZ(1, 2), -1010.0);  // column (1, 1): the pillar is its corner 2
    EXPECT_DOUBLE_EQ(pillar->getZ(1, 1), -1025.0);  // column (2, 1): its corner 1
    EXPECT_DOUBLE_EQ(pillar->getZ(2, 2), -1020.0);  // the bottom node layer
    EXPECT_EQ(pillar->getZ(3, 2), UNDEF_DOUBLE);
    EXPECT_EQ(pillar->getZ(0, 0), UNDEF_DOUBLE);  // column (2, 2) does not exist
    EXPECT_EQ(pillar->getZ(0, 4), UNDEF_DOUBLE);
    ASSERT_EQ(pillar->getNoFaults(), 1);
    EXPECT_EQ(pillar->getFaultTag(0), KidTag(0));
    EXPECT_EQ(grid->getPillarAt(Index2(1, 1))->getNoFaults(), 0);

    EXPECT_EQ(grid->getSegmentAt(Index2(1, 1)), KidTag(0));
    EXPECT_EQ(grid->getSegmentAt(Index2(2, 1)), KidTag(1));
    EXPECT_EQ(grid->getMaxSegmentTag(), KidTag(1));
    EXPECT_FALSE(grid->getSegmentAt(Index2(4, 0)).isDef());
}

TEST(PillarGrid2Test, PinchedCellsHaveNoVolume) {
    auto grid = fixtures::makePinchedGrid(Index3(2, 2, 3), Vertex3(10.0, 10.0, 2.0), {1});
    double z[8];
    EXPECT_FALSE(grid->hasCellVolume(Index2(0, 0), 1, 2, z, false));
    EXPECT_EQ(z[0], z[4]);  // filled all the same
    EXPECT_EQ(grid->getCellVolume(Index3(0, 0, 1), 1.0), 0.0);
    EXPECT_FALSE(grid->getVolumeGrid()->isCellDefAt(Index3(0, 0, 1)));
    EXPECT_TRUE(grid->getVolumeGrid()->isCellDefAt(Index3(0, 0, 2)));
    EXPECT_TRUE(grid->getDefCellGrid()->isCellDefAt(Index3(0, 0, 1)));  // still active
    // A stack over the pinched layer has the volume of the layers around it.
    EXPECT_TRUE(grid->hasCellVolume(Index2(0, 0), 0, 3, z, false));
    EXPECT_DOUBLE_EQ(z[0] - z[4], 4.0);
    Cell3 cell;
    EXPECT_TRUE(grid->findCell3(Index3(1, 1, 1), cell, true));  // geometry exists, volume 0
    EXPECT_NEAR(cell.getVolume(), 0.0, 1e-9);
}

// The volume grid holds the active cells that Cell3's predicate gives volume: on a grid with a pinched layer and
// pinch-outs, also where a pillar moved onto its neighbour leaves cells of full thickness but no width, and
// where a cell is made inactive.
TEST(PillarGrid2Test, VolumeGridAgreesWithTheCellPredicate) {
    shared::Ptr<PillarGrid2> grid = fixtures::makePinchOutGrid();
    auto expectAgreement = [&grid](const char* stage) {
        SCOPED_TRACE(stage);
        const Index3 n = grid->getCell3Size();
        for (int k = 0; k < n.k; ++k)
            for (int j = 0; j < n.j; ++j)
                for (int i = 0; i < n.i; ++i) {
                    const Index3 cell(i, j, k);
                    Cell3 geometry;
                    const bool volume = grid->findCell3(cell, geometry, true) && !geometry.hasNoVolume();
                    EXPECT_EQ(grid->getVolumeGrid()->isCellDefAt(cell), volume) << i << "," << j << "," << k;
                }
    };
    expectAgreement("built");
    EXPECT_FALSE(grid->getVolumeGrid()->isCellDefAt(Index3(0, 0, 1)));  // the pinched layer
    EXPECT_TRUE(grid->getVolumeGrid()->isCellDefAt(Index3(3, 0, 2)));   // a pinch-out keeps its volume

    // Pillars (1, 0) and (1, 1) onto pillars (0, 0) and (0, 1): the cells of column (0, 0) keep their thickness
    // but lose their width.
    ASSERT_TRUE(grid->getVolumeGrid()->isCellDefAt(Index3(0, 0, 0)));
    for (int j = 0; j < 2; ++j) {
        const Pillar* kept = grid->getPillarAt(Index2(0, j));
        ASSERT_TRUE(kept);
        const Vertex3 top = kept->getTop(), bottom = kept->getBottom();
        ASSERT_TRUE(grid->setPillar(Index2(1, j), top, bottom));
    }
    EXPECT_FALSE(grid->getVolumeGrid()->isCellDefAt(Index3(0, 0, 0)));
    expectAgreement("pillars moved");

    ASSERT_TRUE(grid->setCellActive(Index3(2, 1, 0), false));
    EXPECT_FALSE(grid->getVolumeGrid()->isCellDefAt(Index3(2, 1, 0)));
    expectAgreement("cell made inactive");
}

TEST(PillarGrid2Test, HasCellVolumeReadsTheStackTopFirstAndRefusesBadInput) {
    auto grid = fixtures::makeBoxGrid(Index3(2, 2, 4), Vertex3(10.0, 10.0, 1.0), Vertex3(0.0, 0.0, 0.0));
    double z[8];
    ASSERT_TRUE(grid->hasCellVolume(Index2(1, 1), 1, 3, z, false));
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(z[c], -1.0) << c;      // top of layer 1
        EXPECT_EQ(z[c + 4], -3.0) << c;  // bottom of layer 2
    }
    EXPECT_FALSE(grid->hasCellVolume(Index2(2, 0), 0, 1, z, false));
    EXPECT_FALSE(grid->hasCellVolume(Index2(0, 0), 2, 2, z, false));
    EXPECT_FALSE(grid->hasCellVolume(Index2(0, 0), -1, 1, z, false));
    EXPECT_FALSE(grid->hasCellVolume(Index2(0, 0), 3, 5, z, false));

    // Undefined and inverted corners, and inactive cells with activeOnly.
    double corners[8] = {-3, -3, -3, -3, -2, -2, UNDEF_DOUBLE, -2};
    grid->setCellCorners(Index3(0, 0, 2), corners);
    EXPECT_FALSE(grid->hasCellVolume(Index2(0, 0), 2, 3, z, false));
    Vertex3 points[8];
    EXPECT_FALSE(grid->findVerticesInCellAt(Index3(0, 0, 2), points));
    EXPECT_EQ(grid->getCellCenter(Index3(0, 0, 2)), Vertex3());
    EXPECT_EQ(grid->getCellVolume(Index3(0, 0, 2), 1.0), 0.0);
    double inverted[8] = {-3, -3, -1, -3, -2, -2, -2, -2};
    grid->setCellCorners(Index3(0, 0, 2), inverted);
    EXPECT_FALSE(grid->hasCellVolume(Index2(0, 0), 2, 3, z, false));
    ASSERT_TRUE(grid->hasCellVolume(Index2(1, 0), 2, 3, z, true));
    grid->setCellActive(Index3(1, 0, 2), false);
    EXPECT_FALSE(grid->hasCellVolume(Index2(1, 0), 1, 4, z, true));
    EXPECT_TRUE(grid->hasCellVolume(Index2(1, 0), 1, 4, z, false));
}

// ---- orientation: every tetrahedron the library builds from the corner order is positive ----

struct NamedSpec {
    const char* name;
    GridSpec spec;
};

using fixtures::PrintTo;

GridSpec orientationSpec(Vertex3 origin, double dipI, double dipJ, int faultI, double wedge, double rotation,
                         Vertex2 tilt) {
    GridSpec spec;
    spec.cells = Index3(4, 3, 3);
    spec.cellSize = Vertex3(120.0, 80.0, 5.0);
    spec.origin = origin;
    spec.dipI = dipI;
    spec.dipJ = dipJ;
    spec.faultI = faultI;
    spec.faultThrow = faultI >= 0 ? 7.5 : 0.0;
    spec.wedge = wedge;
    spec.rotation = rotation;
    spec.tilt = tilt;
    return spec;
}

class OrientationTest : public ::testing::TestWithParam<NamedSpec> {};

TEST_P(OrientationTest, TetrahedraOfTheCornerOrderArePositive) {
    auto grid = fixtures::makeGrid(GetParam().spec);
    // Point-in-cell tetrahedra (base; b, c, a).
    constexpr int six[6][4] = {{4, 7, 0, 1}, {3, 1, 0, 7}, {3, 2, 1, 7}, {5, 7, 4, 1}, {7, 5, 6, 1}, {7, 6, 2, 1}};
    const Index3 n = grid->getCell3Size();
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                const Index3 cell(i, j, k);
                Vertex3 p[8];
                ASSERT_TRUE(grid->findVerticesInCellAt(cell, p));
                for (const auto& t : six) {
                    const Vertex3 b = p[t[1]] - p[t[0]], c = p[t[2]] - p[t[0]], a = p[t[3]] - p[t[0]];
                    const double det =
                        b.x * (c.y * a.z - c.z * a.y) - c.x * (b.y * a.z - b.z * a.y) + a.x * (b.y * c.z - b.z * c.y);
                    EXPECT_GT(det, 0.0) << "cell " << i << "," << j << "," << k << " base " << t[0];
                }
                for (const auto* table : {Cell3::TETRAS_FLAG_SET, Cell3::TETRAS_FLAG_CLEAR})
                    for (int t = 0; t < Cell3::NO_TETRAS; ++t) {
                        const int* q = table[t];
                        EXPECT_GT(Cell3::getTetraVolume(p[q[0]], p[q[1]], p[q[2]], p[q[3]]), 0.0)
                            << "cell " << i << "," << j << "," << k << " tetra " << t;
                    }
                // Face triangles point out of the cell.
                Triangle3 faces[12];
                ASSERT_TRUE(grid->findRightHandTriangles(cell, faces));
                const Vertex3 centre = grid->getCellCenter(cell);
                // The first four are the top and the bottom face, for the vertical-line tests of simple columns.
                for (int f = 0; f < 4; ++f) EXPECT_EQ(faces[f].getNormal().z > 0.0, f < 2) << "triangle " << f;
                for (int f = 0; f < 12; ++f) {
                    const Vertex3 normal = faces[f].getNormal();
                    const Vertex3 mid = (faces[f].getVertex(0) - centre) + (faces[f].getVertex(1) - centre) +
                                        (faces[f].getVertex(2) - centre);
                    EXPECT_GT(normal.x * mid.x + normal.y * mid.y + normal.z * mid.z, 0.0) << "triangle " << f;
                }
            }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, OrientationTest,
    ::testing::Values(NamedSpec{"Box", orientationSpec({0, 0, 0}, 0, 0, -1, 1.0, 0, {0, 0})},
                      NamedSpec{"BoxFar", orientationSpec({1e6, 1e6, -3000}, 0, 0, -1, 1.0, 0, {0, 0})},
                      NamedSpec{"Dipping", orientationSpec({1e6, -1e6, -2000}, 0.3, -0.2, -1, 1.0, 0, {0, 0})},
                      NamedSpec{"Faulted", orientationSpec({-1e6, 1e6, -2000}, 0.05, 0, 2, 1.0, 0, {0, 0})},
                      NamedSpec{"WedgeRotated", orientationSpec({1e6, -1e6, -1500}, 0, 0.1, -1, 0.2, 30.0, {0, 0})},
                      NamedSpec{"InclinedPillars",
                                orientationSpec({1e6, 1e6, -2000}, -0.1, 0, 1, 0.5, -120.0, {0.4, -0.3})}),
    [](const ::testing::TestParamInfo<NamedSpec>& info) { return std::string(info.param.name); });

// ---- cells, masks and columns ----

TEST(PillarGrid2Test, InactiveCellsLeaveTheMasksAndTheColumns) {
    auto grid = fixtures::makeGridWithInactiveCells(Index3(3, 2, 2), Vertex3(10, 10, 1),
                                                    {Index3(0, 0, 0), Index3(0, 0, 1), Index3(2, 1, 0)});
    const DefGrid3* active = grid->getDefCellGrid();
    const DefGrid3* volume = grid->getVolumeGrid();
    ASSERT_NE(active, nullptr);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(active->getCell3Size(), Index3(3, 2, 2));
    EXPECT_EQ(active->getNoDefCells(), 9);
    EXPECT_EQ(volume->getNoDefCells(), 9);  // active cells with volume
    EXPECT_FALSE(volume->isCellDefAt(Index3(2, 1, 0)));
    EXPECT_FALSE(grid->isCellActive(Index3(2, 1, 0)));
    EXPECT_FALSE(grid->simIsCellActive(grid->getCellIndex(Index3(2, 1, 0))));
    EXPECT_TRUE(grid->simIsCellActive(grid->getCellIndex(Index3(2, 1, 1))));
    EXPECT_FALSE(grid->simIsCellActive(-1));
    EXPECT_FALSE(grid->simIsCellActive(12));
    // Inactive cells keep their geometry; findCell3 refuses them only when asked.
    Cell3 cell;
    EXPECT_FALSE(grid->findCell3(Index3(2, 1, 0), cell, true));
    EXPECT_TRUE(grid->findCell3(Index3(2, 1, 0), cell, false));
    EXPECT_NEAR(grid->getCellVolume(Index3(2, 1, 0), 1.0), 100.0, 1e-9);
    // A column without active cells is undefined in the column mask.
    EXPECT_FALSE(grid->isCellDefAt(Index2(0, 0)));
    EXPECT_TRUE(grid->isCellDefAt(Index2(2, 1)));
    EXPECT_FALSE(grid->isCellInsideDef(Index2(3, 0)));
    grid->setCellActive(Index3(0, 0, 1), true);
    EXPECT_TRUE(grid->isCellDefAt(Index2(0, 0)));
    // Boxes of active cells only.
    EXPECT_EQ(grid->getLimitForCell(Index2(0, 0), true).lo.z, -1002.0);
    EXPECT_EQ(grid->getLimitForCell(Index2(0, 0), true).hi.z, -1001.0);
    grid->setCellActive(Index3(0, 0, 1), false);
    EXPECT_FALSE(isDef(grid->getLimitForCell(Index2(0, 0), true).lo.z));
    const Window3 all = grid->getLimitForCell(Index2(0, 0), false);
    EXPECT_EQ(all.lo, Vertex3(0, 0, -1002));
    EXPECT_EQ(all.hi, Vertex3(10, 10, -1000));
    EXPECT_FALSE(isDef(grid->getLimitForCell(Index2(-1, 0), false).lo.x));
}

TEST(PillarGrid2Test, PillarsGivePointsAlongTheirLine) {
    GridSpec spec;
    spec.cells = Index3(2, 2, 2);
    spec.cellSize = Vertex3(10, 10, 5);
    spec.origin = Vertex3(0, 0, -100);
    spec.tilt = Vertex2(0.5, 0.0);
    auto grid = fixtures::makeGrid(spec);
    auto box = fixtures::makeBoxGrid(Index3(2, 2, 2), Vertex3(10, 10, 5));

    const Pillar* inclined = grid->getPillarAt(Index2(1, 1));
    ASSERT_NE(inclined, nullptr);
    EXPECT_EQ(inclined->getGeometryDegree(), 1);
    EXPECT_EQ(box->getPillarAt(Index2(1, 1))->getGeometryDegree(), 0);
    EXPECT_EQ(grid->getPillarAt(Index2(3, 0)), nullptr);
    EXPECT_EQ(grid->getPillarAt(Index2()), nullptr);

    // The top point lies 1 above the grid; 4 further down the line has moved 0.5 * 5 along x.
    const Vertex3 top = inclined->getTop();
    expectNear(inclined->getVertex3(top.z - 5.0), Vertex3(top.x + 2.5, top.y, top.z - 5.0), 1e-12);
    EXPECT_EQ(inclined->getVertex3(UNDEF_DOUBLE), Vertex3());
    // Corner points sit on the pillars at their elevations.
    Vertex3 p[8];
    ASSERT_TRUE(grid->findVerticesInCellAt(Index3(0, 0, 1), p));
    expectNear(p[2], inclined->getVertex3(-110.0), 1e-12);
    EXPECT_DOUBLE_EQ(p[2].z, -110.0);
}

// Pillars remember whether both their ends are defined: every setPillar must renew that.
TEST(PillarGrid2Test, PillarSetUndefinedAfterDefinedGivesNoPointsAndNoCells) {
    auto grid = fixtures::makeBoxGrid(Index3(2, 2, 2), Vertex3(10, 10, 5));
    const Pillar* pillar = grid->getPillarAt(Index2(1, 1));
    ASSERT_NE(pillar, nullptr);
    const Vertex3 top = pillar->getTop(), bottom = pillar->getBottom();
    ASSERT_TRUE(pillar->isDef());

    ASSERT_TRUE(grid->setPillar(Index2(1, 1), top, Vertex3(bottom.x, UNDEF_DOUBLE, bottom.z)));
    EXPECT_FALSE(pillar->isDef());
    EXPECT_EQ(pillar->getVertex3(top.z), Vertex3());
    Cell3 cell;
    EXPECT_FALSE(grid->findCell3(Index3(0, 0, 0), cell, false));
    EXPECT_FALSE(cell.isDef());

    ASSERT_TRUE(grid->setPillar(Index2(1, 1), top, bottom));
    EXPECT_TRUE(pillar->isDef());
    EXPECT_TRUE(grid->findCell3(Index3(0, 0, 0), cell, false));
    EXPECT_FALSE(cell.hasNoVolume());
}

TEST(PillarGrid2Test, SortGridFindsColumnsByPosition) {
    auto grid = fixtures::makeBoxGrid(Index3(4, 3, 2), Vertex3(100, 50, 10), Vertex3(1e6, 2e6, -1000));
    const SortPosGrid2* sort = grid->getSortGrid();
    ASSERT_NE(sort, nullptr);
    IntVector columns;
    ASSERT_TRUE(sort->getIndices(1e6 + 250.0, 2e6 + 75.0, columns));
    EXPECT_EQ(columns, IntVector{6});  // column (2, 1): 2 + 4 * 1
    // On the edge shared by two columns both are candidates.
    ASSERT_TRUE(sort->getIndices(1e6 + 200.0, 2e6 + 75.0, columns));
    EXPECT_EQ(columns, (IntVector{5, 6}));
    EXPECT_FALSE(sort->getIndices(1e6 - 1.0, 2e6, columns));
    EXPECT_TRUE(columns.empty());
    // The nearest columns of a point outside the grid include the corner column.
    ASSERT_TRUE(sort->findClosestIndices(1e6 + 500.0, 2e6 + 200.0, columns, true, -1));
    EXPECT_NE(std::find(columns.begin(), columns.end(), 11), columns.end());

    // saveMemory / rebuild drop and make it again; an edit drops it and the next call builds it again.
    EXPECT_TRUE(grid->saveMemory());
    EXPECT_EQ(grid->getSortGrid(), nullptr);
    EXPECT_EQ(grid->getRegularGrid(), nullptr);
    EXPECT_TRUE(grid->rebuild());
    EXPECT_NE(grid->getSortGrid(), nullptr);
    EXPECT_NE(grid->getRegularGrid(), nullptr);
    grid->setCellActive(Index3(0, 0, 0), false);
    EXPECT_EQ(grid->getRegularGrid(), nullptr);
    EXPECT_NE(grid->getSortGrid(), nullptr);
    // Dropped by an edit and then by saveMemory: rebuild makes it again.
    grid->setCellActive(Index3(0, 0, 0), true);
    grid->saveMemory();
    EXPECT_EQ(grid->getSortGrid(), nullptr);
    EXPECT_TRUE(grid->rebuild());
    EXPECT_NE(grid->getSortGrid(), nullptr);
}

TEST(PillarGrid2Test, RegularGridNumbersLevelsFromTheBottom) {
    GridSpec spec;
    spec.cells = Index3(3, 2, 3);
    spec.cellSize = Vertex3(10, 20, 1);
    spec.origin = Vertex3(500, 600, -50);
    spec.layerThickness = {1.0, 2.0, 4.0};
    auto grid = fixtures::makeGrid(spec);
    const MyRegGrid3* regular = grid->getRegularGrid();
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(regular->getNode3Size(), Index3(4, 3, 4));
    const int nz = regular->getNode3Size().k;
    EXPECT_EQ(regular->getZ(0), -57.0);  // bottom
    EXPECT_EQ(regular->getZ(nz - 1), -50.0);
    // The depths of layer k as a property statistic reads them: levels n_z - k - 2 and n_z - k - 1.
    EXPECT_EQ(regular->getZ(nz - 1 - 2), -53.0);
    EXPECT_EQ(regular->getZ(nz - 1 - 1), -51.0);
    EXPECT_EQ(regular->getZ(nz), UNDEF_DOUBLE);
    EXPECT_EQ(regular->getFromBottomNode(Index3(1, 1, 0)), Index3(1, 1, 3));
    EXPECT_EQ(regular->getFromBottomCell(Index3(1, 1, 0)), Index3(1, 1, 2));
    EXPECT_EQ(regular->getNodePosition(Index3(3, 2, 0)), Vertex3(530, 640, -57));
    // The mean level spacing, and one of it below the bottom level.
    EXPECT_DOUBLE_EQ(regular->getInc().z, 7.0 / 3.0);
    EXPECT_DOUBLE_EQ(regular->getZ(-1), -57.0 - 7.0 / 3.0);
    EXPECT_EQ(regular->getZ(-2), UNDEF_DOUBLE);
    EXPECT_EQ(regular->getCellCenter(Index3(2, 1, 0)), Vertex3(525, 630, -55));
    EXPECT_FALSE(allDef(regular->getCellCenter(Index3(0, 0, 3))));
}

TEST(PillarGrid2Test, ZonesAreConsecutiveLayerRanges) {
    auto grid = fixtures::makeZonedGrid(Index3(2, 2, 5), Vertex3(10, 10, 1), {2, 1, 2}, 1, 3.0);
    ASSERT_EQ(grid->getNoZones(), 3);
    EXPECT_EQ(grid->getZone(1).firstLayer, 2);
    EXPECT_EQ(grid->getZone(1).tag, KidTag(1));
    EXPECT_FALSE(grid->getZone(3).tag.isDef());
    EXPECT_EQ(grid->getZoneOfLayer(4), 2);
    EXPECT_EQ(grid->getZoneOfLayer(5), -1);
    EXPECT_EQ(grid->findZonation(), (IntVector{0, 0, 1, 2, 2}));
    EXPECT_EQ(grid->getMaxSegmentTag(), KidTag(1));
    // Gaps, overlaps and short lists are refused and leave the zones.
    using Zone = PillarGrid2::Zone;
    EXPECT_FALSE(grid->setZones({Zone{0, 2, KidTag(0)}, Zone{3, 2, KidTag(1)}}));
    EXPECT_FALSE(grid->setZones({Zone{0, 3, KidTag(0)}, Zone{2, 3, KidTag(1)}}));
    EXPECT_FALSE(grid->setZones({Zone{0, 4, KidTag(0)}}));
    EXPECT_FALSE(grid->setZones({Zone{0, 0, KidTag(0)}, Zone{0, 5, KidTag(1)}}));
    EXPECT_EQ(grid->getNoZones(), 3);
    EXPECT_TRUE(grid->setZones({Zone{0, 5, KidTag(7)}}));
    EXPECT_EQ(grid->findZonation(), (IntVector{0, 0, 0, 0, 0}));
}

TEST(PillarGrid2Test, DuplicateIsDeepAndNarrowWorksFromTheBases) {
    auto grid = fixtures::makeFaultedGrid(Index3(3, 2, 2), Vertex3(10, 10, 1), 1, 2.0);
    MemorySaver* saver = grid.get();
    EXPECT_EQ(PillarGrid2::narrow(saver), grid.get());
    EXPECT_EQ(SegmentGrid2::narrow(saver), grid.get());
    EXPECT_TRUE(grid->isA(Shape::ID));

    shared::Ptr<PillarGrid2> copy = PillarGrid2::duplicate(grid.get());
    ASSERT_TRUE(copy);
    grid->setCellActive(Index3(0, 0, 0), false);
    double z[8] = {-9, -9, -9, -9, -8, -8, -8, -8};
    grid->setCellCorners(Index3(1, 1, 1), z);
    EXPECT_TRUE(copy->isCellActive(Index3(0, 0, 0)));
    EXPECT_TRUE(copy->getDefCellGrid()->isCellDefAt(Index3(0, 0, 0)));
    EXPECT_DOUBLE_EQ(copy->getCornerZ(Index3(1, 1, 1), 0), -1004.0);
    // The copy's pillars answer from the copy.
    EXPECT_DOUBLE_EQ(copy->getPillarAt(Index2(1, 1))->getZ(2, 0), -1004.0);
    EXPECT_NE(copy->getSortGrid(), nullptr);
    EXPECT_EQ(copy->getPillarAt(Index2(1, 0))->getNoFaults(), 1);
    EXPECT_EQ(PillarGrid2::duplicate(grid->getDefCellGrid()), nullptr);
}

TEST(PillarGrid2Test, EmptyAndOversizedGrids) {
    auto grid = PillarGrid2::create();
    EXPECT_EQ(grid->getNoCells3(), 0);
    EXPECT_FALSE(isDef(grid->getLimit().lo.x));
    EXPECT_FALSE(grid->createSortGrid());
    EXPECT_FALSE(grid->createRegularGrid());
    EXPECT_FALSE(grid->initialize(Index3(-1, 2, 2)));
    EXPECT_FALSE(grid->initialize(Index3(65536, 65536, 1)));
    EXPECT_EQ(grid->getCell3Size(), Index3(0, 0, 0));
    // Regression: re-initialising replaced the masks that filters hold; mended in f88f1a0.
    const DefGrid3* volume = grid->getVolumeGrid();
    EXPECT_TRUE(grid->initialize(Index3(2, 1, 1)));  // no geometry yet
    EXPECT_EQ(grid->getVolumeGrid(), volume);        // filters holding the mask keep a valid one
    EXPECT_EQ(volume->getCell3Size(), Index3(2, 1, 1));
    EXPECT_EQ(grid->getDefCellGrid()->getNoDefCells(), 2);
    Cell3 cell;
    EXPECT_FALSE(grid->findCell3(Index3(0, 0, 0), cell, false));
    EXPECT_FALSE(grid->getVolumeGrid()->isCellDefAt(Index3(0, 0, 0)));
    EXPECT_FALSE(grid->setPillar(Index2(3, 0), Vertex3(0, 0, 0), Vertex3(0, 0, -1)));
    double z[8] = {};
    EXPECT_FALSE(grid->setCellCorners(Index3(0, 1, 0), z));
    EXPECT_FALSE(grid->setCellActive(Index3(0, 0, 1), false));
    EXPECT_FALSE(grid->addFaultAt(Index2(0, 0), KidTag::undef()));
}

// An allocation failure while re-initialising leaves the old grid or the empty one, never a lattice
// larger than the arrays behind it.
// Regression: a failed allocation left the lattice larger than the arrays behind it; mended in 4e3ab62.
TEST(PillarGrid2Test, AllocationFailureInInitializeNeverLeavesHalfAGrid) {
    for (int skip = 0; skip < 50; ++skip) {
        SCOPED_TRACE(testing::Message() << "skip " << skip);
        auto grid = fixtures::makeBoxGrid(Index3(2, 2, 2), Vertex3(10, 10, 1));
        bool thrown = false;
        try {
            sys::AllocationFaultInjector failing(1, skip);
            grid->initialize(Index3(3, 3, 3));
        } catch (CMemoryException* e) {
            thrown = true;
            e->Delete();
        }
        const Index3 size = grid->getCell3Size();
        if (skip == 0) {
            ASSERT_TRUE(thrown);
            EXPECT_EQ(size, Index3(2, 2, 2));
            EXPECT_NEAR(grid->getCellVolume(Index3(1, 1, 1), 1.0), 100.0, 1e-9);
        } else if (thrown) {
            EXPECT_EQ(size, Index3(0, 0, 0));
        }
        // Every query over the new lattice reads inside the grid's arrays (the sanitizer build checks).
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    Vertex3 p[8];
                    double z[8];
                    grid->findVerticesInCellAt(Index3(i, j, k), p);
                    grid->hasCellVolume(Index2(i, j), k, k + 1, z, true);
                    grid->getSegmentAt(Index2(i, j));
                    grid->getLimitForCell(Index2(i, j), true);
                    grid->setCellActive(Index3(i, j, k), false);
                    grid->getPillarAt(Index2(i, j));
                }
        grid->getLimit();
        if (!thrown) {
            EXPECT_EQ(size, Index3(3, 3, 3));
            return;
        }
    }
    FAIL() << "initialize never succeeded";
}

}  // namespace
