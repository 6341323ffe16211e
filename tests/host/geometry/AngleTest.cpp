/*
 * Checks Angle's change from compass to math convention and its folding into a range of width pi,
 * equality across conventions, the archived form with its convention, rotation about a centre, and
 * that undefined angles stay undefined.
 */
#include "host/geometry/Angle.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

TEST(Angle, CompassToMathAndAxisNormalisation) {
    struct Case {
        double compass, math;
    } cases[] = {{30, 60}, {300, -30}, {0, -90}, {90, 0}, {180, -90}, {-45, -45}, {135, -45}};
    for (const Case& c : cases) {
        Angle a = Angle::fromDegrees(c.compass);
        a.convertToMathAngle().normalizeToLessThanPiHalf();
        EXPECT_NEAR(a.getDegrees(), c.math, 1e-12) << c.compass;
        EXPECT_EQ(a.getConvention(), Angle::MATH);
    }
    Angle u = Angle::undef();
    EXPECT_FALSE(u.convertToMathAngle().normalizeToLessThanPiHalf().isDef());
}

TEST(Angle, EqualityIgnoresConventionAndArchiveKeepsIt) {
    Angle a = Angle::fromDegrees(25.0, Angle::MATH);
    EXPECT_EQ(a, Angle::fromDegrees(25.0, Angle::COMPASS));
    Bytes bytes = storeToBytes([&](CArchive& ar) { ar << a; });
    ASSERT_EQ(bytes.size(), 12u);
    Angle back;
    loadFromBytes(bytes, [&](CArchive& ar) { ar >> back; });
    EXPECT_EQ(back.getRadians(), a.getRadians());
    EXPECT_EQ(back.getConvention(), Angle::MATH);
    // Loading a convention code that no writer produces fails with a generic archive exception
    // instead of loading.
    bytes[8] = 7;  // convention no writer makes
    EXPECT_EQ(archiveCause([&] { loadFromBytes(bytes, [&](CArchive& ar) { ar >> back; }); }),
              CArchiveException::genericException);
}

TEST(Angle, RotateTurnsAboutTheCentreByConvention) {
    // A centre far from the origin shows that the turn is about the centre: math turns east to
    // north, compass turns east to south, and an undefined angle leaves the point unchanged.
    const Vertex2 centre(1e6, 2e6);
    const Vertex2 east(centre.x + 10.0, centre.y);
    const Vertex2 math = Angle::fromDegrees(90.0, Angle::MATH).rotate(east, centre);
    EXPECT_NEAR(math.x, centre.x, 1e-9);
    EXPECT_NEAR(math.y, centre.y + 10.0, 1e-9);
    const Vertex2 compass = Angle::fromDegrees(90.0, Angle::COMPASS).rotate(east, centre);
    EXPECT_NEAR(compass.x, centre.x, 1e-9);
    EXPECT_NEAR(compass.y, centre.y - 10.0, 1e-9);
    EXPECT_EQ(Angle::undef().rotate(east, centre), east);
}

TEST(Angle, NegationProductAndRightAngleKeepUndefined) {
    // This constructor takes radians.
    const Angle a(0.5, Angle::MATH);
    EXPECT_DOUBLE_EQ((-a).getRadians(), -0.5);
    EXPECT_EQ((-a).getConvention(), Angle::MATH);
    EXPECT_DOUBLE_EQ((a * 3.0).getRadians(), 1.5);
    EXPECT_DOUBLE_EQ(Angle::piHalf().getDegrees(), 90.0);
    EXPECT_FALSE((-Angle::undef()).isDef());
    EXPECT_FALSE((Angle::undef() * 2.0).isDef());
}
