#include "host/shapes/CrossPlot.h"
#include "host/shapes/NumericDistribution2.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

TEST(CrossPlot, CutsAreSortedPerAxis) {
    shared::Ptr<CrossPlot> plot = CrossPlot::create();
    plot->setCuts(1, DoubleVector{3.0, 1.0, 2.0});
    EXPECT_TRUE(plot->hasCuts(1));
    EXPECT_FALSE(plot->hasCuts(0));
    EXPECT_EQ(plot->getNoCuts(1), 3);
    EXPECT_EQ(plot->getCuts(1), (DoubleVector{1.0, 2.0, 3.0}));
    EXPECT_EQ(plot->getNoCuts(2), 0);
    EXPECT_TRUE(plot->getCuts(-1).empty());
}

// A cut whose interval from the previous cut holds no point goes; its interval joins the next one.
TEST(CrossPlot, RemoveEmptyIntervalsWorksOnTheCallersCopy) {
    shared::Ptr<CrossPlot> plot = CrossPlot::create();
    for (double x : {0.5, 2.5, 2.7, 9.0}) plot->add(Vertex2(x, -x));
    plot->add(Vertex2(UNDEF_DOUBLE, 1.5));
    plot->setCuts(0, DoubleVector{0.0, 1.0, 2.0, 3.0, 4.0, 10.0, 11.0});
    DoubleVector cuts = plot->getCuts(0);
    plot->removeEmptyIntervals(0, cuts);
    EXPECT_EQ(cuts, (DoubleVector{1.0, 3.0, 10.0}));
    EXPECT_EQ(plot->getNoCuts(0), 7);
    // On y: values -9, -2.7, -2.5, -0.5 and 1.5.
    DoubleVector yCuts{-3.0, -2.6, 0.0, 1.0, 2.0};
    plot->removeEmptyIntervals(1, yCuts);
    EXPECT_EQ(yCuts, (DoubleVector{-3.0, -2.6, 0.0, 2.0}));
}

TEST(NumericDistribution2, TruncGaussianWithOpenTailsIsTheStandardScore) {
    shared::Ptr<NumericDistribution2> d = NumericDistribution2::create();
    ASSERT_TRUE(d->initTruncGaussian(10.0, 2.0, -DBL_MAX, DBL_MAX));
    EXPECT_TRUE(d->isTruncGaussian());
    for (double x : {10.0, 13.0, 4.0, 10.5}) {
        EXPECT_NEAR(d->transform(x), (x - 10.0) / 2.0, 1e-12) << x;
        EXPECT_NEAR(d->backTransform((x - 10.0) / 2.0), x, 1e-12) << x;
    }
    EXPECT_NEAR(d->backTransformDeltaAt(0.5, 1.3, 2.0), 2.0, 1e-12);
    EXPECT_FALSE(isDef(d->transform(UNDEF_DOUBLE)));
    EXPECT_FALSE(isDef(d->backTransform(std::nan(""))));
}

TEST(NumericDistribution2, TruncGaussianRoundTripInsideItsInterval) {
    shared::Ptr<NumericDistribution2> d = NumericDistribution2::create();
    ASSERT_TRUE(d->initTruncGaussian(0.0, 1.0, 0.0, 2.0));
    // Half the truncated mass lies below the median of [0, 2] under the normal density.
    const double median = Distribution2::normalQuantile(0.5 * (0.5 + Distribution2::normalCdf(2.0)));
    EXPECT_NEAR(d->transform(median), 0.0, 1e-9);
    for (double x : {0.1, 0.7, 1.3, 1.9}) EXPECT_NEAR(d->backTransform(d->transform(x)), x, 1e-9) << x;
    // Values beyond the interval score as its ends; scores map back inside it.
    EXPECT_EQ(d->transform(5.0), d->transform(2.0));
    EXPECT_LE(d->backTransform(7.0), 2.0);
    EXPECT_GE(d->backTransform(-7.0), 0.0);
    // The delta follows the slope of the back transform.
    const double y = 0.4, h = 1e-6;
    const double slope = (d->backTransform(y + h) - d->backTransform(y - h)) / (2.0 * h);
    EXPECT_NEAR(d->backTransformDeltaAt(1.0, y, 1.0), slope, 1e-6);
}

TEST(NumericDistribution2, TruncGaussianRefusesBadParameters) {
    shared::Ptr<NumericDistribution2> d = NumericDistribution2::create();
    EXPECT_FALSE(d->initTruncGaussian(0.0, 0.0, -1.0, 1.0));
    EXPECT_FALSE(d->initTruncGaussian(0.0, -1.0, -1.0, 1.0));
    EXPECT_FALSE(d->initTruncGaussian(UNDEF_DOUBLE, 1.0, -1.0, 1.0));
    EXPECT_FALSE(d->initTruncGaussian(0.0, 1.0, 1.0, 1.0));
    EXPECT_FALSE(d->initTruncGaussian(0.0, 1.0, 100.0, 200.0));  // no mass that far out
    EXPECT_FALSE(d->isTruncGaussian());
    EXPECT_FALSE(isDef(d->transform(0.5)));
    // A later table replaces the truncated normal.
    ASSERT_TRUE(d->initTruncGaussian(0.0, 1.0, -1.0, 1.0));
    const double values[] = {1.0, 2.0, 3.0};
    ASSERT_TRUE(d->initGeneral(values, 3, true, 0.0, 4.0, true, true, true, 0));
    EXPECT_FALSE(d->isTruncGaussian());
    EXPECT_NEAR(d->backTransform(d->transform(2.0)), 2.0, 1e-9);
}

}  // namespace
