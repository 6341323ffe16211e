// The geometry helpers fault patches rely on: vector angles, plane tests, triangle-plane crossings, plane
// coordinates and survey frames, at survey offsets where it matters.
#include "host/geometry/Angle.h"
#include "host/geometry/Plane3.h"
#include "host/geometry/PlaneTransformation.h"
#include "host/geometry/Span3.h"
#include "host/geometry/Triangle3.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// π from acos(-1). The expected azimuths below are in radians.
const double pi = std::acos(-1.0);

// One direction with its expected azimuth. The name labels the generated test through PrintTo and
// the name lambda.
struct AzimuthCase {
    const char* name;
    Vertex2 h;
    double azimuth;  // clockwise from north, in (-π, π]
};

using fixtures::PrintTo;

// A parameterised fixture, so each direction runs as its own named test.
class VertexAzimuth : public ::testing::TestWithParam<AzimuthCase> {};

TEST_P(VertexAzimuth, AngleAgainstNorthIsClockwiseFromNorth) {
    // getAngle measured against north gives the clockwise angle in radians: east +π/2, west -π/2,
    // south π. Lengths 2 and 3 do not matter, and the zero vector gives 0 rather than undefined.
    EXPECT_NEAR(GetParam().h.getAngle(Vertex2::north()), GetParam().azimuth, 1e-12);
}
// The lambda names each instance after its case, so a failure reports "east" instead of an index.
INSTANTIATE_TEST_SUITE_P(Directions, VertexAzimuth,
                         ::testing::Values(AzimuthCase{"north", {0, 2}, 0.0}, AzimuthCase{"east", {3, 0}, pi / 2},
                                           AzimuthCase{"south", {0, -1}, pi}, AzimuthCase{"west", {-1, 0}, -pi / 2},
                                           AzimuthCase{"northEast", {1, 1}, pi / 4}, AzimuthCase{"zero", {0, 0}, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VertexHelpers, CosineAndDipOfNormal) {
    // unit() has all components equal to one; it is not a normalised vector.
    EXPECT_EQ(Vertex3::unit(), Vertex3(1, 1, 1));
    // The cosine against a null vector is 0 in either argument order, with no division by a zero
    // length.
    EXPECT_EQ(Vertex3::null().getCos(Vertex3::unitX()), 0.0);
    EXPECT_EQ(Vertex3::unitX().getCos(Vertex3::null()), 0.0);
    // (1,1,0)·(-2,0,0) = -2 and the lengths are √2 and 2, so the cosine is -1/√2 = -√0.5.
    EXPECT_NEAR(Vertex3(1, 1, 0).getCos(Vertex3(-2, 0, 0)), -std::sqrt(0.5), 1e-15);
    // A vertical normal, here pointing down, dips 0; a horizontal one dips π/2; (1,0,-1) dips π/4.
    // A null normal has no dip.
    EXPECT_NEAR(Vertex3(0, 0, -5).getDipFromNormal().getRadians(), 0.0, 1e-15);
    EXPECT_NEAR(Vertex3(1, 0, 0).getDipFromNormal().getRadians(), pi / 2, 1e-15);
    EXPECT_NEAR(Vertex3(1, 0, -1).getDipFromNormal().getRadians(), pi / 4, 1e-15);
    EXPECT_FALSE(Vertex3::null().getDipFromNormal().isDef());
}

TEST(PlaneHelpers, HorizontalTestSetPointAndSegmentCrossing) {
    // The normal leans only 1e-7 from vertical, inside the 1e-5 tolerance. The plane lies at z = 5
    // with x and y at survey offsets.
    Plane3 plane(Vertex3(1e6, 1e6, 5), Vertex3(0, 1e-7, -1));
    EXPECT_TRUE(plane.isAlmostHorizontal(1e-5));
    // A 45-degree normal and a null normal are not horizontal.
    EXPECT_FALSE(Plane3(Vertex3(0, 0, 0), Vertex3(0, 1, 1)).isAlmostHorizontal(1e-5));
    EXPECT_FALSE(Plane3(Vertex3(0, 0, 0), Vertex3::null()).isAlmostHorizontal(1e-5));
    // The vertical segment from z 0 to 9 crosses z = 5. The one from 6 to 9 does not, until
    // setPoint moves the plane to z = 7 while keeping its normal.
    EXPECT_TRUE(plane.intersects(Vertex3(1e6, 1e6, 0), Vertex3(1e6, 1e6, 9)));
    EXPECT_FALSE(plane.intersects(Vertex3(1e6, 1e6, 6), Vertex3(1e6, 1e6, 9)));
    plane.setPoint(Vertex3(1e6, 1e6, 7));
    EXPECT_TRUE(plane.intersects(Vertex3(1e6, 1e6, 6), Vertex3(1e6, 1e6, 9)));
    EXPECT_EQ(plane.getNormal(), Vertex3(0, 1e-7, -1));
}

TEST(PlaneHelpers, BoxTestNeedsCornersOnBothSides) {
    // An inclined plane through (1e6, 2e6, 0): x + z = 1e6.
    const Plane3 plane(Vertex3(1e6, 2e6, 0), Vertex3(1, 0, 1));
    // The box spans x0..x1 in x and -10..10 in z, with the plane x + z = 1e6.
    const auto box = [](double x0, double x1) { return Window3(Vertex3(x0, 2e6, -10), Vertex3(x1, 2e6 + 5, 10)); };
    // Corners lie on both sides of the plane, so the box is hit.
    EXPECT_TRUE(plane.intersects(box(1e6 - 5, 1e6 + 5)));
    EXPECT_TRUE(plane.intersects(box(1e6 + 10, 1e6 + 20)));  // only the corner (1e6 + 10, -10) lies on it
    // From x = 1e6 + 11, the smallest x + z is 1e6 + 1, so every corner lies on one side.
    EXPECT_FALSE(plane.intersects(box(1e6 + 11, 1e6 + 20)));
    // The largest x + z is 1e6 - 11 + 10 = 1e6 - 1, so again every corner lies on one side.
    EXPECT_FALSE(plane.intersects(box(1e6 - 30, 1e6 - 11)));
    // An undefined box and a default plane never intersect.
    EXPECT_FALSE(plane.intersects(Window3::undef()));
    EXPECT_FALSE(Plane3().intersects(box(1e6 - 5, 1e6 + 5)));
}

TEST(PlaneHelpers, BestFitPlaneAtSurveyOffsets) {
    // x + 2y + 3z = 6 shifted by 1e6 in every coordinate.
    std::vector<Vertex3> points;
    // A 5 x 4 grid of points placed exactly on the plane, with z solved from x + 2y + 3z = 6 and
    // then shifted.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) points.push_back(Vertex3(1e6 + i, 1e6 + j, 1e6 + (6.0 - i - 2.0 * j) / 3.0));
    const Vertex3 n = Plane3::createBestFitPlane(points).getNormal();
    // The normal's sign is free, so it is turned to point up before it is compared with
    // (1,2,3)/√14.
    const double s = n.z > 0 ? 1.0 : -1.0;
    EXPECT_TRUE((n * s).isAlmostEqual(Vertex3(1, 2, 3) / std::sqrt(14.0), 1e-9));
    // Collinear and single points still give a unit normal.
    for (const std::vector<Vertex3>& few :
         {std::vector<Vertex3>{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, std::vector<Vertex3>{{4, 5, 6}}}) {
        // Collinear points and a single point fix no plane; the test only requires a unit normal,
        // not any particular direction.
        const Vertex3 u = Plane3::createBestFitPlane(few).getNormal();
        EXPECT_NEAR(u.x * u.x + u.y * u.y + u.z * u.z, 1.0, 1e-12);
    }
}

TEST(TriangleIntersection, CountsCrossingPointsAndFlagsATriangleInThePlane) {
    // A horizontal plane at z = 1e6 + 1.
    const Plane3 plane(Vertex3(0, 0, 1e6 + 1), Vertex3::unitZ());
    Line3 line;
    bool inPlane = true;
    // One vertex lies below the plane and two above. The edges cross halfway, at (1,0) and (0,1),
    // giving 2 points and inPlane false.
    const Triangle3 across(Vertex3(0, 0, 1e6), Vertex3(2, 0, 1e6 + 2), Vertex3(0, 2, 1e6 + 2));
    EXPECT_EQ(across.findIntersection(plane, line, &inPlane), 2);
    EXPECT_FALSE(inPlane);
    EXPECT_TRUE(line.getStart().isAlmostEqual(Vertex3(1, 0, 1e6 + 1), 1e-9));
    EXPECT_TRUE(line.getEnd().isAlmostEqual(Vertex3(0, 1, 1e6 + 1), 1e-9));

    // Only one vertex lies on the plane, so there is 1 point and the line collapses to it.
    const Triangle3 touching(Vertex3(0, 0, 1e6 + 1), Vertex3(2, 0, 1e6 + 2), Vertex3(0, 2, 1e6 + 2));
    EXPECT_EQ(touching.findIntersection(plane, line, &inPlane), 1);
    EXPECT_EQ(line.getStart(), line.getEnd());

    // Every vertex lies above the plane, so there are 0 points.
    const Triangle3 missing(Vertex3(0, 0, 1e6 + 2), Vertex3(2, 0, 1e6 + 2), Vertex3(0, 2, 1e6 + 3));
    EXPECT_EQ(missing.findIntersection(plane, line, &inPlane), 0);

    // Every vertex lies on the plane, so the count is 3 and inPlane is set.
    const Triangle3 lying(Vertex3(0, 0, 1e6 + 1), Vertex3(2, 0, 1e6 + 1), Vertex3(0, 2, 1e6 + 1));
    EXPECT_EQ(lying.findIntersection(plane, line, &inPlane), 3);
    EXPECT_TRUE(inPlane);
    // A default triangle gives 0, and a null inPlane pointer is accepted.
    EXPECT_EQ(Triangle3().findIntersection(plane, line, nullptr), 0);
}

TEST(TriangleIntersection, SharedEdgeGivesTheSamePointInBothTriangles) {
    // A tilted plane at a large x. Both triangles share the edge p-q but list its ends in opposite
    // order.
    const Plane3 plane(Vertex3(1e6 + 0.3, 0, 0), Vertex3(1, 0.1, -0.02));
    const Vertex3 p(1e6 + 0.1, 0.7, 3.3), q(1e6 + 0.9, -0.4, 1.1);
    Line3 a, b;
    // Each triangle crosses the plane in 2 points, one of them on the shared edge.
    ASSERT_EQ(Triangle3(p, q, Vertex3(1e6 - 2, 5, 0)).findIntersection(plane, a, nullptr), 2);
    ASSERT_EQ(Triangle3(Vertex3(1e6 - 3, -5, 2), q, p).findIntersection(plane, b, nullptr), 2);
    // The end that lies on the segment p-q (zero cross product with its direction).
    const auto offEdge = [&](const Vertex3& x) {
        const Vertex3 d = q - p, e = x - p;
        // The length of (q - p) × (x - p), which is zero for a point on the line through p and q.
        return std::hypot(d.y * e.z - d.z * e.y, d.z * e.x - d.x * e.z, d.x * e.y - d.y * e.x);
    };
    const auto onEdge = [&](const Line3& l) {
        // Picks whichever end of the crossing line lies nearer the shared edge.
        return offEdge(l.getStart()) < offEdge(l.getEnd()) ? l.getStart() : l.getEnd();
    };
    // The test uses exact equality, so the point on the shared edge must not depend on which
    // triangle is cut or in which direction the edge runs. Neighbouring triangles then meet
    // without a gap.
    EXPECT_EQ(onEdge(a), onEdge(b));
}

TEST(PlaneCoordinates, KeepDistancesInThePlaneAtSurveyOffsets) {
    const Vertex3 n = Vertex3(1, 2, 3) / std::sqrt(14.0);
    const Vertex3 o(1e6, 2e6, 1e3);
    const PlaneTransformation t(n, o);
    // Two in-plane vectors, orthogonal and of lengths 1 and 2.
    const Vertex3 u = Vertex3(2, -1, 0) / std::sqrt(5.0);
    // w = n × u scaled by 2. Since n·u = (2 - 2 + 0)/√70 = 0 and both are unit vectors, w lies in
    // the plane, is orthogonal to u and has length 2.
    const Vertex3 w = Vertex3(n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x) * 2.0;
    Vertex2 a, b, c;
    // o maps to the 2D origin, and o + u to a point at distance 1. o + w + 7n lies 7 off the
    // plane; its normal part is dropped, leaving distance 2 at right angles to b.
    ASSERT_TRUE(t.findCoordinates(o, &a));
    ASSERT_TRUE(t.findCoordinates(o + u, &b));
    ASSERT_TRUE(t.findCoordinates(o + w + n * 7.0, &c));  // off the plane: projected
    EXPECT_NEAR(std::hypot(a.x, a.y), 0.0, 1e-9);
    EXPECT_NEAR(std::hypot(b.x, b.y), 1.0, 1e-9);
    EXPECT_NEAR(std::hypot(c.x, c.y), 2.0, 1e-9);
    EXPECT_NEAR(b.x * c.x + b.y * c.y, 0.0, 1e-9);
    // A horizontal plane and an undefined normal.
    Vertex2 h;
    // In a horizontal plane, the offset (3, 4) keeps its length of 5.
    ASSERT_TRUE(PlaneTransformation(Vertex3::unitZ(), o).findCoordinates(o + Vertex3(3, 4, 0), &h));
    EXPECT_NEAR(std::hypot(h.x, h.y), 5.0, 1e-9);
    // A null normal fails and leaves h as an undefined Vertex2.
    EXPECT_FALSE(PlaneTransformation(Vertex3::null(), o).findCoordinates(o, &h));
    EXPECT_EQ(h, Vertex2());
}

TEST(SurveyFrame, MapsBothWaysAtSurveyOffsetsAndKnowsItsHandedness) {
    // The arguments are an origin, three axes ((0.6, 0.8, 0), (-0.8, 0.6, 0) and up) and one step
    // per axis: 12.5, 25 and 4.
    const Span3 span(Vertex3(1e6, 2e6, 1e3), Vertex3(0.6, 0.8, 0), Vertex3(-0.8, 0.6, 0), Vertex3::unitZ(),
                     Vertex3(12.5, 25, 4));
    EXPECT_TRUE(span.isRightHanded());
    // Each coordinate is scaled by its step along its axis and added to the origin: x = 1e6 +
    // 3·12.5·0.6 + (-2)·25·(-0.8) = 1e6 + 62.5, and z = 1000 + 7·4 = 1028.
    const Vertex3 world = span.unmap(Vertex3(3, -2, 7));
    EXPECT_TRUE(world.isAlmostEqual(
        Vertex3(1e6 + 3 * 12.5 * 0.6 + 2 * 25 * 0.8, 2e6 + 3 * 12.5 * 0.8 - 2 * 25 * 0.6, 1028), 1e-9));
    // map inverts unmap, and mapVector inverts unmapVector.
    EXPECT_TRUE(span.map(world).isAlmostEqual(Vertex3(3, -2, 7), 1e-9));
    EXPECT_TRUE(span.mapVector(span.unmapVector(Vertex3(1, 1, 1))).isAlmostEqual(Vertex3(1, 1, 1), 1e-12));
    // Swapping the x and y axes makes the frame left-handed.
    const Span3 left(Vertex3(0, 0, 0), Vertex3::unitY(), Vertex3::unitX(), Vertex3::unitZ(), Vertex3::unit());
    EXPECT_FALSE(left.isRightHanded());
    // The undefined frame counts as right-handed, and a default-constructed Span3 equals it.
    EXPECT_TRUE(Span3::undef().isRightHanded());
    EXPECT_EQ(Span3(), Span3::undef());
    // Two equal axes leave the frame with no inverse, so map gives undefined.
    const Span3 flat(Vertex3(0, 0, 0), Vertex3::unitX(), Vertex3::unitX(), Vertex3::unitZ(), Vertex3::unit());
    EXPECT_EQ(flat.map(Vertex3(1, 1, 1)), Vertex3::undef());
}

}  // namespace
