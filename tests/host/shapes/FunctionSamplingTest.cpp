// Equally spaced samples of a function over its x range.
#include "host/shapes/Function2.h"

#include <gtest/gtest.h>

namespace {

TEST(Function2, EqualSpacedValuesCoverTheRange) {
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(10.0, 0.0);
    f->addPoint(20.0, 100.0);
    FloatVector values{1.0f};
    // The points (10, 0) and (20, 100) with the flag true give 5 samples that include both ends,
    // so the y step is 100 / 4 = 25. The earlier content of values is replaced, not appended to.
    f->findEqualSpacedYvalues(values, 5, true);
    EXPECT_EQ(values, FloatVector({0.0f, 25.0f, 50.0f, 75.0f, 100.0f}));
    // A single sample with the flag true is the midpoint, 50.
    f->findEqualSpacedYvalues(values, 1, true);
    EXPECT_EQ(values, FloatVector({50.0f}));
    // With the flag false, the samples fall at the centres of 4 equal parts of x 10..20 (10 +
    // 1.25, 10 + 3.75, and so on), which gives y 12.5 up to 87.5.
    f->findEqualSpacedYvalues(values, 4, false);
    EXPECT_EQ(values, FloatVector({12.5f, 37.5f, 62.5f, 87.5f}));
    // A zero or negative count leaves an empty vector.
    f->findEqualSpacedYvalues(values, 0, true);
    EXPECT_TRUE(values.empty());
    f->findEqualSpacedYvalues(values, -3, true);
    EXPECT_TRUE(values.empty());

    shared::Ptr<Function2> empty = Function2::create();
    empty->findEqualSpacedYvalues(values, 3, true);
    // A function with no points still gives the requested number of samples, all of them
    // UNDEF_FLOAT.
    EXPECT_EQ(values, FloatVector(3, UNDEF_FLOAT));
    // A single point: every sample is that point.
    empty->addPoint(4.0, -2.0);
    empty->findEqualSpacedYvalues(values, 2, true);
    EXPECT_EQ(values, FloatVector({-2.0f, -2.0f}));
}

TEST(Function2, ResampledPointsSpanTheRangeLinearlyOrInLogarithm) {
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(1.0, 0.0);
    f->addPoint(100.0, 99.0);
    auto points = [](const shared::Ptr<Points2>& p) { return p->getPoints(); };

    // x steps by 99 / 3 = 33 from 1 to 100, and each y is x - 1.
    EXPECT_EQ(points(f->createResampledPoints(4, false)),
              (std::vector<Vertex2>{{1, 0}, {34, 33}, {67, 66}, {100, 99}}));
    // Equal steps in ln x: 1, 10, 100; the ends are the function's own abscissae.
    const std::vector<Vertex2> logPoints = points(f->createResampledPoints(3, true));
    ASSERT_EQ(logPoints.size(), 3u);
    EXPECT_EQ(logPoints[0], Vertex2(1, 0));
    EXPECT_NEAR(logPoints[1].x, 10.0, 1e-12);
    EXPECT_NEAR(logPoints[1].y, 9.0, 1e-12);
    EXPECT_EQ(logPoints[2], Vertex2(100, 99));

    // Zero samples give nothing, and a single sample is the start point (1, 0).
    EXPECT_TRUE(points(f->createResampledPoints(0, false)).empty());
    EXPECT_EQ(points(f->createResampledPoints(1, false)), std::vector<Vertex2>{Vertex2(1, 0)});
    EXPECT_TRUE(points(Function2::create()->createResampledPoints(100, false)).empty());

    // A start at or below 0 is taken as 0.0001 on the logarithmic axis.
    shared::Ptr<Function2> fromZero = Function2::create();
    fromZero->addPoint(0.0, 0.0);
    fromZero->addPoint(1.0, 1.0);
    const std::vector<Vertex2> fromSmall = points(fromZero->createResampledPoints(5, true));
    ASSERT_EQ(fromSmall.size(), 5u);
    // 5 samples taken in equal log steps from 1e-4 to 1 fall at 1e-4, 1e-3, 1e-2, 1e-1 and 1.
    EXPECT_EQ(fromSmall.front().x, 0.0001);
    EXPECT_NEAR(fromSmall[2].x, 0.01, 1e-15);
    EXPECT_EQ(fromSmall.back(), Vertex2(1, 1));

    // Positions where the function has no value are left out.
    shared::Ptr<Function2> gap = Function2::create();
    gap->addPoint(0.0, 1.0);
    gap->addPoint(1.0, UNDEF_DOUBLE);
    gap->addPoint(2.0, 3.0);
    // The sample at x = 1 hits the undefined value, so only 2 of the 3 remain.
    EXPECT_EQ(points(gap->createResampledPoints(3, false)), (std::vector<Vertex2>{{0, 1}, {2, 3}}));
}

TEST(Function2, FastLinearGivesTheInterpolatedValue) {
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(-2.0, 4.0);
    f->addPoint(0.0, 0.0);
    f->addPoint(0.0, 1.0);
    f->addPoint(3.0, UNDEF_DOUBLE);
    f->addPoint(5.0, -1.0);
    for (double x : {-3.0, -2.0, -1.5, 0.0, 1e-9, 2.0, 3.0, 4.0, 5.0, 6.0, UNDEF_DOUBLE})
        EXPECT_EQ(f->interpolateFastLinear(x), f->interpolate(x)) << x;
    // -1 lies halfway between (-2, 4) and (0, 0), so the value is 2.
    EXPECT_EQ(f->interpolateFastLinear(-1.0), 2.0);
    // 7 is beyond the last point at x = 5, so the result is undefined.
    EXPECT_EQ(f->interpolateFastLinear(7.0), UNDEF_DOUBLE);
}

TEST(Function2, EqualSpacedValuesInAZoneOfLayers) {
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(0.0, 2.0);
    f->addPoint(1.0, 6.0);
    FloatVector values{9.0f};
    // The vector is resized to nk = 7. Layers 2..4 get 3 samples that include the ends (2, 4, 6),
    // and every other layer gets 0.
    f->findEqualSpacedYvaluesInZone(values, 2, 4, 7, true);
    EXPECT_EQ(values, FloatVector({0, 0, 2, 4, 6, 0, 0}));
    // Layers outside 0 .. nk - 1 are dropped; a reversed zone leaves the zeros.
    f->findEqualSpacedYvaluesInZone(values, -1, 1, 2, true);
    EXPECT_EQ(values, FloatVector({4, 6}));
    f->findEqualSpacedYvaluesInZone(values, 3, 1, 4, true);
    EXPECT_EQ(values, FloatVector({0, 0, 0, 0}));
}

}  // namespace
