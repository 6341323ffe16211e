/*
 * Tests the Jacobi eigen-decomposition of a symmetric matrix. Eigenvalues come back in ascending
 * order, and eigenvectors come back as unit-length rows, with vectors[e] paired with values[e]. A
 * nonzero return means success, while unusable input returns 0 and clears both outputs.
 */
#include "host/math/Jacobi.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using Matrix = std::vector<std::vector<double>>;

TEST(Jacobi, EigenvectorsAreRowsThatSatisfyTheEigenEquation) {
    const Matrix a = {{4, 1, -2}, {1, 2, 0.5}, {-2, 0.5, 3}};
    std::vector<double> values;
    Matrix vectors;
    ASSERT_NE(Jacobi::jacobi<double>(a, values, vectors), 0);
    ASSERT_EQ(values.size(), 3u);
    ASSERT_EQ(vectors.size(), 3u);
    EXPECT_LE(values[0], values[1]);
    EXPECT_LE(values[1], values[2]);
    // The trace is 4 + 2 + 3 = 9.
    EXPECT_NEAR(values[0] + values[1] + values[2], 9.0, 1e-12);  // the trace
    for (int e = 0; e < 3; ++e) {
        const std::vector<double>& v = vectors[e];
        EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0, 1e-12);
        // Each row r checks that (A v)[r] equals lambda times v[r].
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(a[r][0] * v[0] + a[r][1] * v[1] + a[r][2] * v[2], values[e] * v[r], 1e-12) << e << r;
    }
}

TEST(Jacobi, DiagonalMatrixGivesAxes) {
    std::vector<double> values;
    Matrix vectors;
    // The diagonal 3, 1, 2 sorts to 1, 2, 3, so the eigenvector for 1 is the y axis, for 2 the z
    // axis and for 3 the x axis, each up to sign.
    ASSERT_NE(Jacobi::jacobi<double>({{3, 0, 0}, {0, 1, 0}, {0, 0, 2}}, values, vectors), 0);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3}));
    EXPECT_NEAR(std::abs(vectors[0][1]), 1.0, 1e-15);
    EXPECT_NEAR(std::abs(vectors[1][2]), 1.0, 1e-15);
    EXPECT_NEAR(std::abs(vectors[2][0]), 1.0, 1e-15);
}

TEST(Jacobi, UnusableMatrixGivesZeroAndEmptyOutputs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An empty matrix, a ragged one, one with a NaN and a non-square one.
    for (const Matrix& a : {Matrix{}, Matrix{{1, 2}, {2}}, Matrix{{1, 0}, {nan, 1}}, Matrix{{1, 2, 3}, {4, 5, 6}}}) {
        std::vector<double> values = {1};
        // The outputs start non-empty so that clearing them is visible.
        Matrix vectors = {{1}};
        EXPECT_EQ(Jacobi::jacobi<double>(a, values, vectors), 0);
        EXPECT_TRUE(values.empty());
        EXPECT_TRUE(vectors.empty());
    }
}

}  // namespace
