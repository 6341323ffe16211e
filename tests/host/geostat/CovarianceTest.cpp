/*
 * Tests the GSLIB-style covariance model of GeostatCore, evaluated on an offset (dx, dy, dz). It
 * covers each structure type at chosen lags, nugget and sill, rotated anisotropic ranges, sums of
 * structures, and the checks that refuse unusable models. The file also checks the CovarianceTable
 * against direct evaluation and the forward and back transforms of the normal-score ScoreTable. It
 * further covers the clipping and rescaling of a category pdf, and whether bayesianUpdate of
 * simple-kriging moments equals collocated cokriging.
 */
#include "host/geostat/GeostatCore.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>

using Qmk::Geostat::GsLibVariogram;
using namespace Qmk::Geostat::core;

namespace {

// Builds a one-structure variogram with contribution 1, leaving c0 and the other structure slots
// at their defaults. The type codes used below are 1 spherical, 2 exponential, 3 gaussian, 4 power
// and 5 hole effect.
GsLibVariogram single(int type, double a, double a2, double a3, double ang1 = 0, double ang2 = 0) {
    GsLibVariogram v;
    v.nst = 1;
    v.it[0] = type;
    v.cc[0] = 1.0;
    v.a_hmax[0] = a;
    v.a_hmin[0] = a2;
    v.a_vert[0] = a3;
    v.ang1[0] = ang1;
    v.ang2[0] = ang2;
    return v;
}

struct LagCase {
    const char* name;
    int type;
    double expected[4];  // at h = 0, a/2, a, 2a
    double tolerance;
};

using fixtures::PrintTo;

class StructureValues : public ::testing::TestWithParam<LagCase> {};

// With the same range a along all three axes, an offset along x of length h is a lag of h in the
// isotropic model.
TEST_P(StructureValues, MatchTheModelAtZeroHalfRangeRangeAndTwiceTheRange) {
    const LagCase& c = GetParam();
    const double a = 80.0;
    const Covariance cov(single(c.type, a, a, a));
    const double lags[] = {0.0, a / 2, a, 2 * a};
    for (int n = 0; n < 4; ++n) EXPECT_NEAR(cov(lags[n], 0, 0), c.expected[n], c.tolerance) << "lag " << lags[n];
}

// Worked values for lags a/2, a and 2a. For spherical, 1 − (1.5·0.5 − 0.5·0.125) = 0.3125, and the
// value is 0 from the range on. For exponential, exp(−1.5), exp(−3) and exp(−6). For gaussian,
// exp(−0.75), exp(−3) and exp(−12). The looser tolerance covers the four-digit rounding of these
// constants.
INSTANTIATE_TEST_SUITE_P(Covariance, StructureValues,
                         ::testing::Values(LagCase{"spherical", 1, {1, 0.3125, 0, 0}, 1e-12},
                                           LagCase{"exponential", 2, {1, 0.2231, 0.0498, 0.0025}, 5e-5},
                                           LagCase{"gaussian", 3, {1, 0.4724, 0.0498, 6.1e-6}, 5e-5}),
                         [](const auto& info) { return fixtures::caseName(info.param.name); });

// Sill is 0.3 + 0.7 = 1. At zero lag the nugget counts fully, but at a lag of 1e-3 only the
// spherical part remains, about 0.7·(1 − 1.5e-4).
TEST(Covariance, NuggetCountsOnlyAtZeroLagAndSillIsC0PlusContributions) {
    GsLibVariogram v = single(1, 10, 10, 10);
    v.c0 = 0.3;
    v.cc[0] = 0.7;
    const Covariance cov(v);
    EXPECT_DOUBLE_EQ(cov.sill(), 1.0);
    EXPECT_DOUBLE_EQ(cov(0, 0, 0), 1.0);
    EXPECT_NEAR(cov(1e-3, 0, 0), 0.7, 1e-3);
}

TEST(Covariance, RotatedRangesAreReachedAlongTheirAxes) {
    // Azimuth 30 degrees (clockwise from +y), ranges (100, 50, 10).
    const Covariance cov(single(1, 100, 50, 10, 30));
    // At azimuth 30 the unit major direction is (s, c) and the minor one, at azimuth 120, is (c,
    // −s). The final check uses both to compare half-range points.
    const double s = std::sin(30 * M_PI / 180), c = std::cos(30 * M_PI / 180);
    auto along = [&](double azimuthDeg, double length) {
        const double a = azimuthDeg * M_PI / 180;
        return cov(length * std::sin(a), length * std::cos(a), 0);
    };
    // A spherical structure is positive just inside its range and exactly zero on it, so each axis
    // is tested at both.
    EXPECT_GT(along(30, 99.0), 0.0);
    EXPECT_NEAR(along(30, 100.0), 0.0, 1e-12);
    EXPECT_GT(along(120, 49.5), 0.0);
    EXPECT_NEAR(along(120, 50.0), 0.0, 1e-12);
    EXPECT_GT(cov(0, 0, 9.9), 0.0);
    EXPECT_NEAR(cov(0, 0, 10.0), 0.0, 1e-12);
    // Half the major range along the major axis equals half the minor range along the minor axis.
    EXPECT_NEAR(cov(50 * s, 50 * c, 0), cov(25 * c, -25 * s, 0), 1e-12);
}

TEST(Covariance, NegativeDipPutsTheMajorAxisDownwards) {
    double rot[9];
    // With dip −30 and ratios 1, the first row is the major-axis direction: (cos(−30)·sin 30,
    // cos(−30)·cos 30, sin(−30)) = (0.4330, 0.75, −0.5). Its negative z component points downward.
    anisotropicRotation(30, -30, 0, 1, 1, rot);
    EXPECT_NEAR(rot[0], 0.4330127, 1e-6);
    EXPECT_NEAR(rot[1], 0.75, 1e-12);
    EXPECT_NEAR(rot[2], -0.5, 1e-12);
    const Covariance cov(single(1, 100, 20, 20, 30, -30));
    // This point lies 100 along that major axis, so it sits on the range of 100 and gives zero.
    EXPECT_NEAR(cov(43.30127 * 1.0, 75.0, -50.0), 0.0, 1e-6);
    EXPECT_GT(cov(43.0, 74.5, -49.7), 0.0);
}

TEST(Covariance, PowerAndHoleEffectStructures) {
    GsLibVariogram power = single(4, 1.5, 1.5, 1.5);
    power.cc[0] = 0.2;
    const Covariance p(power);
    // For a power structure the reported sill is POWER_CONSTANT. The covariance is POWER_CONSTANT
    // − cc·h^a, here 0.2·4^1.5 = 0.2·8 at h = 4.
    EXPECT_DOUBLE_EQ(p.sill(), POWER_CONSTANT);
    EXPECT_NEAR(p(4, 0, 0), POWER_CONSTANT - 0.2 * 8.0, 1e-9);
    const Covariance hole(single(5, 10, 10, 10));
    // The hole effect follows cos(π·h/a): −1 at h = a = 10 and 0 at h = 5.
    EXPECT_NEAR(hole(10, 0, 0), -1.0, 1e-12);
    EXPECT_NEAR(hole(5, 0, 0), 0.0, 1e-12);
}

TEST(Covariance, UpToFourStructuresAdd) {
    GsLibVariogram v;
    v.nst = 4;
    for (int s = 0; s < 4; ++s) {
        v.it[s] = 2;
        v.cc[s] = 0.25;
        v.a_hmax[s] = v.a_hmin[s] = v.a_vert[s] = 10.0 * (s + 1);
    }
    const Covariance cov(v);
    double expected = 0;
    // Each exponential structure s has range 10(s + 1) and adds 0.25·exp(−3·5 / range) at lag 5.
    // The four contributions sum to a sill of 1.
    for (int s = 0; s < 4; ++s) expected += 0.25 * std::exp(-3.0 * 5.0 / (10.0 * (s + 1)));
    EXPECT_NEAR(cov(5, 0, 0), expected, 1e-12);
    EXPECT_DOUBLE_EQ(cov.sill(), 1.0);
}

TEST(Covariance, CheckRefusesUnusableModels) {
    std::string error;
    // In turn the cases are: a valid model, five structures against the limit of four, unknown
    // type 6 (named in the error), a zero range, a power exponent of 2.5, and a NaN contribution.
    EXPECT_TRUE(Covariance::check(single(1, 10, 5, 1), error));
    GsLibVariogram v = single(1, 10, 5, 1);
    v.nst = 5;
    EXPECT_FALSE(Covariance::check(v, error));
    v = single(6, 10, 5, 1);
    EXPECT_FALSE(Covariance::check(v, error));
    EXPECT_NE(error.find("unknown type 6"), std::string::npos);
    v = single(1, 0, 5, 1);
    EXPECT_FALSE(Covariance::check(v, error));
    v = single(4, 2.5, 1, 1);
    EXPECT_FALSE(Covariance::check(v, error));
    v = single(1, 10, 5, 1);
    v.cc[0] = std::nan("");
    EXPECT_FALSE(Covariance::check(v, error));
}

TEST(CovarianceTable, EqualsDirectCovarianceOverItsOffsets) {
    const Covariance cov(single(1, 7, 4, 2, 35, -10));
    GridDef grid;
    grid.nx = 17;
    grid.ny = 19;
    grid.nz = 5;
    grid.xinc = 2.0;
    grid.yinc = 1.5;
    grid.zinc = 0.5;
    CovarianceTable table;
    // The table spans offsets −8..8, −9..9 and −2..2 cells. Each entry must equal the covariance
    // at di·xinc, dj·yinc, dk·zinc bit for bit, and offsets outside the span are not covered.
    table.build(cov, grid, 8, 9, 2);
    for (int dk = -2; dk <= 2; ++dk)
        for (int dj = -9; dj <= 9; ++dj)
            for (int di = -8; di <= 8; ++di) ASSERT_DOUBLE_EQ(table.at(di, dj, dk), cov(di * 2.0, dj * 1.5, dk * 0.5));
    EXPECT_FALSE(table.covers(9, 0, 0));
}

TEST(ScoreTable, ForwardAndBackAreInverseInsideAndLinearInTheTails) {
    ScoreTable t;
    // Four values get cumulative probabilities at the middle of their quarters: 1/8, 3/8, 5/8 and
    // 7/8. The value 1 therefore maps to the normal quantile of 0.125, which is −1.1503.
    ASSERT_TRUE(t.build({3, 1, 2, 4}, {}));
    EXPECT_NEAR(t.forward(1), -1.1503, 1e-4);  // cdf 1/8
    // Value 2.5 lies halfway between 2 (cdf 3/8) and 3 (cdf 5/8), so its cdf is 1/2 and its score
    // is 0.
    EXPECT_NEAR(t.forward(2.5), 0.0, 1e-12);
    for (double v : {1.0, 1.7, 2.0, 3.2, 4.0}) EXPECT_NEAR(t.back(t.forward(v), 0, 10), v, 1e-12);
    // Tails: linear in probability towards tailMin at 0 and tailMax at 1.
    EXPECT_NEAR(t.back(-40, 0, 10), 0.0, 1e-12);
    EXPECT_NEAR(t.back(40, 0, 10), 10.0, 1e-12);
    // Below the first value, back interpolates linearly from tailMin 0 at cdf 0 to the value 1 at
    // cdf 1/8. At cdf 1/16 it gives 0.5.
    const double mid = t.back(-1.5341, 0.0, 10.0);  // cdf 1/16: halfway to the first value
    EXPECT_NEAR(mid, 0.5, 1e-3);
}

TEST(OrderRelations, ClipRescaleAndFallBackToTheGlobalPdf) {
    std::vector<double> pdf = {-0.2, 0.6, 0.9};
    // Negative entries are clipped to 0 and the rest rescaled to sum 1: {0, 0.6, 0.9} over 1.5
    // gives {0, 0.4, 0.6}.
    correctOrderRelations(pdf, {0.2f, 0.3f, 0.5f});
    EXPECT_NEAR(pdf[0], 0.0, 1e-15);
    EXPECT_NEAR(pdf[1], 0.4, 1e-12);
    EXPECT_NEAR(pdf[2], 0.6, 1e-12);
    pdf = {-0.1, 0.0, -3.0};
    // Nothing positive is left after clipping, so the global pdf is taken instead. The tolerance
    // reflects the float literals.
    correctOrderRelations(pdf, {0.2f, 0.3f, 0.5f});
    EXPECT_NEAR(pdf[0], 0.2, 1e-7);
    EXPECT_NEAR(pdf[2], 0.5, 1e-7);
}

TEST(BayesianUpdate, EqualsCollocatedCokrigingOfTheSameData) {
    // One datum at lag 3 from the target, spherical range 10, sill 1: SK moments, then the secondary.
    const Covariance cov(single(1, 10, 10, 10));
    KrigingSolver solver;
    std::vector<KrigingPoint> points(1);
    points[0].p[0] = 3.0;
    points[0].value = 1.2;
    KrigingPoint target;
    KrigingSolver::Result sk, colc;
    // Type 0 with both trailing values 0 is simple kriging. Type 4 uses 0.6 and −0.8, which
    // bayesianUpdate receives in the opposite order after 1.0 and 0.0.
    ASSERT_TRUE(solver.solve(cov, nullptr, points, target, 0, 0.0, 0.0, sk));
    ASSERT_TRUE(solver.solve(cov, nullptr, points, target, 4, 0.6, -0.8, colc));
    double m, v;
    bayesianUpdate(sk.estimate, sk.variance, 1.0, 0.0, -0.8, 0.6, m, v);
    EXPECT_NEAR(m, colc.estimate, 1e-12);
    EXPECT_NEAR(v, colc.variance, 1e-12);
}

}  // namespace
