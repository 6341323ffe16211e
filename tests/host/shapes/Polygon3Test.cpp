/*
 * Tests Polygon3, a 3D polyline, across several behaviours: spline interpolation, nearest-point
 * search, editing with selection flags and attributes, the archive layout and how loading rejects
 * bad input, moves and turns, containment and reverse appends. Most tests build their polygons
 * through makePolygon, which pushes the points in order and then sets the closed flag. Several
 * tests use coordinates near 1e6, where rounding in the arithmetic would break their exact or
 * tight comparisons.
 */
#include "host/shapes/Polygon3.h"

#include "host/util/NewerVersionException.h"
#include "tests/fixtures/ByteWriter.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "host/math/Undef.h"

namespace {

using fixtures::ByteWriter;

// Points are pushed first and the closed flag is set last, so the flag does not depend on the
// order of the pushes.
shared::Ptr<Polygon3> makePolygon(std::initializer_list<Vertex3> points, bool closed = false) {
    shared::Ptr<Polygon3> polygon = Polygon3::create();
    for (const Vertex3& p : points) polygon->push_back(p);
    polygon->setClosed(closed);
    return polygon;
}

TEST(Polygon3, SplinePassesThroughEveryPointEightStepsASegment) {
    const Vertex3 o(1e6, 2e6, 100.0);  // map coordinates far from the origin
    const std::initializer_list<Vertex3> points = {o, o + Vertex3(10, 5, 1), o + Vertex3(20, -5, 2),
                                                   o + Vertex3(30, 0, 3)};
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        shared::Ptr<Polygon3> polygon = makePolygon(points, closed);
        // Point 1 is selected before the interpolation; the check on index 8 below expects that
        // flag not to follow the point to its new position.
        polygon->setSelected(1, true);
        ASSERT_TRUE(polygon->interpolate(true, 0.0, nullptr));
        // Each segment becomes 8 points. Open, three segments give 3 × 8 = 24 plus the end point,
        // so 25. Closed, the closing segment adds 8 more and the start is not repeated, so 4 × 8 =
        // 32.
        ASSERT_EQ(polygon->getSize(), closed ? 4 * 8 : 3 * 8 + 1);
        int n = 0;
        // Through point n lands at index 8n (0, 8, 16, 24) and is compared exactly, so no drift is
        // allowed even at 1e6.
        for (const Vertex3& p : points) EXPECT_EQ(polygon->getAt(8 * n++), p);
        EXPECT_FALSE(polygon->isSelected(8));
        EXPECT_TRUE(polygon->isClosed() == closed);
        // A straight piece stays on its line between the through points.
        const Vertex3 mid = polygon->getAt(4);
        // Index 4 is halfway through the first segment, so its x must lie strictly between the
        // first two points' x values.
        EXPECT_GT(mid.x, o.x);
        EXPECT_LT(mid.x, o.x + 10);
    }
    shared::Ptr<Polygon3> single = makePolygon({o});
    // One point cannot be splined; with false as its first argument the call is refused even for
    // four points.
    EXPECT_FALSE(single->interpolate(true, 0.0, nullptr));
    EXPECT_FALSE(makePolygon(points)->interpolate(false, 0.0, nullptr));
}

TEST(Polygon3, ClosestPointAndSegment) {
    const shared::Ptr<Polygon3> square = makePolygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    // k starts at -2, a value the call is never expected to return, so every check shows that k
    // was written.
    int k = -2;
    // (4, -3) drops straight onto segment 0 at (4, 0), and k is the index of that segment.
    EXPECT_EQ(square->getClosest3(Vertex3(4, -3, 0), 1.0, k), Vertex3(4, 0, 0));
    EXPECT_EQ(k, 0);
    // The corner (10, 0) is as near on segments 0 and 1: the lower index.
    EXPECT_EQ(square->getClosest3(Vertex3(12, -2, 0), 1.0, k), Vertex3(10, 0, 0));
    EXPECT_EQ(k, 0);
    // Open: the closing side does not exist, the nearest is the end point.
    EXPECT_EQ(square->getClosest3(Vertex3(-1, 9, 0), 1.0, k), Vertex3(0, 10, 0));
    EXPECT_EQ(k, 2);
    square->setClosed(true);
    // Closed, segment 3 runs from (0, 10) to (0, 0); (-1, 9) projects onto it at (0, 9), at
    // distance 1, nearer than the corner at distance √2.
    EXPECT_EQ(square->getClosest3(Vertex3(-1, 9, 0), 1.0, k), Vertex3(0, 9, 0));
    EXPECT_EQ(k, 3);
    // z scaled by the factor decides which segment is nearer.
    const shared::Ptr<Polygon3> steps = makePolygon({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {20, 0, 10}});
    // A factor of 0 ignores z. (5, 3, 5) is 3 away from segment 0 but √34 away from the vertical
    // segment 1 measured in x and y, so segment 0 wins.
    EXPECT_EQ(steps->getClosest3(Vertex3(5, 3, 5), 0.0, k), Vertex3(5, 0, 0));
    EXPECT_EQ(k, 0);
    // With factor 1, (9, 0, 5) is 5 away from segment 0 (all of it in z) but only 1 away from
    // segment 1, at (10, 0, 5).
    EXPECT_EQ(steps->getClosest3(Vertex3(9, 0, 5), 1.0, k), Vertex3(10, 0, 5));
    EXPECT_EQ(k, 1);
    // An empty polygon gives a default vertex and k = -1.
    EXPECT_EQ(Polygon3::create()->getClosest3(Vertex3(0, 0, 0), 1.0, k), Vertex3());
    EXPECT_EQ(k, -1);
}

TEST(Polygon3, EditingKeepsPointsFlagsAndAttributesTogether) {
    shared::Ptr<Polygon3> polygon = makePolygon({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    const int a = polygon->addAttribute("a");
    // Attribute a holds 0, 10, 20, 30, so the later checks can see which points' values survived.
    for (int i = 0; i < 4; ++i) polygon->setAt(a, i, 10.0 * i);
    EXPECT_FALSE(polygon->removeSelectedPoints());
    // An index equal to the size (4) appends. With 5 points, 6 is past the end and is refused, and
    // -1 is refused too.
    EXPECT_TRUE(polygon->insertAt(4, Vertex3(4, 0, 0)));
    EXPECT_FALSE(polygon->insertAt(6, Vertex3(9, 9, 9)));
    EXPECT_FALSE(polygon->insertAt(-1, Vertex3(9, 9, 9)));
    polygon->setSelected(1, true);
    polygon->setSelected(4, true);
    // Index 5 does not exist among 5 points.
    EXPECT_FALSE(polygon->setSelected(5, true));
    // Removing points 1 and 4 leaves the points at x = 0, 2, 3, and their attribute values 0, 20,
    // 30 move down with them.
    EXPECT_TRUE(polygon->removeSelectedPoints());
    ASSERT_EQ(polygon->getSize(), 3);
    EXPECT_EQ(polygon->getAt(1), Vertex3(2, 0, 0));
    EXPECT_EQ(polygon->getAt(a, 1), 20.0);
    EXPECT_EQ(polygon->getAt(a, 2), 30.0);
    EXPECT_FALSE(polygon->isSelected(0));
    // With 3 points left, index 3 is out of range.
    EXPECT_FALSE(polygon->setAt(3, Vertex3(1, 1, 1)));

    // A duplicate is deep.
    shared::Ptr<Polygon3> copy = Polygon3::duplicate(polygon.get());
    // Changing the copy must leave the source's point 0 at the origin.
    copy->setAt(0, Vertex3(7, 7, 7));
    EXPECT_EQ(polygon->getAt(0), Vertex3(0, 0, 0));
}

TEST(Polygon3, ArchiveForm) {
    const shared::Ptr<Polygon3> polygon = makePolygon({{1, 2, 3}, {4, 5, 6}}, true);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { polygon->Serialize(ar); });
    // The layout is an int32 that is 0 here, a byte holding the closed flag, an int32 point count
    // and then x, y, z as doubles for each point.
    EXPECT_EQ(bytes, ByteWriter().i32(0).u8(1).i32(2).f64(1).f64(2).f64(3).f64(4).f64(5).f64(6).bytes());
    // The target starts with another point and an attribute, and loading is expected to replace
    // both.
    shared::Ptr<Polygon3> loaded = makePolygon({{9, 9, 9}});
    loaded->addAttribute("a");
    loadFromBytes(bytes, [&](CArchive& ar) { loaded->Serialize(ar); });
    EXPECT_TRUE(loaded->isClosed());
    ASSERT_EQ(loaded->getSize(), 2);
    EXPECT_EQ(loaded->getAt(1), Vertex3(4, 5, 6));
    EXPECT_EQ(loaded->getNoAttributes(), 0);

    // Counts are checked before anything is resized; the polygon stays as it was.
    for (const int32_t count : {-1, 3, INT32_MAX}) {
        // A count of -1 is negative, 3 asks for nine doubles where six follow, and INT32_MAX is
        // out of reach; each one must fail the load.
        const Bytes bad = ByteWriter().i32(0).u8(0).i32(count).f64(1).f64(2).f64(3).f64(4).f64(5).f64(6).bytes();
        EXPECT_NE(archiveCause([&] { loadFromBytes(bad, [&](CArchive& ar) { loaded->Serialize(ar); }); }), -1) << count;
        EXPECT_EQ(loaded->getSize(), 2);
    }
    bool newer = false;
    try {
        // A leading int32 of 1 makes loading throw NewerVersionException.
        loadFromBytes(ByteWriter().i32(1).u8(0).i32(0).bytes(), [&](CArchive& ar) { loaded->Serialize(ar); });
    } catch (sys::NewerVersionException* e) {
        // The exception is thrown as a pointer, MFC-style, so it is freed with Delete rather than
        // destroyed.
        e->Delete();
        newer = true;
    }
    EXPECT_TRUE(newer);
}

TEST(Polygon3, MovesScalesAndTurnsFarFromTheOrigin) {
    const Vertex3 c(1e6, 1e6, 0);
    shared::Ptr<Polygon3> polygon = makePolygon({c + Vertex3(10, 0, 5)});
    // Turning by 90° in the MATH convention about c takes the offset (10, 0) to (0, 10) and leaves
    // z alone.
    polygon->rotate(Angle::fromDegrees(90.0, Angle::MATH), Vertex2(c.x, c.y));
    EXPECT_NEAR(polygon->getAt(0).x, c.x, 1e-9);
    EXPECT_NEAR(polygon->getAt(0).y, c.y + 10, 1e-9);
    EXPECT_EQ(polygon->getAt(0).z, 5.0);
    // Scaling by 2 about c, whose z is 0, doubles the y offset 10 to 20 and z 5 to 10.
    polygon->scale(2.0, c);
    EXPECT_NEAR(polygon->getAt(0).y, c.y + 20, 1e-9);
    EXPECT_EQ(polygon->getAt(0).z, 10.0);
    polygon->translate(Vertex3(1, 2, 3));
    EXPECT_EQ(polygon->getAt(0).z, 13.0);
}

}  // namespace

// The ring is a 20 × 20 square with its upper right 10 × 10 quarter cut away, so (15, 15) lies in
// the notch. Points on edges, such as (15, 10) and (20, 10), and points on vertices count as
// inside; a point with an undefined x counts as outside.
TEST(Polygon3Contains, RingIsClosedImplicitlyAndEdgesAndVerticesAreInside) {
    // An L-shaped ring, left open: containment closes it anyway.
    shared::Ptr<Polygon3> ring = Polygon3::create();
    for (const Vertex3& p : {Vertex3(0, 0, 5), Vertex3(20, 0, 5), Vertex3(20, 10, 5), Vertex3(10, 10, 5),
                             Vertex3(10, 20, 5), Vertex3(0, 20, 5)})
        ring->push_back(p);
    struct Probe {
        Vertex2 at;
        bool inside;
    };
    for (const Probe& c : {Probe{{5, 5}, true}, Probe{{15, 5}, true}, Probe{{5, 15}, true}, Probe{{15, 15}, false},
                           Probe{{25, 5}, false}, Probe{{10, 0}, true}, Probe{{0, 10}, true}, Probe{{20, 10}, true},
                           Probe{{15, 10}, true}, Probe{{-1, 0}, false}, Probe{{UNDEF_DOUBLE, 5}, false}})
        EXPECT_EQ(ring->contains(c.at), c.inside) << c.at.x << " " << c.at.y;
    shared::Ptr<Polygon3> line = Polygon3::create();
    line->push_back(Vertex3(0, 0, 0));
    line->push_back(Vertex3(10, 0, 0));
    // Two points enclose no area, so not even a point on the segment is contained.
    EXPECT_FALSE(line->contains(Vertex2(5, 0)));
}

TEST(Polygon3Contains, AppendReverseAddsThePointsLastFirst) {
    shared::Ptr<Polygon3> a = Polygon3::create();
    a->push_back(Vertex3(1, 0, 0));
    a->push_back(Vertex3(2, 0, 0));
    // The polygon is its own source here: the result 1, 2, 2, 1 shows that only the two original
    // points are read, and not the ones being appended.
    a->appendReverse(*a);
    ASSERT_EQ(a->getSize(), 4);
    EXPECT_EQ(a->getAt(2).x, 2.0);
    EXPECT_EQ(a->getAt(3).x, 1.0);
}
