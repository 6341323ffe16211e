// Point sets with attributes and polylines.
#include <gtest/gtest.h>

#include "host/shapes/Points3.h"
#include "host/shapes/Polygon3.h"

namespace {

TEST(Points3, AttributesCoordinatesAndInterpolation) {
    auto points = Points3::create();
    points->push_back(Vertex3(1e6, 2e6, -1000.0));
    const int md = points->addAttribute("MD");
    points->push_back(Vertex3(1e6 + 10.0, 2e6, -1010.0));
    // The MD column was added after the first point, and the second point's value in it starts
    // undefined.
    EXPECT_EQ(points->getAt(md, 1), UNDEF_DOUBLE);  // new points and columns start undefined
    EXPECT_TRUE(points->setAt(md, 0, 100.0));
    EXPECT_TRUE(points->setAt(md, 1, 120.0));
    // md + 1 is not an attribute, and index 2 is past the two points, so both writes fail.
    EXPECT_FALSE(points->setAt(md + 1, 0, 1.0));
    EXPECT_FALSE(points->setAt(md, 2, 1.0));
    EXPECT_EQ(points->getAttributeName(md), CString("MD"));
    // The coordinates are read through the same getAt as attributes, using ATTR_X and ATTR_Z.
    EXPECT_EQ(points->getAt(Points3::ATTR_Z, 1), -1010.0);
    EXPECT_EQ(points->getAt(Points3::ATTR_X, 0), 1e6);
    // A fractional index interpolates between neighbouring points: 100 + 0.25 * (120 - 100) = 105.
    // Indices below 0 or beyond 1, and the unknown attribute 7, give undefined.
    EXPECT_EQ(points->getInterpolatedAt(md, 0.25), 105.0);
    EXPECT_EQ(points->getInterpolatedAt(md, 1.0), 120.0);
    EXPECT_EQ(points->getInterpolatedAt(md, 1.5), UNDEF_DOUBLE);
    EXPECT_EQ(points->getInterpolatedAt(md, -0.1), UNDEF_DOUBLE);
    EXPECT_EQ(points->getInterpolatedAt(7, 0.5), UNDEF_DOUBLE);
    // The attribute value takes the place of z. Attribute -1 gives the point itself, while
    // attribute 5 and point index 2 give undefined values.
    EXPECT_EQ(points->getVertex3At(md, 1), Vertex3(1e6 + 10.0, 2e6, 120.0));
    EXPECT_EQ(points->getVertex3At(-1, 1), Vertex3(1e6 + 10.0, 2e6, -1010.0));
    EXPECT_FALSE(isDef(points->getVertex3At(5, 1).x));
    EXPECT_FALSE(isDef(points->getAt(2).x));
    // The box spans both points, so its lowest z is -1010 and its highest is -1000.
    const Window3 box = points->getLimit();
    EXPECT_EQ(box.lo, Vertex3(1e6, 2e6, -1010.0));
    EXPECT_EQ(box.hi, Vertex3(1e6 + 10.0, 2e6, -1000.0));
}

TEST(Points3, ContiguousDataAndTranslation) {
    auto points = Points3::create();
    points->push_back(Vertex3(1e6, 2e6, -1000.0));
    points->push_back(Vertex3(1e6 + 10.0, UNDEF_DOUBLE, -1010.0));
    // The offset is added to every coordinate.
    points->translate(Vertex3(-1e6, -2e6, 5.0));
    const Vertex3* data = points->getData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], Vertex3(0.0, 0.0, -995.0));
    EXPECT_EQ(data[1], Vertex3(10.0, UNDEF_DOUBLE, -1005.0));  // an undefined coordinate stays undefined
    // A second call to getData returns the same address.
    EXPECT_EQ(&data[1], &points->getData()[1]);
}

TEST(Polygon3, ClosestIndexWithinTolerance) {
    auto line = Polygon3::create();
    // An empty polyline has no closest index.
    EXPECT_EQ(line->getClosestIndex(Vertex3(0.0, 0.0, 0.0), 1.0), UNDEF_DOUBLE);
    line->push_back(Vertex3(1e6, 2e6, -1000.0));
    line->push_back(Vertex3(1e6 + 100.0, 2e6, -1000.0));
    line->push_back(Vertex3(1e6 + 100.0, 2e6, -1040.0));
    // The point lies 25 m along the first 100 m segment, so its index is 0.25.
    EXPECT_EQ(line->getClosestIndex(Vertex3(1e6 + 25.0, 2e6, -1000.0), 0.005), 0.25);
    EXPECT_EQ(line->getClosestIndex(Vertex3(1e6 + 100.0, 2e6, -1000.0), 0.005), 1.0);
    // The point lies 10 m down the second, 40 m long segment, so its index is 1.25. It is 0.004
    // off the line, within the tolerance of 0.005, while 0.006 off is too far.
    EXPECT_NEAR(line->getClosestIndex(Vertex3(1e6 + 100.004, 2e6, -1010.0), 0.005), 1.25, 1e-12);
    EXPECT_EQ(line->getClosestIndex(Vertex3(1e6 + 100.006, 2e6, -1010.0), 0.005), UNDEF_DOUBLE);
    EXPECT_EQ(line->getClosestIndex(Vertex3(), 0.005), UNDEF_DOUBLE);
    // The length is the two segments together, 100 + 40 = 140.
    EXPECT_DOUBLE_EQ(line->getLength(), 140.0);
    auto copy = Polygon3::duplicate(line.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getSize(), 3);
}

}  // namespace

TEST(Points3, ClosestIndexInPlan) {
    shared::Ptr<Points3> points = Points3::create();
    EXPECT_EQ(points->getClosestIndex2(Vertex2(0, 0)), UNDEF_INT);
    points->push_back(Vertex3(10, 0, -500));
    points->push_back(Vertex3(UNDEF_DOUBLE, 0, 0));
    points->push_back(Vertex3(1, 1, 900));
    // Only plan distance counts, so (1, 1) wins despite its z of 900. The point with an undefined
    // x is skipped.
    EXPECT_EQ(points->getClosestIndex2(Vertex2(0, 0)), 2);
    EXPECT_EQ(points->getClosestIndex2(Vertex2(9, 0)), 0);
    // A default-constructed query point gives UNDEF_INT, the same result as an empty set.
    EXPECT_EQ(points->getClosestIndex2(Vertex2()), UNDEF_INT);
}
