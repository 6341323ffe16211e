#include "celloria/modelling/BVTransformer3D.h"

#include "celloria/properties/PropertyFilter.h"
#include "host/grid2d/DsDistribution.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/modelling/TransformerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

class BVTransformer3DTestAccess {
public:
    static int findInterval(const BVTransformer3D& t, double s) { return t.findInterval(s); }
};

namespace {

using transformtest::makeProperty;
using transformtest::makeRecords;
using transformtest::valuesOf;

constexpr float bvUndefFloat = 3.4028235e38f;
constexpr double bvRoundTripTolerance = 1e-4;

std::vector<float> range(int n) {
    std::vector<float> out;
    for (int i = 0; i < n; ++i) out.push_back(float(i));
    return out;
}

// Records of the primary values on a row of cells, the secondary property holding S on the same cells.
struct Pairs {
    Index3 cells;
    Cell3InfoArray records;
    shared::Ptr<FloatProperty> secondary;
    DsDistribution settings;
    Pairs(const std::vector<float>& p, const std::vector<float>& s, int classes)
        : cells(std::max(1, int(p.size())), 1, 1), records(makeRecords(cells, p)), secondary(makeProperty(cells, s)) {
        settings.setSecProperty(secondary.get());
        settings.setNoClasses(classes);
    }
};

std::vector<std::string> errorsOf(const ms::RecordingSink& sink) { return sink.texts("error"); }

struct ShortageCase {
    const char* name;
    int pairs;
    bool fromCrossPlot;
    const char* message;
};

using fixtures::PrintTo;

class BVShortage : public ::testing::TestWithParam<ShortageCase> {};

TEST_P(BVShortage, FewerThanTenPairsAreRefused) {
    const ShortageCase& c = GetParam();
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    Pairs pairs(range(c.pairs), range(c.pairs), 2);
    shared::Ptr<CrossPlot> crossPlot = CrossPlot::create();
    for (int i = 0; i < c.pairs; ++i) crossPlot->add(Vertex2(i, i));
    pairs.settings.setCrossPlot(crossPlot.get());
    BVTransformer3D bv;
    EXPECT_FALSE(bv.initialize(pairs.records, -100.0, 100.0, pairs.settings, c.fromCrossPlot, false));
    EXPECT_EQ(errorsOf(sink), std::vector<std::string>{c.message});
}

INSTANTIATE_TEST_SUITE_P(
    Messages, BVShortage,
    ::testing::Values(ShortageCase{"NineRecords", 9, false, "There are only 9 defined values in the upscaled cells.\n"},
                      ShortageCase{"NoRecord", 0, false, "There are no defined values in the upscaled cells.\n"},
                      ShortageCase{"OnePoint", 1, true, "There is only 1 defined value in the crossplot.\n"},
                      ShortageCase{"NoPoint", 0, true, "There are no defined values in the crossplot.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BVTransformer3D, TenPairsAreAccepted) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    Pairs pairs(range(10), range(10), 2);
    BVTransformer3D bv;
    EXPECT_TRUE(bv.initialize(pairs.records, -100.0, 100.0, pairs.settings, false, false));
    EXPECT_EQ(sink.count("error"), 0);
}

// Records without a value or without a secondary value make no pair; a null secondary property reads
// undefined everywhere, and a null cross plot has no points.
TEST(BVTransformer3D, MissingInputsGiveNoPairs) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    std::vector<float> s = range(12);
    s[3] = bvUndefFloat;
    std::vector<float> p = range(12);
    p[7] = bvUndefFloat;
    Pairs pairs(p, s, 2);
    BVTransformer3D bv;
    EXPECT_TRUE(bv.initialize(pairs.records, -100.0, 100.0, pairs.settings, false, false));
    pairs.settings.setSecProperty(nullptr);
    EXPECT_FALSE(bv.initialize(pairs.records, -100.0, 100.0, pairs.settings, false, false));
    EXPECT_FALSE(bv.initialize(pairs.records, -100.0, 100.0, pairs.settings, true, false));
    EXPECT_EQ(errorsOf(sink), (std::vector<std::string>{"There are no defined values in the upscaled cells.\n",
                                                        "There are no defined values in the crossplot.\n"}));
}

TEST(BVTransformer3D, TooManyCrossPlotCutsAreRefused) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    Pairs pairs(range(20), range(20), 2);
    shared::Ptr<CrossPlot> crossPlot = CrossPlot::create();
    for (int i = 0; i < 20; ++i) crossPlot->add(Vertex2(i, i));
    DoubleVector cuts;
    for (int i = 0; i < 101; ++i) cuts.push_back(i * 0.1);
    crossPlot->setCuts(1, cuts);
    pairs.settings.setCrossPlot(crossPlot.get());
    BVTransformer3D bv;
    EXPECT_FALSE(bv.initialize(pairs.records, -100.0, 100.0, pairs.settings, true, false));
    EXPECT_EQ(errorsOf(sink),
              std::vector<std::string>{"The number of cut values in the crossplot can not exceed 100."});
    cuts.pop_back();
    crossPlot->setCuts(1, cuts);
    EXPECT_TRUE(bv.initialize(pairs.records, -100.0, 100.0, pairs.settings, true, false));
}

TEST(BVTransformer3D, EqualCountClassesAndTheirDistributions) {
    Pairs pairs(range(11), range(11), 2);
    BVTransformer3D bv;
    ASSERT_TRUE(bv.initialize(pairs.records, -100.0, 100.0, pairs.settings, false, false));
    EXPECT_EQ(bv.getCutCount(), 2);
    EXPECT_EQ(bv.getClassLimits(), (std::vector<double>{0.0, 3.0, 6.0, 10.0}));
    EXPECT_EQ(BVTransformer3DTestAccess::findInterval(bv, 3.0), 0);
    EXPECT_EQ(BVTransformer3DTestAccess::findInterval(bv, -7.0), 0);
    EXPECT_EQ(BVTransformer3DTestAccess::findInterval(bv, 3.5), 1);
    EXPECT_EQ(BVTransformer3DTestAccess::findInterval(bv, 6.0), 1);
    EXPECT_EQ(BVTransformer3DTestAccess::findInterval(bv, 10.5), 2);
    // Class 1 holds {4, 5, 6}, its ends half a step outside them.
    const NumericDistribution2* d = bv.getDistribution(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getPoints().front(), Vertex2(3.5, 0.0));
    EXPECT_EQ(d->getPoints().back(), Vertex2(6.5, 1.0));
    ASSERT_EQ(d->getNoPoints(), 5);
    // The ends are narrowed to the tails.
    ASSERT_TRUE(bv.initialize(pairs.records, -0.2, 10.3, pairs.settings, false, false));
    EXPECT_EQ(bv.getDistribution(0)->getPoints().front().x, -0.2);
    EXPECT_EQ(bv.getDistribution(2)->getPoints().back().x, 10.3);
}

// Nine pairs at S = 0 and one at 5 with two cut classes: limits [0, 0, 0, 5]. Class 1 (0 < S <= 0) has no
// pair and no distribution; class 2 holds one value, its distribution spans the tails.
TEST(BVTransformer3D, EmptyAndSingleValueClasses) {
    std::vector<float> s(9, 0.0f);
    s.push_back(5.0f);
    Pairs pairs(range(10), s, 2);
    BVTransformer3D bv;
    ASSERT_TRUE(bv.initialize(pairs.records, -100.0, 100.0, pairs.settings, false, false));
    EXPECT_EQ(bv.getClassLimits(), (std::vector<double>{0.0, 0.0, 0.0, 5.0}));
    EXPECT_EQ(bv.getDistribution(1), nullptr);
    const NumericDistribution2* single = bv.getDistribution(2);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getPoints().front().x, -100.0);
    EXPECT_EQ(single->getPoints().back().x, 100.0);
}

TEST(BVTransformer3D, RoundTripThroughTheClasses) {
    std::vector<float> p, s;
    for (int i = 0; i < 30; ++i) {
        s.push_back(float(i % 10));
        p.push_back(float(i) * 0.7f + float(i % 10) * 3.0f);
    }
    Pairs pairs(p, s, 3);
    BVTransformer3D bv;
    ASSERT_TRUE(bv.initialize(pairs.records, -1000.0, 1000.0, pairs.settings, false, false));
    Cell3InfoArray records = pairs.records;
    records[4].setFloatValue(bvUndefFloat);
    bv.transform(records, pairs.secondary.get());
    EXPECT_TRUE(bv.isUsed());
    EXPECT_EQ(records[4].getFloatValue(), bvUndefFloat);

    shared::Ptr<FloatProperty> output = makeProperty(pairs.cells, valuesOf(records));
    shared::Ptr<FloatProperty> variance = makeProperty(pairs.cells, std::vector<float>(30, 1.0f));
    bv.backTransform(output.get(), PropertyFilter::null(), pairs.secondary.get(), variance.get());
    for (int n = 0; n < 30; ++n) {
        if (n == 4) continue;
        EXPECT_NEAR(output->getFloatAt(n), p[size_t(n)], bvRoundTripTolerance) << n;
        EXPECT_TRUE(isDef(variance->getFloatAt(n))) << n;
    }
    EXPECT_EQ(output->getFloatAt(4), bvUndefFloat);
    EXPECT_EQ(variance->getFloatAt(4), 1.0f);

    // A cell without a secondary value (undefined, or outside a secondary of another grid) loses its values.
    shared::Ptr<FloatProperty> shortSecondary = makeProperty(Index3(10, 1, 1), s);
    shortSecondary->setFloatAt(0, bvUndefFloat);
    Cell3InfoArray again = pairs.records;
    bv.transform(again, shortSecondary.get());
    EXPECT_EQ(again[0].getFloatValue(), bvUndefFloat);
    EXPECT_TRUE(isDef(again[1].getFloatValue()));
    EXPECT_EQ(again[12].getFloatValue(), bvUndefFloat);
    EXPECT_EQ(again.getSize(), 30);
    shared::Ptr<FloatProperty> back = makeProperty(pairs.cells, std::vector<float>(30, 0.0f));
    shared::Ptr<FloatProperty> backVariance = makeProperty(pairs.cells, std::vector<float>(30, 1.0f));
    bv.backTransform(back.get(), PropertyFilter::null(), shortSecondary.get(), backVariance.get());
    EXPECT_EQ(back->getFloatAt(0), bvUndefFloat);
    EXPECT_EQ(backVariance->getFloatAt(0), bvUndefFloat);
    EXPECT_TRUE(isDef(back->getFloatAt(1)));
    EXPECT_EQ(back->getFloatAt(20), bvUndefFloat);
    bv.backTransform(back.get(), PropertyFilter::null(), nullptr, nullptr);
    EXPECT_EQ(back->getFloatAt(1), bvUndefFloat);
}

// Cuts at or above the highest secondary value leave one class: the transformer is used and changes
// nothing either way. A negative number of classes from a project file counts as 0 classes between cuts.
TEST(BVTransformer3D, NoCutBetweenClassesChangesNothing) {
    Pairs pairs(range(12), range(12), -3);
    shared::Ptr<CrossPlot> crossPlot = CrossPlot::create();
    for (int i = 0; i < 12; ++i) crossPlot->add(Vertex2(i, i));
    crossPlot->setCuts(1, DoubleVector{11.0, 20.0});
    pairs.settings.setCrossPlot(crossPlot.get());
    for (bool fromCrossPlot : {true, false}) {
        BVTransformer3D bv;
        ASSERT_TRUE(bv.initialize(pairs.records, -100.0, 100.0, pairs.settings, fromCrossPlot, false));
        EXPECT_EQ(bv.getCutCount(), 0);
        Cell3InfoArray records = pairs.records;
        bv.transform(records, pairs.secondary.get());
        EXPECT_TRUE(bv.isUsed());
        EXPECT_EQ(valuesOf(records), range(12));
        shared::Ptr<FloatProperty> output = makeProperty(pairs.cells, range(12));
        bv.backTransform(output.get(), PropertyFilter::null(), pairs.secondary.get(), nullptr);
        EXPECT_EQ(valuesOf(*output), range(12));
    }
}

// A huge number of classes from a project file splits the pairs no further than one class per pair value and
// makes no huge table; the pairs' classes and scores stay those of n - 1 cuts.
TEST(BVTransformer3D, HugeClassCountIsBoundedByThePairs) {
    Pairs pairs(range(10), range(10), INT32_MAX);
    BVTransformer3D bv;
    ASSERT_TRUE(bv.initialize(pairs.records, -100.0, 100.0, pairs.settings, false, false));
    EXPECT_EQ(bv.getCutCount(), 9);
    Pairs nine(range(10), range(10), 9);
    BVTransformer3D reference;
    ASSERT_TRUE(reference.initialize(nine.records, -100.0, 100.0, nine.settings, false, false));
    Cell3InfoArray a = pairs.records, b = nine.records;
    bv.transform(a, pairs.secondary.get());
    reference.transform(b, nine.secondary.get());
    EXPECT_EQ(valuesOf(a), valuesOf(b));
}

// With the axis flag the secondary lies on x; the log flag takes ln of the cross plot's primary values.
TEST(BVTransformer3D, CrossPlotAxisAndLogFlags) {
    shared::Ptr<CrossPlot> crossPlot = CrossPlot::create();
    for (int i = 0; i < 12; ++i) crossPlot->add(Vertex2(100.0 + i, std::exp(double(i % 4))));
    crossPlot->add(Vertex2(UNDEF_DOUBLE, 1.0));
    crossPlot->setCuts(0, DoubleVector{50.0, 103.0, 107.0, 200.0});
    crossPlot->setCuts(1, DoubleVector{0.5});
    DsDistribution settings;
    settings.setCrossPlot(crossPlot.get());
    settings.setSecondaryOnX(true);
    BVTransformer3D bv;
    ASSERT_TRUE(bv.initialize(Cell3InfoArray(), -100.0, 100.0, settings, true, true));
    // Cut 50 has no point below it and 200 lies above the highest value: limits [100, 103, 107, 111].
    EXPECT_EQ(bv.getClassLimits(), (std::vector<double>{100.0, 103.0, 107.0, 111.0}));
    EXPECT_EQ(bv.getCutCount(), 2);
    // Class 0 holds x = 100 .. 103, primaries ln(e^0 .. e^3) = 0 .. 3.
    const NumericDistribution2* d = bv.getDistribution(0);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->getPoints()[1].x, 0.0, 1e-6);
    EXPECT_NEAR(d->getPoints()[d->getNoPoints() - 2].x, 3.0, 1e-6);

    // Without cuts left on the secondary axis: ten equal-count classes.
    settings.setSecondaryOnX(false);
    ASSERT_TRUE(bv.initialize(Cell3InfoArray(), -100.0, 100.0, settings, true, false));
    EXPECT_EQ(bv.getCutCount(), 10);
}

}  // namespace
