#include "host/math/CorrelationDesc.h"
#include "host/math/StatsLib.h"
#include "host/math/Undef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(InvCumNormal, InvertsTheDistributionFunctionOverBothTails) {
    for (double p : {1e-12, 1e-6, 0.01, 0.02425, 0.1, 0.3, 0.5, 0.7, 0.97575, 0.999, 1.0 - 1e-9}) {
        const double x = statsLib::getInvCumNormal(p, 0.0, 1.0);
        EXPECT_NEAR(statsLib::getCumNormal(x, 0.0, 1.0) / p, 1.0, 1e-12) << p;
    }
    EXPECT_EQ(statsLib::getInvCumNormal(0.5, 0.0, 1.0), 0.0);
    EXPECT_NEAR(statsLib::getInvCumNormal(0.975, 0.0, 1.0), 1.959963984540054, 1e-13);
    EXPECT_NEAR(statsLib::getInvCumNormal(0.975, 10.0, 2.0), 10.0 + 2.0 * 1.959963984540054, 1e-12);
    EXPECT_NEAR(statsLib::getInvCumNormal(0.3, 0.0, 1.0), -statsLib::getInvCumNormal(0.7, 0.0, 1.0), 1e-15);
    for (double bad : {0.0, 1.0, -0.5, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(statsLib::getInvCumNormal(bad, 0.0, 1.0), UNDEF_DOUBLE) << bad;
    EXPECT_EQ(statsLib::getInvCumNormal(0.4, 0.0, -1.0), UNDEF_DOUBLE);
}

TEST(CorrelationDesc, PearsonOfDefinedPairsFarFromTheOrigin) {
    CorrelationDesc c;
    EXPECT_FALSE(c.calculate());
    EXPECT_EQ(c.getCorrelationCoeff(), UNDEF_DOUBLE);
    const double xs[] = {1e8 + 1, 1e8 + 2, 1e8 + 3, 1e8 + 4};
    const double ys[] = {5, 3, 4, 1};
    for (int i = 0; i < 4; ++i) c.add(xs[i], ys[i]);
    c.add(UNDEF_DOUBLE, 7.0);
    c.add(1e8 + 9, std::numeric_limits<double>::infinity());
    EXPECT_EQ(c.getNoPairs(), 4);
    ASSERT_TRUE(c.calculate());
    // Centred: x = -1.5..1.5, y mean 3.25.
    const double sxy = -1.5 * 1.75 + -0.5 * -0.25 + 0.5 * 0.75 + 1.5 * -2.25;
    const double sxx = 5.0, syy = 1.75 * 1.75 + 0.0625 + 0.5625 + 2.25 * 2.25;
    EXPECT_NEAR(c.getCorrelationCoeff(), sxy / std::sqrt(sxx * syy), 1e-12);

    CorrelationDesc flat;
    flat.add(1.0, 2.0);
    flat.add(2.0, 2.0);
    EXPECT_FALSE(flat.calculate());
}

}  // namespace
