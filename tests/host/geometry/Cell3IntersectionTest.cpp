/*
 * Checks Cell3::getIntersectionVolume on twisted, mirrored, undefined, flat and touching cells. It
 * also checks Plane3::findAveragePlane, the Vertex3 direction built from an Angle, and
 * Index3::isEven. Box cells come from makeBoxCell and a regular grid from makeBoxGrid, whose cells
 * are read back with findCell3. Several cases sit at large coordinates, so the results are checked
 * away from the origin.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "host/geometry/Angle.h"
#include "host/geometry/Cell3.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Plane3.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

using fixtures::makeBoxCell;

// ---- Cell3::getIntersectionVolume beyond the box cases the engine's tests share with it ----

// A cell with corners moved so far that some of its tetrahedra turn negative: its share of each cell of a
// box grid is the same in both orders and lies in [0, the smaller volume]. Only the parts wound against the
// cell's own orientation are dropped, so the shares sum to at least its volume.
TEST(Cell3IntersectionTest, TwistedCellSharesAreSymmetricAndNeverNegative) {
    // The sum check further down needs these grid cells to cover the twisted cell completely.
    auto grid = fixtures::makeBoxGrid(Index3(6, 6, 6), Vertex3(1.0, 1.0, 1.0), Vertex3(1e6, 2e6, -1000.0));
    const Vertex3 o(1e6 + 1.5, 2e6 + 1.5, -1004.5);
    const Vertex3 corners[8] = {o + Vertex3(0, 0, 0),       o + Vertex3(1.9, 0.3, 0.2), o + Vertex3(2.4, 2.2, -0.3),
                                o + Vertex3(-0.3, 1.6, 0),  o + Vertex3(0.2, 0.1, 2.7), o + Vertex3(0.1, 2.5, 2.2),
                                o + Vertex3(2.2, 2.6, 2.4), o + Vertex3(2.5, -0.2, 2.9)};
    // Every check must hold for both settings of the constructor's flag.
    for (bool flag : {true, false}) {
        const Cell3 twisted(corners, flag);
        bool hasNegative = false;
        // Confirms that the corners really do give at least one negative tetrahedron, so the
        // twisted case is exercised.
        for (int t = 0; t < Cell3::NO_TETRAS; ++t) {
            const int* v = twisted.getTetra(t);
            hasNegative |= Cell3::getTetraVolume(corners[v[0]], corners[v[1]], corners[v[2]], corners[v[3]]) < 0.0;
        }
        EXPECT_TRUE(hasNegative) << "flag " << flag;
        // fabs is needed because the volume can be negative, as the mirrored cell's -1 shows.
        const double volume = std::fabs(twisted.getVolume());
        double sum = 0.0;
        for (int k = 0; k < 6; ++k)
            for (int j = 0; j < 6; ++j)
                for (int i = 0; i < 6; ++i) {
                    Cell3 cell;
                    ASSERT_TRUE(grid->findCell3(Index3(i, j, k), cell, false));
                    const double share = Cell3::getIntersectionVolume(twisted, cell);
                    // Exact equality: swapping the arguments must not change the result, not even
                    // by rounding.
                    EXPECT_EQ(share, Cell3::getIntersectionVolume(cell, twisted));
                    EXPECT_GE(share, 0.0);
                    EXPECT_LE(share, std::min(volume, cell.getVolume()));
                    sum += share;
                }
        EXPECT_GE(sum, volume * (1.0 - 1e-9)) << "flag " << flag;
    }
}

// Corners listed top face first turn every tetrahedron negative: the cell still covers the cube's space.
TEST(Cell3IntersectionTest, MirroredCellSharesItsSpaceAndUndefinedCellsShareNothing) {
    const Cell3 cube = makeBoxCell({0, 0, 0}, {1, 1, 1}, true);
    Vertex3 corners[8];
    // Swaps the four bottom and the four top corners, which turns the orientation over and makes
    // the volume -1.
    for (int c = 0; c < 4; ++c) {
        corners[c] = cube.getCorner(c + 4);
        corners[c + 4] = cube.getCorner(c);
    }
    const Cell3 mirrored(corners, false);
    EXPECT_NEAR(mirrored.getVolume(), -1.0, 1e-12);
    EXPECT_NEAR(Cell3::getIntersectionVolume(mirrored, cube), 1.0, 1e-12);
    EXPECT_NEAR(Cell3::getIntersectionVolume(cube, mirrored), 1.0, 1e-12);
    EXPECT_NEAR(Cell3::getIntersectionVolume(mirrored, mirrored), 1.0, 1e-12);
    // A unit box shifted by 0.5 along x overlaps half the cube, so 0.5 is expected, as with the
    // normally oriented cube.
    EXPECT_NEAR(Cell3::getIntersectionVolume(mirrored, makeBoxCell({0.5, 0, 0}, {1.5, 1, 1}, false)), 0.5, 1e-12);

    Cell3 undefined = cube;
    // One undefined coordinate makes the cell share nothing, in either argument order; a default
    // Cell3 also shares nothing.
    undefined.setCorner(6, Vertex3(1.0, UNDEF_DOUBLE, 1.0));
    EXPECT_EQ(Cell3::getIntersectionVolume(undefined, cube), 0.0);
    EXPECT_EQ(Cell3::getIntersectionVolume(cube, undefined), 0.0);
    EXPECT_EQ(Cell3::getIntersectionVolume(Cell3(), Cell3()), 0.0);
}

TEST(Cell3IntersectionTest, FlatCellAndFaceNeighboursShareNothing) {
    const Cell3 cube = makeBoxCell({0, 0, 0}, {1, 1, 1}, true);
    // Face neighbours touch without overlapping, and a box of zero height inside the cube has no
    // volume, so all three give exactly 0.
    EXPECT_EQ(Cell3::getIntersectionVolume(cube, makeBoxCell({1, 0, 0}, {2, 1, 1}, false)), 0.0);
    EXPECT_EQ(Cell3::getIntersectionVolume(cube, makeBoxCell({0, 0, 1}, {1, 1, 2}, true)), 0.0);
    EXPECT_EQ(Cell3::getIntersectionVolume(cube, makeBoxCell({0.2, 0.2, 0.5}, {0.8, 0.8, 0.5}, true)), 0.0);
}

// ---- Plane3 ----

TEST(Plane3Test, AveragePlaneOfAFaceHasItsCentroidAndTheNormalOutOfTheCell) {
    const Cell3 cube = makeBoxCell({1e6, 2e6, -1000.0}, {1e6 + 2, 2e6 + 2, -998.0}, true);
    Vertex3 point, normal;
    // The bottom face listed with its right-hand normal up, into the cell.
    ASSERT_TRUE(Plane3::findAveragePlane(cube.getCorner(0), cube.getCorner(3), cube.getCorner(2), cube.getCorner(1),
                                         point, normal));
    // Exact equality: for an axis-aligned face the centroid and the unit normal come out without
    // rounding.
    EXPECT_EQ(point, Vertex3(1e6 + 1, 2e6 + 1, -1000.0));
    EXPECT_EQ(normal, Vertex3(0, 0, -1));
    // A non-planar face: the average orientation, unit length.
    ASSERT_TRUE(Plane3::findAveragePlane({0, 0, 0}, {0, 1, 0.2}, {1, 1, 0}, {1, 0, 0.2}, point, normal));
    EXPECT_NEAR(std::hypot(normal.x, normal.y, normal.z), 1.0, 1e-15);
    EXPECT_TRUE(normal.isAlmostEqual(Vertex3(0, 0, 1), 1e-15));
    EXPECT_TRUE(point.isAlmostEqual(Vertex3(0.5, 0.5, 0.1), 1e-15));
}

TEST(Plane3Test, DegenerateOrUndefinedFacesHaveNoPlane) {
    Vertex3 point, normal;
    // Collinear corners give no plane and a null normal; an undefined corner sets both outputs to
    // undefined.
    EXPECT_FALSE(Plane3::findAveragePlane({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, point, normal));
    EXPECT_EQ(normal, Vertex3::null());
    EXPECT_FALSE(Plane3::findAveragePlane({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, Vertex3(), point, normal));
    EXPECT_EQ(point, Vertex3::undef());
    EXPECT_EQ(normal, Vertex3::undef());
}

// ---- Vertex3 from an Angle and Index3 parity ----

TEST(Vertex3FromAngleTest, UnitDirectionInTheAnglesConvention) {
    struct Case {
        Angle angle;
        Vertex3 expected;
    };
    // s is cos 30°. Compass 0 points along +y and math 0 along +x. Math 30 gives (cos, sin) and
    // compass 30 gives (sin, cos). Compass -90 points along -x.
    const double s = std::sqrt(0.75);
    for (const Case& c : {Case{Angle(0.0, Angle::COMPASS), {0, 1, 0}}, Case{Angle(0.0, Angle::MATH), {1, 0, 0}},
                          Case{Angle::fromDegrees(30.0, Angle::MATH), {s, 0.5, 0}},
                          Case{Angle::fromDegrees(30.0, Angle::COMPASS), {0.5, s, 0}},
                          Case{Angle::fromDegrees(-90.0, Angle::COMPASS), {-1, 0, 0}}}) {
        SCOPED_TRACE(c.angle.getDegrees());
        EXPECT_TRUE(Vertex3(c.angle).isAlmostEqual(c.expected, 1e-15));
    }
    EXPECT_EQ(Vertex3(Angle::undef()), Vertex3::undef());
}

TEST(Index3Test, IsEvenIsTheParityOfTheIndexSum) {
    // The parity of i + j + k: a negative odd sum such as -1 is not even.
    EXPECT_TRUE(Index3(0, 0, 0).isEven());
    EXPECT_FALSE(Index3(1, 0, 0).isEven());
    EXPECT_TRUE(Index3(16, 18, 40).isEven());
    EXPECT_FALSE(Index3(16, 18, 41).isEven());
    EXPECT_FALSE(Index3(-1, 0, 0).isEven());
    EXPECT_TRUE(Index3(UNDEF_INT, UNDEF_INT, 0).isEven());  // no overflow
    EXPECT_FALSE(Index3(UNDEF_INT, UNDEF_INT, UNDEF_INT).isEven());
}

}  // namespace
