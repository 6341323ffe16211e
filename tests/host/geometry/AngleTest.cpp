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
    bytes[8] = 7;  // convention no writer makes
    EXPECT_EQ(archiveCause([&] { loadFromBytes(bytes, [&](CArchive& ar) { ar >> back; }); }),
              CArchiveException::genericException);
}
