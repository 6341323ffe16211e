// Segment distances, segment-in-cell and triangle-pair tests of the geometry stand-in, far from the origin
// as map coordinates are.
#include <gtest/gtest.h>

#include <cmath>

#include "host/geometry/Cell3.h"
#include "host/geometry/Line3.h"
#include "host/geometry/Triangle3.h"
#include "host/math/Undef.h"
#include "tests/fixtures/CaseNames.h"

namespace {

// Every case is shifted by map-sized coordinates, so the expected distances must hold despite
// offsets in the millions.
const Vertex3 SEGMENT_ORIGIN(6.1e5, 7.2e6, -1500.0);

// Builds a segment from two offsets relative to SEGMENT_ORIGIN.
Line3 shiftedLine(const Vertex3& a, const Vertex3& b) { return Line3(SEGMENT_ORIGIN + a, SEGMENT_ORIGIN + b); }

// Two segments and the exact distance between them.
struct SegmentDistanceCase {
    const char* name;
    Line3 a;
    Line3 b;
    double distance;
};

class SegmentDistance : public ::testing::TestWithParam<SegmentDistanceCase> {};

// The distance is checked in both argument orders, so it must be symmetric.
TEST_P(SegmentDistance, IsExactAndSymmetric) {
    const SegmentDistanceCase& c = GetParam();
    EXPECT_NEAR(Line3::getDistance3(c.a, c.b, 0), c.distance, 1e-9);
    EXPECT_NEAR(Line3::getDistance3(c.b, c.a, 0), c.distance, 1e-9);
}

// Expected values: skew segments lie 2 apart in z, and parallel ones 3 apart in y. The collinear
// gap runs from x = 1 to 3, and (5,1) lies 1 above the interior point (5,0). The point (3,4) lies
// 4 above the x axis, (8,4) lies √(9 + 16) = 5 from the end (5,0), and two points give √(1 + 4 +
// 4) = 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentDistance,
    ::testing::Values(
        SegmentDistanceCase{"crossing", shiftedLine({-1, 0, 0}, {1, 0, 0}), shiftedLine({0, -1, 0}, {0, 1, 0}), 0.0},
        SegmentDistanceCase{"skew", shiftedLine({-1, 0, 0}, {1, 0, 0}), shiftedLine({0, -1, 2}, {0, 1, 2}), 2.0},
        SegmentDistanceCase{"parallel overlapping", shiftedLine({0, 0, 0}, {4, 0, 0}),
                            shiftedLine({1, 3, 0}, {6, 3, 0}), 3.0},
        SegmentDistanceCase{"collinear apart", shiftedLine({0, 0, 0}, {1, 0, 0}), shiftedLine({3, 0, 0}, {5, 0, 0}),
                            2.0},
        SegmentDistanceCase{"end to interior", shiftedLine({0, 0, 0}, {10, 0, 0}), shiftedLine({5, 1, 0}, {5, 4, 0}),
                            1.0},
        SegmentDistanceCase{"point to segment", shiftedLine({3, 4, 0}, {3, 4, 0}), shiftedLine({-5, 0, 0}, {5, 0, 0}),
                            4.0},
        SegmentDistanceCase{"point beyond the end", shiftedLine({8, 4, 0}, {8, 4, 0}),
                            shiftedLine({0, 0, 0}, {5, 0, 0}), 5.0},
        SegmentDistanceCase{"two points", shiftedLine({0, 0, 0}, {0, 0, 0}), shiftedLine({1, 2, 2}, {1, 2, 2}), 3.0}),
    [](const auto& info) { return fixtures::caseName(info.param.name); });

// An undefined segment, or an undefined point in the overload taking a Vertex3, gives
// UNDEF_DOUBLE.
TEST(SegmentDistance, UndefinedEndGivesUndefined) {
    EXPECT_EQ(Line3::getDistance3(Line3(), shiftedLine({0, 0, 0}, {1, 0, 0}), 0), UNDEF_DOUBLE);
    EXPECT_EQ(Line3::getDistance3(shiftedLine({0, 0, 0}, {1, 0, 0}), Vertex3()), UNDEF_DOUBLE);
}

// A unit cube at lo. The bottom corners run (0,0), (0,1), (1,1), (1,0), and the top repeats them
// one higher.
Cell3 unitCellAt(const Vertex3& lo) {
    Vertex3 c[Cell3::NO_CORNERS];
    const double x[4] = {0, 0, 1, 1}, y[4] = {0, 1, 1, 0};
    for (int n = 0; n < 4; ++n) {
        c[n] = lo + Vertex3(x[n], y[n], 0);
        c[n + 4] = lo + Vertex3(x[n], y[n], 1);
    }
    return Cell3(c, true);
}

TEST(SegmentInCell, ThroughTouchingAndMissing) {
    const Cell3 cell = unitCellAt(SEGMENT_ORIGIN);
    // A segment through the middle, a point inside and a segment lying in the face x = 1 all count
    // as hits.
    EXPECT_TRUE(cell.intersect(shiftedLine({0.5, 0.5, -3}, {0.5, 0.5, 3})));     // through
    EXPECT_TRUE(cell.intersect(shiftedLine({0.2, 0.3, 0.4}, {0.2, 0.3, 0.4})));  // a point inside
    EXPECT_TRUE(cell.intersect(shiftedLine({1.0, 0.5, 2}, {1.0, 0.5, -2})));     // along a face: the cell is closed
    // Misses: a segment beside the cell, a segment wholly above z = 1, and an undefined line.
    EXPECT_FALSE(cell.intersect(shiftedLine({1.5, 0.5, -3}, {1.5, 0.5, 3})));
    EXPECT_FALSE(cell.intersect(shiftedLine({0.5, 0.5, 2}, {0.5, 0.5, 3})));
    EXPECT_FALSE(cell.intersect(Line3()));
}

TEST(TrianglePair, CrossingTouchingCoplanarAndApart) {
    // A triangle lying in the plane z = 0.
    const Triangle3 flat(SEGMENT_ORIGIN + Vertex3(0, 0, 0), SEGMENT_ORIGIN + Vertex3(4, 0, 0),
                         SEGMENT_ORIGIN + Vertex3(0, 4, 0));
    Line3 line;
    bool coplanar = true;
    // The upright triangle crosses z = 0 along (1,1,0)-(1.5,0.75,0), inside the flat one, so they
    // intersect and are not coplanar.
    const Triangle3 upright(SEGMENT_ORIGIN + Vertex3(1, 1, -1), SEGMENT_ORIGIN + Vertex3(1, 1, 1),
                            SEGMENT_ORIGIN + Vertex3(2, 0.5, 1));
    EXPECT_TRUE(Triangle3::findIntersection(flat, upright, line, coplanar));
    EXPECT_FALSE(coplanar);
    // A triangle inside the flat one in the same plane intersects it and sets coplanar.
    const Triangle3 inPlane(SEGMENT_ORIGIN + Vertex3(1, 1, 0), SEGMENT_ORIGIN + Vertex3(2, 1, 0),
                            SEGMENT_ORIGIN + Vertex3(1, 2, 0));
    EXPECT_TRUE(Triangle3::findIntersection(flat, inPlane, line, coplanar));
    EXPECT_TRUE(coplanar);
    // The lowest vertex is at z = 0.5, so there is no contact, and coplanar is reset to false.
    const Triangle3 above(SEGMENT_ORIGIN + Vertex3(1, 1, 0.5), SEGMENT_ORIGIN + Vertex3(1, 1, 2),
                          SEGMENT_ORIGIN + Vertex3(2, 0.5, 2));
    EXPECT_FALSE(Triangle3::findIntersection(flat, above, line, coplanar));
    EXPECT_FALSE(coplanar);
    // Only the vertex (1,1,0) reaches the plane, inside the flat triangle. A single touching point
    // counts as an intersection.
    const Triangle3 touching(SEGMENT_ORIGIN + Vertex3(1, 1, 0), SEGMENT_ORIGIN + Vertex3(1, 1, 2),
                             SEGMENT_ORIGIN + Vertex3(2, 0.5, 2));
    EXPECT_TRUE(Triangle3::findIntersection(flat, touching, line, coplanar));
}

}  // namespace

TEST(Line3Parameter, HeightGivesTheParameterAndThePointExtrapolatesBeyondTheEnds) {
    // t comes from height: z = 10 gives t = 0 and z = 30 gives t = 1, so t = (z - 10)/20. Heights
    // 20, 40 and 0 give 0.5, 1.5 and -0.5.
    const Line3 line(Vertex3(0, 100, 10), Vertex3(0, 300, 30));
    EXPECT_DOUBLE_EQ(line.getT(20.0), 0.5);
    EXPECT_DOUBLE_EQ(line.getT(40.0), 1.5);
    EXPECT_DOUBLE_EQ(line.getT(0.0), -0.5);
    // getVertex extrapolates along the segment: y = 100 + 200t, so t = 1.5 gives 400 and t = -0.5
    // gives 0.
    EXPECT_DOUBLE_EQ(line.getVertex(1.5).y, 400.0);
    EXPECT_DOUBLE_EQ(line.getVertex(-0.5).y, 0.0);
    // A horizontal line has no single t for a height, so it gives undefined; an undefined t gives
    // an undefined vertex.
    EXPECT_EQ(Line3(Vertex3(0, 0, 5), Vertex3(1, 0, 5)).getT(5.0), UNDEF_DOUBLE);
    EXPECT_FALSE(allDef(line.getVertex(UNDEF_DOUBLE)));
}
