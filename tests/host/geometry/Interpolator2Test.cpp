// The point interpolators: inverse distance (incremental) and simple kriging (one system).
#include "host/geometry/Interpolator2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Map coordinates live far from the origin; offsets are what the callers pass, but the interpolators must
// not care.
const Vertex3 FAR(4.5e5, 6.7e6, 0.0);

TEST(InverseDistanceInterpolator2, WeighsByInverseSquaredDistance) {
    InverseDistanceInterpolator2 idw;
    EXPECT_FALSE(idw.isOneSystem());
    idw.start(FAR);
    EXPECT_EQ(idw.calculateByCheck(), UNDEF_DOUBLE);  // no point
    idw.add(FAR + Vertex3(1.0, 0.0, 0.0), 10.0f);     // weight 1
    idw.add(FAR + Vertex3(0.0, 0.0, 2.0), 40.0f);     // weight 1/4: the vertical offset counts
    idw.add(FAR + Vertex3(3.0, 0.0, 0.0), UNDEF_FLOAT);
    idw.add(Vertex3(UNDEF_DOUBLE, FAR.y, 0.0), 1000.0f);
    EXPECT_DOUBLE_EQ(idw.calculateByCheck(), (10.0 + 40.0 / 4) / 1.25);

    // A point at the target gives its value whatever else was added; a new start forgets everything.
    idw.add(FAR, 7.0f);
    EXPECT_DOUBLE_EQ(idw.calculateByCheck(), 7.0);
    idw.start(FAR + Vertex3(1.0, 1.0, 0.0));
    EXPECT_EQ(idw.calculateByCheck(), UNDEF_DOUBLE);

    // An equidistant pair gives the plain mean.
    idw.add(FAR + Vertex3(0.0, 1.0, 0.0), 0.1f);
    idw.add(FAR + Vertex3(2.0, 1.0, 0.0), 0.2f);
    EXPECT_NEAR(idw.calculateByCheck(), 0.15, 1e-7);

    // Incremental interpolators refuse a point set and estimate nothing from one.
    const Vertex3 p[] = {FAR};
    const float v[] = {1.0f};
    EXPECT_FALSE(idw.load(p, 1, v));
    double variance = 0.0;
    EXPECT_EQ(idw.interpolateByCheck(FAR, &variance), UNDEF_DOUBLE);
    EXPECT_EQ(variance, UNDEF_DOUBLE);
}

// A derived interpolator whose raw estimate is not finite: the checked entries give undefined.
class NotFinite : public Interpolator2 {
public:
    void start(const Vertex3&) override {}
    void add(const Vertex3&, float) override {}

protected:
    double calculate() const override { return std::numeric_limits<double>::quiet_NaN(); }
    double interpolate(const Vertex3&, double* variance) const override {
        *variance = 1.0;
        return std::numeric_limits<double>::infinity();
    }
};

TEST(Interpolator2, CheckedEntriesNeverGiveANonFiniteValue) {
    NotFinite bad;
    bad.setMaxVerticalDistance(12.5);
    EXPECT_EQ(bad.getMaxVerticalDistance(), 12.5);
    EXPECT_EQ(bad.calculateByCheck(), UNDEF_DOUBLE);
    double variance = 0.0;
    EXPECT_EQ(bad.interpolateByCheck(Vertex3(0, 0, 0), &variance), UNDEF_DOUBLE);
    EXPECT_EQ(variance, UNDEF_DOUBLE);
}

SimpleKrigingInterpolator2::Model unitModel(int type) {
    SimpleKrigingInterpolator2::Model model;
    model.type = type;
    model.rangeMajor = model.rangeMinor = 100.0;
    model.rangeVertical = 10.0;
    return model;
}

TEST(SimpleKrigingInterpolator2, CovarianceOfTheThreeModels) {
    struct Case {
        int type;
        double h;
        double expected;
    } cases[] = {
        {1, 0.0, 1.0},
        {1, 50.0, 0.3125},
        {1, 100.0, 0.0},
        {1, 200.0, 0.0},
        {2, 50.0, std::exp(-1.5)},
        {2, 100.0, std::exp(-3.0)},
        {3, 50.0, std::exp(-0.75)},
        {3, 100.0, std::exp(-3.0)},
        {9, 50.0, 0.3125},  // an unknown type is spherical
    };
    for (const Case& c : cases) {
        SimpleKrigingInterpolator2 sk(unitModel(c.type));
        EXPECT_NEAR(sk.getCovariance(FAR, FAR + Vertex3(c.h, 0.0, 0.0)), c.expected, 1e-12)
            << "type " << c.type << " h " << c.h;
    }
    // Nugget: the full sill at one place, only the structured part beyond it.
    SimpleKrigingInterpolator2::Model model = unitModel(1);
    model.nugget = 0.2;
    SimpleKrigingInterpolator2 nugget(model);
    EXPECT_DOUBLE_EQ(nugget.getCovariance(FAR, FAR), 1.0);
    EXPECT_NEAR(nugget.getCovariance(FAR, FAR + Vertex3(50.0, 0.0, 0.0)), 0.8 * 0.3125, 1e-12);
}

TEST(SimpleKrigingInterpolator2, CovarianceFollowsAzimuthAndVerticalRange) {
    SimpleKrigingInterpolator2::Model model = unitModel(1);
    model.rangeMajor = 200.0;
    model.rangeMinor = 100.0;
    model.azimuth = 90.0;  // major axis along x (east)
    const SimpleKrigingInterpolator2 sk(model);
    EXPECT_NEAR(sk.getCovariance(FAR, FAR + Vertex3(100.0, 0.0, 0.0)), 0.3125, 1e-12);
    EXPECT_NEAR(sk.getCovariance(FAR, FAR + Vertex3(0.0, 50.0, 0.0)), 0.3125, 1e-12);
    EXPECT_NEAR(sk.getCovariance(FAR, FAR + Vertex3(0.0, 0.0, 5.0)), 0.3125, 1e-12);
    model.rangeVertical = 0.0;  // z left out
    EXPECT_DOUBLE_EQ(SimpleKrigingInterpolator2(model).getCovariance(FAR, FAR + Vertex3(0.0, 0.0, 5.0)), 1.0);
}

TEST(SimpleKrigingInterpolator2, HonoursDataAndRevertsToTheMean) {
    SimpleKrigingInterpolator2 sk(unitModel(1));
    EXPECT_TRUE(sk.isOneSystem());
    const Vertex3 points[] = {FAR, FAR + Vertex3(40.0, 0.0, 0.0), FAR + Vertex3(0.0, 30.0, 0.0)};
    const float values[] = {1.0f, 3.0f, 8.0f};
    ASSERT_TRUE(sk.load(points, 3, values));
    for (int n = 0; n < 3; ++n) {
        double variance = -1.0;
        EXPECT_NEAR(sk.interpolateByCheck(points[n], &variance), values[n], 1e-9);
        EXPECT_NEAR(variance, 0.0, 1e-9);
    }
    // Between the data: a variance strictly inside (0, sill). Beyond every range: the data mean and the sill.
    double variance = 0.0;
    const double between = sk.interpolateByCheck(FAR + Vertex3(20.0, 10.0, 0.0), &variance);
    EXPECT_GT(between, 1.0);
    EXPECT_LT(between, 8.0);
    EXPECT_GT(variance, 0.0);
    EXPECT_LT(variance, 1.0);
    EXPECT_NEAR(sk.interpolateByCheck(FAR + Vertex3(1000.0, 0.0, 0.0), &variance), 4.0, 1e-12);
    EXPECT_NEAR(variance, 1.0, 1e-12);
    EXPECT_EQ(sk.calculateByCheck(), UNDEF_DOUBLE);  // incremental use gives nothing

    // Symmetric pair: the midpoint takes the mean.
    const Vertex3 pair[] = {FAR, FAR + Vertex3(60.0, 0.0, 0.0)};
    const float pairValues[] = {0.0f, 2.0f};
    ASSERT_TRUE(sk.load(pair, 2, pairValues));
    EXPECT_NEAR(sk.interpolateByCheck(FAR + Vertex3(30.0, 0.0, 0.0), nullptr), 1.0, 1e-12);
}

TEST(SimpleKrigingInterpolator2, RefusesASystemItCannotSolve) {
    SimpleKrigingInterpolator2::Model model = unitModel(1);
    model.nugget = 0.3;
    SimpleKrigingInterpolator2 sk(model);
    const Vertex3 good[] = {FAR, FAR + Vertex3(10.0, 0.0, 0.0)};
    const float values[] = {1.0f, 2.0f};
    ASSERT_TRUE(sk.load(good, 2, values));

    struct Case {
        const char* name;
        std::vector<Vertex3> points;
        std::vector<float> values;
    } cases[] = {
        {"two data at one place", {FAR, FAR + Vertex3(10.0, 0.0, 0.0), FAR}, {1.0f, 2.0f, 3.0f}},
        {"undefined value", {FAR, FAR + Vertex3(10.0, 0.0, 0.0)}, {1.0f, UNDEF_FLOAT}},
        {"undefined point", {FAR, Vertex3(FAR.x, UNDEF_DOUBLE, 0.0)}, {1.0f, 2.0f}},
        {"no point", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(sk.load(c.points.data(), static_cast<int>(c.points.size()), c.values.data())) << c.name;
        // A refused load leaves nothing to estimate from, never a NaN.
        double variance = 0.0;
        EXPECT_EQ(sk.interpolateByCheck(FAR, &variance), UNDEF_DOUBLE) << c.name;
        EXPECT_EQ(variance, UNDEF_DOUBLE) << c.name;
        ASSERT_TRUE(sk.load(good, 2, values));
    }

    // Gaussian without nugget on nearly coinciding data is numerically singular.
    SimpleKrigingInterpolator2 gaussian(unitModel(3));
    const Vertex3 close[] = {FAR, FAR + Vertex3(1e-4, 0.0, 0.0), FAR + Vertex3(2e-4, 0.0, 0.0)};
    const float closeValues[] = {1.0f, 2.0f, 3.0f};
    EXPECT_FALSE(gaussian.load(close, 3, closeValues));
}

}  // namespace
