// Centring and least-squares rotation of point lists, unit vectors, and a cell's I direction in plan.
#include "host/geometry/Angle.h"
#include "host/geometry/Cell3.h"
#include "host/geometry/Compass.h"
#include "host/geometry/GeometryAlgos2.h"
#include "host/geometry/Index2.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Line2.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Absolute tolerance for degrees and unit-vector components. These values come out of
// trigonometric functions, so exact equality would fail on rounding.
constexpr double kTolerance = 1e-9;

// Turns p counter-clockwise about the origin with the standard rotation matrix, so a positive
// angle means a counter-clockwise turn. Example: (1, 0) turned by 90 gives (0, 1) up to rounding.
Vertex2 rotated(const Vertex2& p, double degrees) {
    const double a = Angle::degToRad(degrees);
    return Vertex2(p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a));
}

TEST(GeometryAlgos2, CentrateSubtractsTheMean) {
    // The mean is (1e6 + 2, 4). Subtracting it leaves the exact offsets (-1, -2) and (1, 2) even
    // near 1e6, which is why the results are compared exactly.
    BaseVector<Vertex2> points{{1e6 + 1.0, 2.0}, {1e6 + 3.0, 6.0}};
    GeometryAlgos2::centrate(points);
    EXPECT_EQ(points[0], Vertex2(-1.0, -2.0));
    EXPECT_EQ(points[1], Vertex2(1.0, 2.0));
    // The test expects the first point, which is defined, to lose its x as well. One undefined
    // entry spoils the mean for the others.
    BaseVector<Vertex2> withUndefined{{1.0, 2.0}, Vertex2()};
    GeometryAlgos2::centrate(withUndefined);
    EXPECT_FALSE(isDef(withUndefined[0].x));
    // An empty list must be accepted and stay empty, with no mean computed from a count of zero.
    BaseVector<Vertex2> empty;
    GeometryAlgos2::centrate(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(GeometryAlgos2, FindRotationAngleFitsTheTurn) {
    // Rectangle corners centred on the origin, with a longer x side so that a turn by 180 degrees
    // is not a symmetry.
    const BaseVector<Vertex2> reference{{-2.0, -1.0}, {2.0, -1.0}, {-2.0, 1.0}, {2.0, 1.0}};
    for (double degrees : {0.0, 30.0, -75.0, 179.0}) {
        BaseVector<Vertex2> points;
        // The points are scaled by 3 before the turn, so only the rotation is fitted and the scale
        // is ignored. Each angle, including 179 near the wrap, must come back to within kTolerance
        // in the MATH convention.
        for (const Vertex2& r : reference) points.push_back(rotated(Vertex2(3.0 * r.x, 3.0 * r.y), degrees));
        const Angle a = GeometryAlgos2::findRotationAngle(reference, points);
        EXPECT_EQ(a.getConvention(), Angle::MATH);
        EXPECT_NEAR(a.getDegrees(), degrees, kTolerance) << degrees;
    }
    // Lists of different lengths (4 against 3) give an undefined angle.
    EXPECT_FALSE(GeometryAlgos2::findRotationAngle(reference, BaseVector<Vertex2>(3, Vertex2(0.0, 0.0))).isDef());
    EXPECT_FALSE(GeometryAlgos2::findRotationAngle({}, {}).isDef());
    // Equal lengths, but every point lies at one place, so there is no turn to fit and the test
    // expects undefined.
    EXPECT_FALSE(GeometryAlgos2::findRotationAngle(reference, BaseVector<Vertex2>(4, Vertex2(0.0, 0.0))).isDef());
    // A single undefined point makes the whole fit undefined.
    BaseVector<Vertex2> undefinedPoint = reference;
    undefinedPoint[2] = Vertex2();
    EXPECT_FALSE(GeometryAlgos2::findRotationAngle(reference, undefinedPoint).isDef());
}

TEST(Vertex2, NormalizeGivesUnitLengthOrUndefined) {
    // A 3-4-5 triangle: the length is 5, so the unit vector is (0.6, -0.8).
    Vertex2 v(3.0, -4.0);
    v.normalize();
    EXPECT_NEAR(v.x, 0.6, kTolerance);
    EXPECT_NEAR(v.y, -0.8, kTolerance);
    // A zero-length vector, an undefined vector, one undefined component and a NaN component all
    // become the default undefined Vertex2, never infinities or NaN.
    for (Vertex2 bad : {Vertex2(0.0, 0.0), Vertex2(), Vertex2(1.0, UNDEF_DOUBLE), Vertex2(NAN, 1.0)}) {
        bad.normalize();
        EXPECT_EQ(bad, Vertex2());
    }
}

// A cell whose bottom I edges run along x and whose top I edges are turned by 90 degrees and twice as long.
Cell3 twistedCell() {
    Cell3 cell;
    const Vertex3 corners[8] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 3, 1}, {0, 2, 1}};
    for (int c = 0; c < 8; ++c) cell.setCorner(c, corners[c]);
    return cell;
}

TEST(Cell3, ZPlaneAngleIsTheMeanIDirection) {
    const Cell3 cell = twistedCell();
    // Unweighted: two unit edges along x, two along y: 45 degrees. Weighted: (2, 4): atan(2).
    EXPECT_NEAR(cell.getZPlaneAngleWeighted(Vertex2(1.0, 0.0), false).getDegrees(), 45.0, kTolerance);
    EXPECT_NEAR(cell.getZPlaneAngleWeighted(Vertex2(1.0, 0.0), true).getDegrees(), Angle::radToDeg(std::atan(2.0)),
                kTolerance);
    // Measured from another direction, counter-clockwise positive.
    EXPECT_NEAR(cell.getZPlaneAngleWeighted(Vertex2(0.0, 1.0), false).getDegrees(), -45.0, kTolerance);
    // An undefined or zero reference direction has no angle to measure from, so the result is
    // undefined.
    EXPECT_FALSE(cell.getZPlaneAngleWeighted(Vertex2(), false).isDef());
    EXPECT_FALSE(cell.getZPlaneAngleWeighted(Vertex2(0.0, 0.0), false).isDef());
    EXPECT_FALSE(Cell3().getZPlaneAngleWeighted(Vertex2(1.0, 0.0), false).isDef());
}

}  // namespace

// The third argument true limits the test to the two segments. With false, both are treated as
// infinite lines.
TEST(Line2Test, SegmentCrossingIncludesTheEndsAndParallelLinesMiss) {
    const Line2 diagonal(Vertex2(0, 0), Vertex2(2, 2));
    Vertex2 p;
    // The two diagonals of the square with corners (0,0) and (2,2) cross at its centre, (1, 1).
    ASSERT_TRUE(diagonal.intersect(Line2(Vertex2(0, 2), Vertex2(2, 0)), p, true));
    EXPECT_DOUBLE_EQ(p.x, 1.0);
    EXPECT_DOUBLE_EQ(p.y, 1.0);
    // The crossing lies exactly on the end point (2,2), and it is counted.
    EXPECT_TRUE(diagonal.intersect(Line2(Vertex2(2, 2), Vertex2(3, 0)), p, true));  // at an end
    // The line x + y = 8 meets y = x at (4,4), beyond the end at (2,2). It is refused as a segment
    // crossing but found for the infinite lines on the next line.
    EXPECT_FALSE(diagonal.intersect(Line2(Vertex2(3, 5), Vertex2(5, 3)), p, true));
    EXPECT_TRUE(diagonal.intersect(Line2(Vertex2(3, 5), Vertex2(5, 3)), p, false));
    // The lines y = x and y = x + 1 are parallel, so they never meet, even as infinite lines.
    EXPECT_FALSE(diagonal.intersect(Line2(Vertex2(0, 1), Vertex2(2, 3)), p, false));
    // With start (1,1) and direction (3,4), the line's length is the length of the direction, 5.
    EXPECT_DOUBLE_EQ(Line2::fromDirection(Vertex2(1, 1), Vertex2(3, 4)).getLength(), 5.0);
}

TEST(Line2Test, RoundedCellsAndMainDirections) {
    // Halves round away from zero (2.5 to 3, -2.5 to -3) and 0.49 rounds to 0.
    EXPECT_EQ(Vertex3(2.5, -2.5, 0.49).getRounded3(), Index3(3, -3, 0));
    // An undefined component rounds to UNDEF_INT without affecting the others. getRounded2 keeps
    // only x and y.
    EXPECT_EQ(Vertex3(1.4, UNDEF_DOUBLE, 0).getRounded2(), Index2(1, UNDEF_INT));
    // Forward is +y and backward is -y.
    EXPECT_EQ(compass::getMainDirVector(compass::MAIN_FORWARD), Vertex2(0, 1));
    EXPECT_EQ(compass::getMainDirVector(compass::MAIN_BACKWARD), Vertex2(0, -1));
}
