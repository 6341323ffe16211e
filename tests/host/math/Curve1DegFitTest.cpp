/*
 * Tests a weighted least-squares straight-line fit. addValue collects points with an optional
 * weight, and findCoeff returns the slope and intercept. findCoeff fails and leaves its outputs
 * unchanged when no weighted point was kept or when all x are equal.
 */
#include "host/math/Curve1DegFit.h"

#include "host/math/Undef.h"

#include <gtest/gtest.h>

namespace {

TEST(Curve1DegFit, WeightedLineThroughPoints) {
    Curve1DegFit exact;
    // x near 1e6 tests accuracy far from the origin. The line is y = 2(x - 1e6) + 5, so the
    // intercept is 5 - 2e6, checked through intercept + slope * 1e6.
    for (double x : {1.0e6, 1.0e6 + 1.0, 1.0e6 + 3.0}) exact.addValue(x, 2.0 * (x - 1.0e6) + 5.0, 1.0);
    double slope = 0.0, intercept = 0.0;
    ASSERT_TRUE(exact.findCoeff(slope, intercept));
    EXPECT_NEAR(slope, 2.0, 1e-9);
    EXPECT_NEAR(intercept + slope * 1.0e6, 5.0, 1e-6);

    // Points (0, 0) and (1, 2) weighted 3 : 1 with (0, 1): the heavy point pulls the line at x = 0.
    Curve1DegFit weighted;
    weighted.addValue(0.0, 0.0, 3.0);
    weighted.addValue(0.0, 1.0, 1.0);
    weighted.addValue(1.0, 2.0, 1.0);
    ASSERT_TRUE(weighted.findCoeff(slope, intercept));
    // Total weight 5 gives means x = 0.2 and y = 0.6. Sxx = 0.8 and Sxy = 1.4, so slope = 1.4 /
    // 0.8 = 1.75 and intercept = 0.6 - 1.75 * 0.2 = 0.25.
    EXPECT_NEAR(intercept, 0.25, 1e-12);
    EXPECT_NEAR(slope, 1.75, 1e-12);
}

TEST(Curve1DegFit, FailsWithoutWeightOrSpread) {
    double slope = 7.0, intercept = 8.0;
    Curve1DegFit none;
    none.addValue(1.0, 2.0, 0.0);
    none.addValue(UNDEF_DOUBLE, 2.0, 1.0);
    none.addValue(1.0, UNDEF_DOUBLE, 1.0);
    // Zero weight and undefined x or y each keep a point out of the fit.
    EXPECT_EQ(none.getNoValues(), 0);
    EXPECT_FALSE(none.findCoeff(slope, intercept));
    Curve1DegFit vertical;
    // The two-argument addValue uses the default weight.
    vertical.addValue(4.0, 1.0);
    vertical.addValue(4.0, 3.0);
    // All x equal leaves no spread, so no slope can be fitted.
    EXPECT_FALSE(vertical.findCoeff(slope, intercept));
    EXPECT_EQ(slope, 7.0);
    EXPECT_EQ(intercept, 8.0);
}

}  // namespace
