#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "celloria/dataanalysis/VariogramAlg.h"
#include "celloria/dataanalysis/VariogramStyle.h"
#include "host/geometry/Angle.h"
#include "host/shapes/Points2.h"
#include "host/shapes/Points3.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"

namespace {

shared::Ptr<VariogramStyle> settings(int lags, double range) {
    shared::Ptr<VariogramStyle> s = VariogramStyle::create();
    s->setLagsX(lags);
    s->setRangeX(range);
    s->useStandardize(false);
    return s;
}

shared::Ptr<Points3> points(const std::vector<Vertex3>& list) {
    shared::Ptr<Points3> p = Points3::create();
    for (const Vertex3& v : list) p->push_back(v);
    return p;
}

struct DiffCase {
    int type;
    double a, b, expected;
    bool log;
};

TEST(VariogramAlg, DifferenceFunctions) {
    const DiffCase cases[] = {{0, 1, 3, 4, false}, {1, 1, 3, 1, false}, {2, 1, 3, std::log(3.0) * std::log(3.0), true},
                              {3, 1, 3, 2, false}, {7, 1, 3, 4, false}, {1, 0, 0, 0, false},
                              {2, 0, -3, 0, true}};
    for (const DiffCase& c : cases) {
        shared::Ptr<VariogramStyle> s = settings(10, 3000);
        s->setVariogramType(static_cast<mathEnums::VariogramType>(c.type));
        VariogramAlg alg(s.get());
        ASSERT_TRUE(alg.initialize(false));
        EXPECT_NEAR(alg.varDiff(c.a, c.b), c.expected, 1e-12) << c.type;
        EXPECT_EQ(alg.isLog(), c.log) << c.type;
    }
}

TEST(VariogramAlg, BinsAndSearchBox) {
    shared::Ptr<VariogramStyle> s = settings(10, 3000);
    VariogramAlg alg(s.get());
    ASSERT_TRUE(alg.initialize(false));
    EXPECT_DOUBLE_EQ(alg.getLagWidth(), 150.0);
    EXPECT_EQ(alg.getNumberOfBins(), 21);
    EXPECT_DOUBLE_EQ(alg.getSearchBox().lo.x, -3150.0);
    EXPECT_DOUBLE_EQ(alg.getSearchBox().lo.y, 0.0);
    EXPECT_DOUBLE_EQ(alg.getSearchBox().hi.x, 3150.0);
    EXPECT_DOUBLE_EQ(alg.getSearchBox().hi.y, 3150.0);
    EXPECT_EQ(alg.findBin(3149.0, 0.0), 20);
    EXPECT_EQ(alg.findBin(3150.0, 0.0), -1);
}

TEST(VariogramAlg, InvalidLagsOrRangeFail) {
    for (const auto& [lags, range] : std::vector<std::pair<int, double>>{{-1, 3000}, {0, 3000}, {10, 0}, {10, -5}}) {
        shared::Ptr<VariogramStyle> s = settings(lags, range);
        VariogramAlg alg(s.get());
        EXPECT_FALSE(alg.initialize(false)) << lags << " " << range;
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        shared::Ptr<Shape> result;
        shared::Ptr<Points3> p = points({{0, 0, 0}, {10, 0, 1}});
        EXPECT_FALSE(alg.executeForPoints(p.get(), result));
        EXPECT_TRUE(result.isNull());
        EXPECT_EQ(sink.texts("pushProgress").size(), sink.texts("popProgress").size());
    }
}

TEST(VariogramAlg, SampleVariogramOfThreePoints) {
    shared::Ptr<VariogramStyle> s = settings(10, 3000);
    VariogramAlg alg(s.get());
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    shared::Ptr<Shape> result;
    shared::Ptr<Points3> p = points({{0, 0, 0}, {300, 0, 1}, {600, 0, 3}});
    ASSERT_TRUE(alg.executeForPoints(p.get(), result));
    auto* curve = dynamic_cast<Points2*>(result.get());
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->getNoPoints(), 2);
    EXPECT_DOUBLE_EQ(curve->getAt(0).x, 300.0);
    EXPECT_DOUBLE_EQ(curve->getAt(0).y, 1.25);
    EXPECT_DOUBLE_EQ(curve->getAt(1).x, 600.0);
    EXPECT_DOUBLE_EQ(curve->getAt(1).y, 4.5);
    EXPECT_EQ(sink.texts("progressText").at(0), "Making sample variogram");

    // A copy destroyed after the run leaves the original's bins intact.
    { VariogramAlg copy(alg); }
    EXPECT_EQ(alg.getBinCount(2), 2U);  // y = 0: each pair once, at its western end
}

TEST(VariogramAlg, NoPairKeepsResultAndNullInputFails) {
    shared::Ptr<VariogramStyle> s = settings(10, 3000);
    VariogramAlg alg(s.get());
    shared::Ptr<Shape> result = Points2::create();
    Shape* before = result.get();
    shared::Ptr<Points3> p = points({{0, 0, 1}});
    EXPECT_TRUE(alg.executeForPoints(p.get(), result));
    EXPECT_EQ(result.get(), before);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    EXPECT_FALSE(alg.executeForPoints(nullptr, result));
    VariogramAlg none(nullptr);
    EXPECT_FALSE(none.executeForPoints(p.get(), result));
    EXPECT_TRUE(sink.events().empty());
}

TEST(VariogramAlg, CancelGivesFalseAndBalancedScopes) {
    shared::Ptr<VariogramStyle> s = settings(10, 3000);
    VariogramAlg alg(s.get());
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    sink.cancelAfter(1);
    shared::Ptr<Shape> result;
    shared::Ptr<Points3> p = points({{0, 0, 0}, {300, 0, 1}});
    EXPECT_FALSE(alg.executeForPoints(p.get(), result));
    EXPECT_TRUE(result.isNull());
    EXPECT_EQ(sink.texts("pushProgress").size(), sink.texts("popProgress").size());
    EXPECT_EQ(sink.texts("pushCancel").size(), sink.texts("popCancel").size());
}

TEST(VariogramAlg, DirectionalRules) {
    shared::Ptr<VariogramStyle> s = settings(10, 3000);
    s->isIsotropic(false);
    s->setOrientation(Angle::fromDegrees(90.0));
    s->setAngleTolerance(30.0);
    s->useBandWidth(true);
    s->setBandWidth(100.0);
    VariogramAlg alg(s.get());
    ASSERT_TRUE(alg.initialize(false));
    EXPECT_EQ(alg.findBin(1000, 50), 6);
    EXPECT_EQ(alg.findBin(1000, -50), 6);
    EXPECT_EQ(alg.findBin(1000, 150), -1);
    EXPECT_EQ(alg.findBin(-1000, 0), -1);
    // A separation exactly on the sector's edge is inside (band off).
    s->useBandWidth(false);
    ASSERT_TRUE(alg.initialize(false));
    const double t = Angle::degToRad(30.0);
    EXPECT_GE(alg.findBin(1000 * std::cos(t), 1000 * std::sin(t)), 0);
}

TEST(VariogramAlg, IsotropicBinsZeroYAtBothEnds) {
    shared::Ptr<VariogramStyle> s = settings(10, 3000);
    VariogramAlg alg(s.get());
    ASSERT_TRUE(alg.initialize(false));
    EXPECT_EQ(alg.findBin(-1000, 0), 6);
    EXPECT_EQ(alg.findBin(1000, 0), 6);
    EXPECT_EQ(alg.getSearchBox().lo.y, 0.0);  // negative y lies outside the box: met from the other point
}

// A row of points along the edge line of the half plane and a point twice, far from the origin: every pair once,
// the two identical points once at distance 0, in the half-plane search and in a 90-degree sector whose edge runs
// along the row; the last point lies off the row beyond the range. Steps of 100 m (70, 70 on the diagonals: 99 m)
// fill bins 2 and 4 (1 and 3).
// Regressions: pairs with hy = 0 were met from both ends, every count of the row doubled; at azimuths other than
// north and south the edges, built from cos and sin of theta +- 90, missed pairs exactly on the edge line at both
// ends.
struct VariogramEdgeCase {
    const char* name;
    bool isotropic;
    double compass;
    Vertex2 step;  // along the edge line
};

class VariogramAlgHalfPlaneEdge : public ::testing::TestWithParam<VariogramEdgeCase> {};

TEST_P(VariogramAlgHalfPlaneEdge, RegressionPairsOnTheEdgeWereMetTwiceOrLost) {
    const VariogramEdgeCase& c = GetParam();
    shared::Ptr<VariogramStyle> s = settings(2, 200);  // lag width 50, pairs to 250
    s->isIsotropic(c.isotropic);
    s->setOrientation(Angle::fromDegrees(c.compass));
    s->setAngleTolerance(90.0);
    const double x0 = 1e6, y0 = 2e6;
    const Vertex2 a = c.step;
    const Vertex2 off(-a.y * 3.0, a.x * 3.0);  // across the row, beyond the range from every point
    shared::Ptr<Points3> p = points({{x0, y0, 1.0},
                                     {x0 + a.x, y0 + a.y, 2.0},
                                     {x0 + 2 * a.x, y0 + 2 * a.y, 4.0},
                                     {x0, y0, 3.0},
                                     {x0 + a.x + off.x, y0 + a.y + off.y, 9.0}});
    VariogramAlg alg(s.get());
    shared::Ptr<Shape> result;
    ASSERT_TRUE(alg.executeForPoints(p.get(), result));
    const double length = std::hypot(a.x, a.y);
    const int near = static_cast<int>(length / 50.0), far = static_cast<int>(2.0 * length / 50.0);
    EXPECT_EQ(alg.getBinCount(0), 1U);  // the two points at (x0, y0)
    EXPECT_DOUBLE_EQ(alg.getBinSum(0), 4.0);
    EXPECT_EQ(alg.getBinCount(near), 3U);  // one step: 1-2, 2-4, 3-2
    EXPECT_DOUBLE_EQ(alg.getBinSum(near), 1.0 + 4.0 + 1.0);
    EXPECT_EQ(alg.getBinCount(far), 2U);  // two steps: 1-4, 3-4
    EXPECT_DOUBLE_EQ(alg.getBinSum(far), 9.0 + 1.0);
    uint32_t all = 0;
    for (int bin = 0; bin < alg.getNumberOfBins(); ++bin) all += alg.getBinCount(bin);
    EXPECT_EQ(all, 6U);
}

INSTANTIATE_TEST_SUITE_P(Searches, VariogramAlgHalfPlaneEdge,
                         ::testing::Values(VariogramEdgeCase{"isotropic", true, 0.0, Vertex2(100, 0)},
                                           VariogramEdgeCase{"north90", false, 0.0, Vertex2(100, 0)},
                                           VariogramEdgeCase{"south90", false, 180.0, Vertex2(100, 0)},
                                           VariogramEdgeCase{"northeast90", false, 45.0, Vertex2(70, -70)},
                                           VariogramEdgeCase{"east90", false, 90.0, Vertex2(0, 100)},
                                           VariogramEdgeCase{"southeast90", false, 135.0, Vertex2(70, 70)},
                                           VariogramEdgeCase{"west90", false, 270.0, Vertex2(0, 100)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Azimuth 10, tolerance 22.5: north lies inside the sector between two of the arc's samples. Two points
// 3074.95 m apart due north, under the box's reach of 3075, make one pair.
// Regression: the box was the hull of the arc's samples and fell short of north by 0.13 m.
TEST(VariogramAlg, RegressionDirectionalBoxLostTheSectorsNorthExtreme) {
    shared::Ptr<VariogramStyle> s = settings(20, 3000);  // lag width 75, reach 3075
    s->isIsotropic(false);
    s->setOrientation(Angle::fromDegrees(10.0));
    s->setAngleTolerance(22.5);
    VariogramAlg alg(s.get());
    ASSERT_TRUE(alg.initialize(false));
    EXPECT_NEAR(alg.getSearchBox().hi.y, 3075.0, 1e-9);
    shared::Ptr<Points3> p = points({{1e6, 2e6, 1.0}, {1e6, 2e6 + 3074.95, 3.0}});
    shared::Ptr<Shape> result;
    ASSERT_TRUE(alg.executeForPoints(p.get(), result));
    EXPECT_EQ(alg.getBinCount(40), 1U);
}

// Tolerances the sector cannot mean are refused with the settings' message naming the value; 0 and 90 (the
// half plane) are taken. Regression: above 90 a clipped wedge about the opposite direction was used
// silently, a negative tolerance as its absolute value.
TEST(VariogramAlg, RegressionToleranceOutsideZeroToNinetyWasUsed) {
    shared::Ptr<Points3> p = points({{1e6, 2e6, 1.0}, {1e6 + 10, 2e6 + 100, 3.0}});
    for (const double tolerance : {-5.0, 90.5, 180.0, std::nan("")}) {
        SCOPED_TRACE(tolerance);
        shared::Ptr<VariogramStyle> s = settings(5, 200);
        s->isIsotropic(false);
        s->setAngleTolerance(tolerance);
        VariogramAlg alg(s.get());
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        shared::Ptr<Shape> result;
        EXPECT_FALSE(alg.executeForPoints(p.get(), result));
        EXPECT_FALSE(result);
        ASSERT_EQ(sink.texts("error").size(), 1U);
        EXPECT_EQ(sink.texts("error")[0], std::string(VariogramStyle::angleToleranceError(tolerance).GetString()));
        EXPECT_TRUE(sink.isBalanced());
    }
    EXPECT_EQ(std::string(VariogramStyle::angleToleranceError(-5.0).GetString()),
              "Angle tolerance -5 is outside 0 to 90 degrees (90 is the half plane)");
    for (const double tolerance : {0.0, 90.0}) {
        shared::Ptr<VariogramStyle> s = settings(5, 200);
        s->isIsotropic(false);
        s->setAngleTolerance(tolerance);
        VariogramAlg alg(s.get());
        shared::Ptr<Shape> result;
        EXPECT_TRUE(alg.executeForPoints(p.get(), result)) << tolerance;
    }
}

// Brute-force O(n^2) reference over the same rules, written from the geometry of the rules.
struct Reference {
    std::vector<double> sums;
    std::vector<uint32_t> counts;
};

Reference bruteForce(const std::vector<Vertex3>& pts, int lags, double range, bool iso, double thetaDeg, double tol,
                     double band) {
    const double lw = range / (2.0 * lags);
    const int nb = 2 * lags + 1;
    Reference ref{std::vector<double>(nb, 0.0), std::vector<uint32_t>(nb, 0U)};
    const double theta = Angle::degToRad(thetaDeg), t = Angle::degToRad(tol);
    for (size_t i = 0; i < pts.size(); ++i)
        for (size_t j = 0; j < pts.size(); ++j) {
            if (i == j) continue;
            const double hx = pts[j].x - pts[i].x, hy = pts[j].y - pts[i].y;
            const double dist = std::hypot(hx, hy);
            if (iso) {
                if (hy < 0 || (hy == 0 && (hx < 0 || (hx == 0 && j < i)))) continue;
            } else {
                double diff = std::atan2(hy, hx) - theta;
                while (diff > Angle::PI) diff -= 2 * Angle::PI;
                while (diff < -Angle::PI) diff += 2 * Angle::PI;
                if (std::fabs(diff) > t) continue;
                if (band > 0 && std::fabs(-hx * std::sin(theta) + hy * std::cos(theta)) > band) continue;
            }
            const int bin = static_cast<int>(dist / lw);
            if (bin >= nb) continue;
            const double d = static_cast<double>(static_cast<float>(pts[i].z)) - static_cast<float>(pts[j].z);
            ref.sums[bin] += d * d;
            ref.counts[bin] += 1;
        }
    return ref;
}

struct BruteCase {
    const char* name;
    bool iso;
    double compass;
    double tol;
    double band;
};

using fixtures::PrintTo;

class VariogramAlgBrute : public ::testing::TestWithParam<BruteCase> {};

TEST_P(VariogramAlgBrute, MatchesBruteForce) {
    const BruteCase& c = GetParam();
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> pos(0.0, 1000.0), val(0.0, 10.0);
    std::vector<Vertex3> pts;
    for (int i = 0; i < 400; ++i) pts.emplace_back(1e6 + pos(rng), 1e6 + pos(rng), val(rng));
    shared::Ptr<VariogramStyle> s = settings(5, 200);
    s->isIsotropic(c.iso);
    s->setOrientation(Angle::fromDegrees(c.compass));
    s->setAngleTolerance(c.tol);
    s->useBandWidth(c.band > 0);
    if (c.band > 0) s->setBandWidth(c.band);
    VariogramAlg alg(s.get());
    shared::Ptr<Shape> result;
    shared::Ptr<Points3> p = points(pts);
    ASSERT_TRUE(alg.executeForPoints(p.get(), result));
    // The math angle of a compass direction: east (90) is 0, north (0) is pi/2.
    const Reference ref = bruteForce(pts, 5, 200, c.iso, 90.0 - c.compass, c.tol, c.band);
    for (int b = 0; b < alg.getNumberOfBins(); ++b) {
        EXPECT_EQ(alg.getBinCount(b), ref.counts[b]) << b;
        EXPECT_NEAR(alg.getBinSum(b), ref.sums[b], 1e-9 * (1 + ref.sums[b])) << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Searches, VariogramAlgBrute,
                         ::testing::Values(BruteCase{"isotropic", true, 0, 0, 0}, BruteCase{"east30", false, 90, 30, 0},
                                           BruteCase{"northeast20band", false, 45, 20, 15},
                                           BruteCase{"north45band", false, 0, 45, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VariogramAlg, StandardisationDividesByPopulationVariance) {
    shared::Ptr<VariogramStyle> s = settings(10, 3000);
    s->useStandardize(true);
    VariogramAlg alg(s.get());
    shared::Ptr<Shape> result;
    shared::Ptr<Points3> p = points({{0, 0, 0}, {300, 0, 1}, {600, 0, 3}});
    ASSERT_TRUE(alg.executeForPoints(p.get(), result));
    const double var = 14.0 / 9.0;  // mean 4/3, population variance
    auto* curve = dynamic_cast<Points2*>(result.get());
    ASSERT_NE(curve, nullptr);
    EXPECT_NEAR(curve->getAt(0).y, 1.25 / var, 1e-6);
    // A zero variance leaves the sample unscaled.
    shared::Ptr<Points3> flat = points({{0, 0, 2}, {300, 0, 2}});
    ASSERT_TRUE(alg.executeForPoints(flat.get(), result));
    EXPECT_DOUBLE_EQ(dynamic_cast<Points2*>(result.get())->getAt(0).y, 0.0);
}

}  // namespace
