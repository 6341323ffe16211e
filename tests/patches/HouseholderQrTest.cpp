/*
 * Tests for HouseholderQr, which factorises a SharedDoubleMatrix and solves least-squares systems
 * with it, and for the shared double arrays it uses. A factorisation reports whether it has full
 * rank. leastSquares returns an empty vector when rank is lacking or the right-hand side does not
 * match the row count. The arrays share storage between copies under a use count and copy their
 * values only through deepCopy.
 */
#include "celloria/patches/HouseholderQr.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Point {
    double x, y, z;
};

// One row per point, with columns x, y, z.
SharedDoubleMatrix rowsOf(const std::vector<Point>& points) {
    SharedDoubleMatrix a(int(points.size()), 3);
    for (int i = 0; i < int(points.size()); ++i) {
        a[i][0] = points[i].x;
        a[i][1] = points[i].y;
        a[i][2] = points[i].z;
    }
    return a;
}

// Points of the plane x + 2y + 3z = 6 + 6·offset (the plane x + 2y + 3z = 6 moved by (offset, offset, offset)).
std::vector<Point> planePoints(double offset) {
    // Nine points on a 3 × 3 grid in x and y, with z solved from the plane equation and every
    // coordinate shifted by offset.
    std::vector<Point> points;
    for (double x : {-3.0, 0.5, 4.0})
        for (double y : {-2.0, 1.0, 2.5}) points.push_back({x + offset, y + offset, (6 - x - 2 * y) / 3 + offset});
    return points;
}

TEST(HouseholderQr, SolvesPlaneThroughPointsNearAndFarFromOrigin) {
    constexpr double tolerance = 1e-9;
    const double norm = std::sqrt(14.0);
    for (double offset : {0.0, 1e6}) {
        SCOPED_TRACE(offset);
        const HouseholderQr qr(rowsOf(planePoints(offset)));
        ASSERT_TRUE(qr.hasFullRank());
        // Solving p·x = 1 for every point gives x = n/d for the plane n·p = d, here (1, 2, 3)/(6 +
        // 6·offset); at offset 0 its length is √14/6, about 0.62.
        const SharedDoubleVector x = qr.leastSquares(SharedDoubleVector(9, 1.0));
        ASSERT_EQ(x.size(), 3);
        const double length = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        EXPECT_NEAR(x[0] / length, 1 / norm, tolerance);
        EXPECT_NEAR(x[1] / length, 2 / norm, tolerance);
        EXPECT_NEAR(x[2] / length, 3 / norm, tolerance);
        // The length is checked relative to itself because at offset 1e6 it is only about 6.2e-7.
        EXPECT_NEAR(length, std::sqrt(14.0) / (6 + 6 * offset), tolerance * length);
    }
}

TEST(HouseholderQr, MinimisesResidualOfInconsistentSystem) {
    // y = c0 + c1·t through (0, 1), (1, 3), (2, 4), (3, 4): normal equations give c0 = 1.5, c1 = 1.
    SharedDoubleMatrix a(4, 2);
    SharedDoubleVector b(4);
    const double ys[] = {1, 3, 4, 4};
    // The normal equations come from Σt = 6, Σt² = 14, Σy = 12 and Σty = 23, giving 4c0 + 6c1 = 12
    // and 6c0 + 14c1 = 23.
    for (int t = 0; t < 4; ++t) {
        a[t][0] = 1;
        a[t][1] = t;
        b[t] = ys[t];
    }
    const HouseholderQr qr(a);
    const SharedDoubleVector c = qr.leastSquares(b);
    ASSERT_EQ(c.size(), 2);
    EXPECT_NEAR(c[0], 1.5, 1e-12);
    EXPECT_NEAR(c[1], 1.0, 1e-12);
    // The factorisation works on a copy: the matrix and the right-hand side are unchanged.
    EXPECT_EQ(a[3][1], 3.0);
    EXPECT_EQ(b[3], 4.0);
}

TEST(HouseholderQr, RankDeficientOrMismatchedSystemsHaveNoSolution) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<Point> rows;
    } deficient[] = {
        {"collinear through the origin", {{1, 2, 3}, {2, 4, 6}, {-1, -2, -3}, {0.5, 1, 1.5}}},
        {"collinear far from the origin",
         {{1e6 + 0.1, 1e6 + 0.2, 1e6 + 0.3},
          {1e6 + 1.7, 1e6 + 3.4, 1e6 + 5.1},
          {1e6 - 2.3, 1e6 - 4.6, 1e6 - 6.9},
          {1e6, 1e6, 1e6}}},
        {"repeated point", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
        {"zero column", {{1, 0, 3}, {2, 0, 1}, {5, 0, 7}}},
        {"fewer rows than columns", {{1, 2, 3}, {4, 5, 7}}},
        {"not a number", {{1, 2, 3}, {4, nan, 6}, {7, 8, 10}}},
    };
    // Each case lacks three independent columns or holds a NaN; the factorisation reports this,
    // and leastSquares returns an empty vector.
    for (const auto& c : deficient) {
        SCOPED_TRACE(c.name);
        const HouseholderQr qr(rowsOf(c.rows));
        EXPECT_FALSE(qr.hasFullRank());
        EXPECT_TRUE(qr.leastSquares(SharedDoubleVector(int(c.rows.size()), 1.0)).empty());
    }
    const HouseholderQr qr(rowsOf(planePoints(0)));
    // Nine rows against eight or zero right-hand values gives no solution.
    EXPECT_TRUE(qr.leastSquares(SharedDoubleVector(8, 1.0)).empty());
    EXPECT_TRUE(qr.leastSquares(SharedDoubleVector()).empty());
}

TEST(SharedDoubleArrays, CopiesShareValuesAndDeepCopiesDoNot) {
    SharedDoubleVector v(3, 2.0);
    SharedDoubleVector shared = v;
    // Copying shares storage, so a write through one copy is seen through the other.
    EXPECT_EQ(v.useCount(), 2);
    shared[1] = 7.0;
    EXPECT_EQ(v[1], 7.0);
    SharedDoubleVector deep = v.deepCopy();
    deep[0] = -1.0;
    EXPECT_EQ(v[0], 2.0);
    EXPECT_EQ(deep.useCount(), 1);
    // Assigning drops the old share first: v falls to one user and deep rises to two.
    shared = deep;  // releases its share of v
    EXPECT_EQ(v.useCount(), 1);
    EXPECT_EQ(deep.useCount(), 2);
    // Self-assignment keeps both the values and the share.
    shared = shared;
    EXPECT_EQ(shared[0], -1.0);
    EXPECT_TRUE(SharedDoubleVector(0).empty());
    // Sizes of zero or below give empty arrays.
    EXPECT_TRUE(SharedDoubleVector(-4, 1.0).empty());

    SharedDoubleMatrix m(2, 3, 1.0);
    m[1][2] = 5.0;
    EXPECT_EQ(m[1][2], 5.0);
    SharedDoubleMatrix sharedMatrix = m;
    sharedMatrix[0][1] = 4.0;
    EXPECT_EQ(m[0][1], 4.0);
    SharedDoubleMatrix deepMatrix = m.deepCopy();
    deepMatrix[1][2] = 0.0;
    EXPECT_EQ(m[1][2], 5.0);
    EXPECT_EQ(deepMatrix[0][1], 4.0);
    EXPECT_EQ(deepMatrix.rows(), 2);
    EXPECT_EQ(deepMatrix.cols(), 3);
    EXPECT_TRUE(SharedDoubleMatrix(0, 3).empty());
    // 2^16 × 2^16 = 2^32 elements is refused with std::length_error.
    EXPECT_THROW(SharedDoubleMatrix(1 << 16, 1 << 16), std::length_error);
}

}  // namespace
