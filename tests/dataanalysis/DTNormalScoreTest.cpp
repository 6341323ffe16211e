// The normal-score step: tails, fitting, both directions, the edit distribution and reloading.
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DataTransformations.h"
#include "host/math/Random.h"
#include "host/util/RecordingSink.h"
#include "tests/dataanalysis/TransformTestSupport.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Default-constructed point and cell fill the location arguments; the normal-score tests expect
// results from the value alone.
const Vertex3 noScorePoint;
const Index3 noScoreCell;

// Settings go in before initialize because the fit fixes the tails and limits. The data are taken
// by value so a braced list can be passed and initialize still gets a named vector.
shared::Ptr<DTNormalScore> fitted(DoubleVector data, const std::function<void(DTNormalScore&)>& setUp = {}) {
    shared::Ptr<DTNormalScore> step = DTNormalScore::create();
    if (setUp) setUp(*step);
    step->initialize(data);
    return step;
}

// Reads the raw distribution without a null check, so call it only on a step fitted with finite
// data.
double lowTail(const DTNormalScore& step) { return step.getRawDistribution()->getAt(0).x; }
double highTail(const DTNormalScore& step) {
    const NumericDistribution2* d = step.getRawDistribution();
    return d->getAt(d->getNoPoints() - 1).x;
}

// One low-tail case. minAbs and min go to useMinAbs and setMin before the fit, and lo is the
// expected first x of the raw distribution.
struct TailCase {
    const char* name;
    DoubleVector data;
    bool minAbs;
    double min;
    double lo;
    friend void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }
};

class DTNormalScoreTails : public testing::TestWithParam<TailCase> {};

TEST_P(DTNormalScoreTails, LowTailEnd) {
    const TailCase& c = GetParam();
    shared::Ptr<DTNormalScore> step = fitted(c.data, [&](DTNormalScore& s) {
        s.useMinAbs(c.minAbs);
        s.setMin(c.min);
    });
    // This must hold first, because lowTail dereferences the raw distribution.
    ASSERT_TRUE(step->isOk());
    EXPECT_NEAR(lowTail(*step), c.lo, 1e-12);
}

// With percent tails, the data 10..30 (range 20) give 8, which is 2 below the lowest value, a
// tenth of the range. An absolute min at or above the lowest value is not used: the tail falls to
// the lowest value minus range * 1e-5, as in 10 - 20 * 1e-5. A min of 5, below the data, is taken
// as it is. For {1e-6, 2} that fallback, 1e-6 - (2 - 1e-6) * 1e-5, would be negative for positive
// data, so the case expects 0.
INSTANTIATE_TEST_SUITE_P(DTNormalScore, DTNormalScoreTails,
                         testing::ValuesIn(std::vector<TailCase>{
                             {"percent tails", {10, 20, 30}, false, 0.0, 8.0},
                             {"absolute min inside the data", {10, 20, 30}, true, 12.0, 10.0 - 20.0 * 1e-5},
                             {"absolute min below the data", {10, 20, 30}, true, 5.0, 5.0},
                             {"absolute min at the top", {1, 2, 3}, true, 3.0, 1.0 - 2e-5},
                             {"both negative", {-1e-6, 2}, true, 0.0, -1e-6 - (2.0 + 1e-6) * 1e-5},
                             {"sign change to 0", {0.000001, 2}, true, 0.000001, 0.0},
                         }),
                         fixtures::CaseName());

TEST(DTNormalScore, HighTailEnds) {
    // 32 mirrors the low side: 2 above the highest value 30.
    EXPECT_DOUBLE_EQ(highTail(*fitted({10, 20, 30})), 32.0);
    // With an absolute maximum, the top end is the given 100 itself, well above the data.
    shared::Ptr<DTNormalScore> absMax = fitted({10, 20, 30}, [](DTNormalScore& s) {
        s.useMaxAbs(true);
        s.setMax(100.0);
    });
    EXPECT_DOUBLE_EQ(highTail(*absMax), 100.0);
}

TEST(DTNormalScore, ForwardIsMonotoneAndBackInvertsIt) {
    // The fixed seed makes the skewed sample, and every score drawn from it, the same on each run.
    std::mt19937 random(11);
    std::lognormal_distribution<double> skewed(1.0, 0.8);
    DoubleVector data;
    for (int i = 0; i < 500; ++i) data.push_back(skewed(random));
    // Non-finite and undefined entries ride along with the 500 values, and the fit must pass over
    // them.
    data.push_back(NAN);
    data.push_back(INFINITY);
    data.push_back(UNDEF_DOUBLE);
    shared::Ptr<DTNormalScore> step = fitted(data);
    ASSERT_TRUE(step->isOk());
    // Scores of 500 values should reach beyond ±2.5 at both ends. The round trip below is checked
    // only inside this window.
    const Window1 limit = step->getTransformedLimit();
    EXPECT_LT(limit.lo, -2.5);
    EXPECT_GT(limit.hi, 2.5);

    // Scores must not fall as x grows; equal neighbours are allowed, hence EXPECT_GE.
    float previous = -INFINITY;
    for (float x = 0.5f; x < 20.0f; x += 0.05f) {
        const float y = step->transform(x, noScorePoint, noScoreCell);
        ASSERT_TRUE(isDef(y));
        EXPECT_GE(y, previous);
        previous = y;
        if (y >= limit.lo && y <= limit.hi) {
            // The tolerance is relative, 2e-5 of x, because float precision scales with the size
            // of x.
            EXPECT_NEAR(step->backTransform(y, noScorePoint, noScoreCell), x, 2e-5f * x) << x;
        }
    }
}

// Non-finite data are left out: they change neither the tails nor the scores.
TEST(DTNormalScore, OnlyFiniteValuesAreData) {
    shared::Ptr<DTNormalScore> clean = fitted({10, 20, 30});
    // The three finite values sit among NaN, both infinities and UNDEF_DOUBLE. The expected tails
    // 8 and 32 are those of {10, 20, 30}.
    shared::Ptr<DTNormalScore> noisy = fitted({NAN, 10, INFINITY, 20, -INFINITY, 30, UNDEF_DOUBLE});
    EXPECT_EQ(lowTail(*noisy), 8.0);
    EXPECT_EQ(highTail(*noisy), 32.0);
    // EXPECT_EQ demands identical floats, so the skipped entries must not change the scores at
    // all.
    for (float x : {9.0f, 15.0f, 30.0f})
        EXPECT_EQ(noisy->transform(x, noScorePoint, noScoreCell), clean->transform(x, noScorePoint, noScoreCell));
}

TEST(DTNormalScore, WithoutDataTheEditDistributionServes) {
    // With only undefined and NaN values, no raw distribution is built and the edit distribution
    // takes its place.
    shared::Ptr<DTNormalScore> step = fitted({UNDEF_DOUBLE, NAN});
    EXPECT_TRUE(step->useRawData());  // the caller's setting: data given later are used again
    EXPECT_EQ(step->getRawDistribution(), nullptr);
    ASSERT_NE(step->getEditDistribution(), nullptr);
    EXPECT_TRUE(step->isOk());
    const Function2* edit = step->getDistribution();
    // The placeholder edit function has three points, with its peak (0.5, 1) in the middle.
    ASSERT_EQ(edit->getNoPoints(), 3);
    EXPECT_EQ(edit->getAt(1), Vertex2(0.5, 1.0));
    // Forward needs the raw distribution and gives UNDEF_FLOAT. Back through the edit
    // distribution, score 0 maps to the peak 0.5.
    EXPECT_EQ(step->transform(0.5f, noScorePoint, noScoreCell), UNDEF_FLOAT);
    EXPECT_FLOAT_EQ(step->backTransform(0.0f, noScorePoint, noScoreCell), 0.5f);
    EXPECT_TRUE(isDef(step->backTransformDeltaAt(1.0f, 0.0f)));
    // The double negative means the transformed limit stays UNDEF_DOUBLE without data.
    EXPECT_FALSE(step->getTransformedLimit().lo != UNDEF_DOUBLE);

    // An edit function that makes no distribution leaves the step not ok.
    shared::Ptr<DTNormalScore> flat = DTNormalScore::create();
    flat->getDistribution()->addPoint(0.0, 0.0);
    flat->getDistribution()->addPoint(1.0, 0.0);
    DoubleVector none;
    flat->initialize(none);
    EXPECT_FALSE(flat->isOk());
    EXPECT_EQ(flat->backTransform(0.0f, noScorePoint, noScoreCell), UNDEF_FLOAT);
}

// Regression: a fit without data switched use raw data off for good, so that a later fit with data scored back
// through the placeholder triangle on 0..1 instead of the data. A modelling run keeps no placeholder either: the edit
// function stays as the caller left it.
TEST(DTNormalScore, RegressionAFitWithoutDataLeavesTheNextFitWithDataItsOwnDistribution) {
    // The second initialize argument decides whether the placeholder points stay in the edit
    // function after a fit without data; both settings are run.
    for (const bool keepPlaceholder : {true, false}) {
        SCOPED_TRACE(keepPlaceholder ? "placeholder kept" : "placeholder not kept");
        shared::Ptr<DTNormalScore> step = DTNormalScore::create();
        DoubleVector none;
        step->initialize(none, keepPlaceholder);
        EXPECT_TRUE(step->isOk());
        EXPECT_FLOAT_EQ(step->backTransform(0.0f, noScorePoint, noScoreCell), 0.5f);
        // hasEditPoints follows the flag. With false, the back transform still gives 0.5, yet no
        // points are left behind.
        EXPECT_EQ(step->hasEditPoints(), keepPlaceholder);

        DoubleVector data{10, 20, 30};
        step->initialize(data, keepPlaceholder);
        EXPECT_TRUE(step->useRawData());
        // Score 0 maps back to 20, the median of {10, 20, 30}, so the raw data serve again after
        // the empty fit.
        EXPECT_NEAR(step->backTransform(0.0f, noScorePoint, noScoreCell), 20.0f, 1e-3f);
    }
    // The caller's points are the caller's, whatever the run.
    shared::Ptr<DTNormalScore> drawn = DTNormalScore::create();
    // A triangle on 0..4 with its peak at 2; score 0 goes back to that peak.
    drawn->getDistribution()->addPoint(0.0, 0.0);
    drawn->getDistribution()->addPoint(2.0, 1.0);
    drawn->getDistribution()->addPoint(4.0, 0.0);
    DoubleVector none;
    drawn->initialize(none, false);
    EXPECT_TRUE(drawn->hasEditPoints());
    EXPECT_EQ(drawn->getDistribution()->getNoPoints(), 3);
    EXPECT_FLOAT_EQ(drawn->backTransform(0.0f, noScorePoint, noScoreCell), 2.0f);
}

TEST(DTNormalScore, UseRawDataSwitchesOnlyTheBackTransform) {
    shared::Ptr<DTNormalScore> step = fitted({10, 20, 30});
    // 20 is the median of the three values, so its score is about 0.
    const float score = step->transform(20.0f, noScorePoint, noScoreCell);
    EXPECT_NEAR(score, 0.0f, 1e-6f);
    // With raw data off, isOk needs an edit distribution, and none exists until the next
    // initialize.
    step->useRawData(false);
    EXPECT_FALSE(step->isOk());  // no edit distribution was built
    DoubleVector data{10, 20, 30};
    step->initialize(data);
    EXPECT_TRUE(step->isOk());
    EXPECT_EQ(step->transform(20.0f, noScorePoint, noScoreCell), score);
    // The back transform now goes through the placeholder triangle, so 0 gives 0.5 instead of 20.
    EXPECT_FLOAT_EQ(step->backTransform(0.0f, noScorePoint, noScoreCell), 0.5f);
    EXPECT_EQ(step->backTransformDeltaAt(1.0f, UNDEF_FLOAT), UNDEF_FLOAT);
}

TEST(DTNormalScore, ReloadedStepKeepsSettingsButNoDistributions) {
    shared::Ptr<DTNormalScore> step = fitted({1, 2, 3, 4}, [](DTNormalScore& s) {
        // Settings that must come through the archive round trip unchanged.
        s.setPercentMin(5.0);
        s.despike(false);
        s.setMean(2.5);
    });
    ASSERT_TRUE(step->isOk());
    shared::Ptr<DTNormalScore> loaded = DTNormalScore::create();
    dttest::loadWith(dttest::storeWith([&](CArchive& ar) { step->Serialize(ar); }),
                     [&](CArchive& ar) { loaded->Serialize(ar); });
    EXPECT_TRUE(loaded->isEqualTo(*step, DataTransformation::COMPARE_ALL));
    // The settings are equal but the step is not ok: the archive carries no distributions, so a
    // loaded step must be fitted again before it scores.
    EXPECT_FALSE(loaded->isOk());
    EXPECT_EQ(loaded->transform(2.0f, noScorePoint, noScoreCell), UNDEF_FLOAT);
    EXPECT_EQ(loaded->getRawDistribution(), nullptr);
}

TEST(DTNormalScore, CopiesAreDeep) {
    shared::Ptr<DTNormalScore> step = fitted({1, 2, 3, 4});
    // An edit point is added before duplicating, so the edit function has content to compare.
    step->getDistribution()->addPoint(0.0, 1.0);
    shared::Ptr<DTNormalScore> copy = DTNormalScore::duplicate(step.get());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->getRawDistribution(), step->getRawDistribution());
    EXPECT_NE(copy->getDistribution(), step->getDistribution());
    EXPECT_EQ(copy->transform(2.5f, noScorePoint, noScoreCell), step->transform(2.5f, noScorePoint, noScoreCell));
    EXPECT_TRUE(copy->isEqualTo(*step, DataTransformation::COMPARE_ALL));
    step->getDistribution()->addPoint(1.0, 1.0);
    EXPECT_FALSE(copy->isEqualTo(*step, DataTransformation::COMPARE_ALL));

    shared::Ptr<DTNormalScore> assigned = DTNormalScore::create();
    *assigned = *step;
    EXPECT_TRUE(assigned->isEqualTo(*step, DataTransformation::COMPARE_ALL));
    // nullptr empties only the target's edit function. The original keeps its two added points, so
    // assignment copied them rather than sharing them.
    assigned->copyDistributionFrom(nullptr);
    EXPECT_EQ(assigned->getDistribution()->getNoPoints(), 0);
    EXPECT_EQ(step->getDistribution()->getNoPoints(), 2);
}

// What the modelling framework does: fit the final step on the values the steps before it give.
TEST(DTNormalScore, FittedThroughTheChainInFrontOfIt) {
    DataTransformations chain;
    chain.pushBack(DataTransformation::create(2).get());  // logarithm
    shared::Ptr<DTNormalScore> score = DTNormalScore::create();
    chain.pushBack(score.get());
    // The normal-score step sits at index 1, behind the first step.
    const int index = chain.getIndex_NormalScore();
    ASSERT_EQ(index, 1);
    DoubleVector data;
    for (float x : {1.0f, 10.0f, 100.0f, 1000.0f})
        data.push_back(chain.transform(x, nullptr, noScoreCell, IntVector(), index, noScorePoint));
    score->initialize(data);
    ASSERT_TRUE(chain.isOk());
    // INT_MAX as the limit runs every step; 31.6 lies inside the 1..1000 span of the data.
    const float y = chain.transform(31.6f, nullptr, noScoreCell, IntVector(), INT_MAX, noScorePoint);
    EXPECT_NEAR(chain.backTransform(y, nullptr, noScoreCell, IntVector(), noScorePoint, nullptr), 31.6f, 1e-3f);
}

}  // namespace

namespace {

// The diagnostic prints one line per test value: x, its score and the value back.
TEST(DTNormalScore, TestMePrintsRoundTrips) {
    // The sink captures printed text while ScopedSink lives. The seed makes testMe draw the same
    // values on each run.
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    RandomSeedSetter seed(7);
    // For these arguments the test expects four printed lines, with x in [1, 10).
    DTNormalScore::testMe(1.0f, 10.0f, 300, 4);
    const std::vector<std::string> lines = sink.texts("print");
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& line : lines) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        // Each line must parse as three floats joined by arrows. z, the value after transform and
        // back, must match x within a relative 1e-3.
        ASSERT_EQ(std::sscanf(line.c_str(), "%f  ->  %f  ->  %f", &x, &y, &z), 3) << line;
        EXPECT_NE(line.find("  ->  "), std::string::npos);
        EXPECT_GE(x, 1.0f);
        EXPECT_LT(x, 10.0f);
        EXPECT_NEAR(z, x, 1e-3f * x) << line;
    }
}

}  // namespace
