// Vector products, normalisation and the parallel test of Vertex3.
#include "host/geometry/Vertex3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Vertex3Vectors, CrossProductIsRightHandedAndOrthogonalToBothFactors) {
    EXPECT_EQ(cross(Vertex3::unitX(), Vertex3::unitY()), Vertex3::unitZ());
    // Swapping the factors flips the sign, so x × y gives +z and y × x gives −z.
    EXPECT_EQ(cross(Vertex3::unitY(), Vertex3::unitX()), Vertex3(0.0, 0.0, -1.0));
    const Vertex3 a(1.0, 2.0, 3.0), b(-4.0, 0.5, 2.0), c = cross(a, b);
    EXPECT_NEAR(dot(c, a), 0.0, 1e-12);
    EXPECT_NEAR(dot(c, b), 0.0, 1e-12);
}

TEST(Vertex3Vectors, NormalizeGivesUnitLengthAndRefusesZeroAndUndefinedVectors) {
    Vertex3 v(3.0, 0.0, 4.0);
    EXPECT_TRUE(v.normalize());
    // A 3-4-5 vector has length 5, so x becomes 3 / 5 = 0.6.
    EXPECT_NEAR(length(v), 1.0, 1e-15);
    EXPECT_NEAR(v.x, 0.6, 1e-15);
    // Vertex3().y gives the undefined coordinate a default-constructed vertex carries, while
    // Vertex3::null() is the zero vector. normalize must return false for both and leave their
    // coordinates as they were.
    Vertex3 zero = Vertex3::null(), undefined(1.0, Vertex3().y, 0.0);
    EXPECT_FALSE(zero.normalize());
    EXPECT_EQ(zero, Vertex3::null());
    EXPECT_FALSE(undefined.normalize());
    EXPECT_EQ(undefined.x, 1.0);
}

TEST(Vertex3Vectors, AlmostParallelHoldsForEitherSenseWithinARelativeMillionth) {
    const Vertex3 a(1e6, 0.0, 0.0);
    EXPECT_TRUE(a.isAlmostParallel(Vertex3(-2.0, 0.0, 0.0)));
    // Against a of length 1e6, the offset 0.5e-6 on a unit x is inside the relative millionth,
    // while 2e-6 below is outside it. Opposite senses, as with −2 above, count as parallel too.
    EXPECT_TRUE(a.isAlmostParallel(Vertex3(1.0, 0.5e-6, 0.0)));
    EXPECT_FALSE(a.isAlmostParallel(Vertex3(1.0, 2e-6, 0.0)));
    // The zero vector counts as parallel to anything, but an undefined vector counts as parallel
    // to nothing.
    EXPECT_TRUE(a.isAlmostParallel(Vertex3::null()));
    EXPECT_FALSE(a.isAlmostParallel(Vertex3()));
}

}  // namespace
