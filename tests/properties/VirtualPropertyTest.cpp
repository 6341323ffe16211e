#include "celloria/properties/VirtualProperty.h"

#include "celloria/properties/Property.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/base/NumberFilterStyle.h"
#include "host/math/StatDesc.h"
#include "host/math/StatsLib.h"
#include "host/pillargrid/PillarGrid2.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/properties/PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>

namespace {

using proptest::makeFunction;

// Empties v and pushes the values in order, failing the test if any step fails.
DynamicHugeVector<float>* fill(DynamicHugeVector<float>& v, std::initializer_list<float> values) {
    EXPECT_TRUE(v.resize(0));
    for (float x : values) EXPECT_TRUE(v.push_back(x));
    return &v;
}

// Inverse of the standard normal cumulative distribution, as a float so it compares exactly with
// stored scores.
float invCN(double p) { return static_cast<float>(statsLib::getInvCumNormal(p, 0.0, 1.0)); }

TEST(VirtualFloatProperty, ReadsByLinearIndexComeFromTheCell) {
    auto p = makeFunction(Index3(4, 3, 2), [](const Index3& c) { return float(100 * c.k + 10 * c.j + c.i); });
    EXPECT_EQ(p->getSize(), 24);
    EXPECT_EQ(p->simGetNumPropValues(), 24);
    // Index = i + 4 j + 12 k: 12 is (0, 0, 1), reading 100, and 5 is (1, 1, 0), reading 11.
    EXPECT_EQ(p->getVirtualAt(12), 100.0f);  // (0, 0, 1)
    EXPECT_EQ(p->getVirtualAt(5), 11.0f);    // (1, 1, 0)
    // 24 is one past the last of 4 * 3 * 2 cells; it and -1 read FLT_MAX.
    EXPECT_EQ(p->getVirtualAt(24), FLT_MAX);
    EXPECT_EQ(p->getVirtualAt(-1), FLT_MAX);
    EXPECT_FALSE(p->isDiscrete());
    EXPECT_TRUE(p->isCellDefAt(Index3(0, 0, 0)));
    EXPECT_TRUE(p->isA(VirtualFloatProperty::ID));
    EXPECT_STREQ(p->getBaseClassId(1), "VirtualProperty");
    EXPECT_STREQ(p->getBaseClassId(2), "SimProperty");
}

TEST(VirtualFloatProperty, SimulationGridAccessorsReadAndIgnoreWrites) {
    auto p = makeFunction(Index3(4, 1, 1), [](const Index3& c) {
        const float values[] = {-2.7f, UNDEF_FLOAT, 3e9f, 6.5f};
        return values[c.i];
    });
    int i = -1;
    double d = -1.0;
    EXPECT_TRUE(p->simGetIntPropValue(0, i));
    // -2.7 is read as the int -2, cut toward zero.
    EXPECT_EQ(i, -2);
    // An undefined value and 3e9, past the int range, both fail and set i to 0.
    EXPECT_FALSE(p->simGetIntPropValue(1, i));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(p->simGetIntPropValue(2, i));  // beyond the int range
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(p->simGetFloatPropValue(3, d));
    EXPECT_EQ(d, 6.5);
    EXPECT_FALSE(p->simGetFloatPropValue(1, d));
    EXPECT_EQ(d, 0.0);
    EXPECT_FALSE(p->simGetFloatPropValue(9, d));
    // The setters leave the function-backed value as it was.
    p->simSetFloatPropValue(3, 1.0);
    p->simSetIntPropValue(3, 1);
    EXPECT_EQ(p->getVirtualAt(3), 6.5f);
}

TEST(VirtualFloatProperty, StatisticsOverAFilterWeightedByPillarGridVolumes) {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(2, 1, 1), Vertex3(10.0, 10.0, 1.0));
    auto p = makeFunction(Index3(2, 1, 1), [](const Index3& c) { return float(c.i + 1); });
    StatDesc weighted(false, true, true);
    ASSERT_TRUE(p->findStatDescForFilter(weighted, PropertyFilter::null(), grid.get(), 2.0));
    EXPECT_FALSE(weighted.isDiscrete());
    // Each 10 x 10 x 1 cell has volume 100; two cells times the factor 2.0 give 400, and equal
    // weights make the mean (1 + 2) / 2 = 1.5.
    EXPECT_DOUBLE_EQ(weighted.getDefWeight(), 400.0);
    EXPECT_DOUBLE_EQ(weighted.getMean(), 1.5);
    shared::Ptr<DefGrid3> otherMask = DefGrid3::create(Index3(3, 1, 1));
    StatDesc none;
    // A mask of 3 cells does not match the property's 2 cells, so no statistics are made and
    // nothing is offered.
    EXPECT_FALSE(p->findStatDescForFilter(none, PropertyFilter(otherMask.get()), grid.get(), 1.0));
    EXPECT_EQ(none.getOfferedCount(), 0.0);
}

TEST(VirtualProperty, SamplersAnswerUndefinedWithoutAGrid) {
    auto p = makeFunction(Index3(1, 1, 1), [](const Index3&) { return 1.0f; });
    EXPECT_EQ(p->interpolate(Vertex3(0, 0, 0), nullptr, false), double(FLT_MAX));
    EXPECT_EQ(p->interpolateClosest(Vertex3(0, 0, 0), nullptr, true), double(FLT_MAX));
    EXPECT_FALSE(p->calculateTrace(Vertex2(0, 0), DoubleVector(), nullptr, nullptr, false));
    EXPECT_FALSE(p->createSurface(nullptr, nullptr, false));
}

TEST(VirtualProperty, NumberFilters) {
    auto p = makeFunction(Index3(6, 1, 1), [](const Index3& c) {
        const float values[] = {0.0f, 1.0f, 2.0f, UNDEF_FLOAT, -1.0f, 3.0f};
        return values[c.i];
    });
    shared::Ptr<NumberFilterStyle> style = NumberFilterStyle::create();
    style->setActive(true);
    // Neither limit: every defined value stays.
    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(6, 1, 1));
    // Cell 3 holds UNDEF_FLOAT, so 5 of the 6 cells stay defined.
    EXPECT_TRUE(p->filterCellsFloat(mask.get(), style.get()));
    EXPECT_EQ(mask->getNoDefCells(), 5);
    EXPECT_FALSE(mask->isCellDefAt(3));

    // Codes: selection of codes 0..2, code 1 selected.
    style->setNoDiscreteValues(3);
    style->selectCode(1);
    struct Case {
        bool inverted;
        std::vector<bool> kept;
    };
    // Codes 0..2 with code 1 selected: plain keeps cell 1 only, inverted keeps cells 0 and 2; the
    // undefined cell and the values -1 and 3, outside 0..2, are dropped either way.
    const Case cases[] = {{false, {false, true, false, false, false, false}},
                          {true, {true, false, true, false, false, false}}};
    for (const Case& c : cases) {
        style->setInverted(c.inverted);
        shared::Ptr<DefGrid3> codes = DefGrid3::create(Index3(6, 1, 1));
        EXPECT_TRUE(p->filterCellsInt(codes.get(), style.get()));
        for (int n = 0; n < 6; ++n) EXPECT_EQ(codes->isCellDefAt(n), c.kept[size_t(n)]) << c.inverted << n;
    }
    style->setNoDiscreteValues(-1);
    shared::Ptr<DefGrid3> untouched = DefGrid3::create(Index3(6, 1, 1));
    // A negative code count makes the filter fail and leaves all 6 cells of the mask defined.
    EXPECT_FALSE(p->filterCellsInt(untouched.get(), style.get()));
    EXPECT_EQ(untouched->getNoDefCells(), 6);
}

TEST(NormalScore, RanksDefinedValuesAndLeavesUndefinedOnesUndefined) {
    DynamicHugeVector<float> values, scores;
    fill(values, {3.0f, UNDEF_FLOAT, 1.0f, 2.0f});
    ASSERT_TRUE(VirtualProperty::normalScore(values, scores));  // a shorter output is grown
    ASSERT_EQ(scores.size(), 4);
    // The three defined values rank 1, 2, 3 as 0, 1, 2, and each gets invCN((rank + 0.5) / 3): 3.0
    // takes 2.5 / 3, 1.0 takes 0.5 / 3, and 2.0 takes 1.5 / 3 = 0.5, which is 0.
    EXPECT_EQ(scores[0], invCN(2.5 / 3));
    EXPECT_EQ(scores[1], FLT_MAX);
    EXPECT_EQ(scores[2], invCN(0.5 / 3));
    EXPECT_EQ(scores[3], 0.0f);

    fill(values, {42.0f});
    ASSERT_TRUE(VirtualProperty::normalScore(values, scores));
    // One value ranks 0 of 1, and invCN(0.5) = 0.
    EXPECT_EQ(scores[0], 0.0f);
    EXPECT_EQ(scores.size(), 4);  // a longer output keeps its length; entries past the input are undefined
}

TEST(NormalScore, EmptyAndUndefinedInputs) {
    DynamicHugeVector<float> values, scores;
    fill(scores, {7.0f, 8.0f});
    // Empty input fails and leaves the output as it was.
    EXPECT_FALSE(VirtualProperty::normalScore(values, scores));
    EXPECT_EQ(scores[0], 7.0f);
    fill(values, {UNDEF_FLOAT, std::nanf("")});
    fill(scores, {7.0f, 8.0f, 9.0f});
    // Input with no defined value, NaN included, also fails, but sets every output entry, all 3 of
    // them, to FLT_MAX.
    EXPECT_FALSE(VirtualProperty::normalScore(values, scores));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scores[i], FLT_MAX);
}

// Long runs of ties get distinct scores in a shuffled but fixed order, whatever other code draws.
TEST(NormalScore, LongRunsOfTiesAreShuffledTheSameWayEveryTime) {
    DynamicHugeVector<float> values, first, second;
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(values.push_back(5.0f));
    ASSERT_TRUE(VirtualProperty::normalScore(values, first));
    // Reseeding rand and drawing from it and from another generator between the two calls must not
    // change the scores.
    std::srand(12345);
    std::mt19937 other(99);
    (void)std::rand();
    (void)other();
    ASSERT_TRUE(VirtualProperty::normalScore(values, second));
    std::set<float> distinct;
    bool inIndexOrder = true;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(first[i], second[i]);
        distinct.insert(first[i]);
        if (i > 0 && !(first[i] > first[i - 1])) inIndexOrder = false;
    }
    // All 40 equal values get distinct scores, the lowest being invCN(0.5 / 40), and the scores do
    // not rise with the index.
    EXPECT_EQ(distinct.size(), 40u);
    EXPECT_FALSE(inIndexOrder);
    EXPECT_EQ(*distinct.begin(), invCN(0.5 / 40));

    // 29 ties are left as the sort leaves them: still distinct ranks.
    DynamicHugeVector<float> fewer, scores;
    for (int i = 0; i < 29; ++i) ASSERT_TRUE(fewer.push_back(-0.0f));
    ASSERT_TRUE(fewer.push_back(0.0f));  // -0 and +0 are one value
    ASSERT_TRUE(VirtualProperty::normalScore(fewer, scores));
    std::set<float> ranks;
    for (int i = 0; i < 30; ++i) ranks.insert(scores[i]);
    // 30 equal values, mixing -0 and +0, still get 30 distinct scores.
    EXPECT_EQ(ranks.size(), 30u);
}

TEST(CorrCoeff, CorrelatesOverTheListedCells) {
    const Index3 size(5, 1, 1);
    auto a = makeFunction(size, [](const Index3& c) { return float(c.i + 1); });
    // On cells 0..3, b = 2 a - 5, a straight line of a; cell 4 is undefined in b, so the
    // correlation over the defined pairs is 1.
    auto b = makeFunction(size, [](const Index3& c) { return c.i == 4 ? UNDEF_FLOAT : 2.0f * float(c.i) - 3.0f; });
    // 10 - i^2 falls as a rises, a monotone but not linear relation.
    auto down = makeFunction(size, [](const Index3& c) { return float(10 - c.i * c.i); });
    Index3Vector cells;
    for (int i = 0; i < 5; ++i) cells.push_back(Index3(i, 0, 0));
    double r = 0.0;
    ASSERT_TRUE(VirtualProperty::findCorrCoeff(&r, *a, *b, cells, nullptr, 0, false, false, false));
    EXPECT_NEAR(r, 1.0, 1e-12);
    ASSERT_TRUE(VirtualProperty::findCorrCoeff(&r, *a, *down, cells, nullptr, 0, true, true, true));
    EXPECT_NEAR(r, -1.0, 1e-6);  // normal scores of monotone series correlate perfectly
    // A null result pointer still reports success.
    EXPECT_TRUE(VirtualProperty::findCorrCoeff(nullptr, *a, *b, cells, nullptr, 0, false, false, true));

    r = 0.25;
    // No cells, or a single cell, give no correlation, and r keeps 0.25.
    EXPECT_FALSE(VirtualProperty::findCorrCoeff(&r, *a, *b, Index3Vector(), nullptr, 0, true, false, false));
    EXPECT_FALSE(
        VirtualProperty::findCorrCoeff(&r, *a, *a, Index3Vector{Index3(0, 0, 0)}, nullptr, 0, false, false, false));
    EXPECT_EQ(r, 0.25);
}

TEST(CorrCoeff, CodeFilterGoesThroughTheIntegerKind) {
    const Index3 size(4, 1, 1);
    auto a = makeFunction(size, [](const Index3& c) { return float(c.i); });
    // b follows a on cells 0..2 and jumps to -50 on cell 3, so filtering by code 1 gives 1, while
    // no filter gives a negative value.
    auto b = makeFunction(size, [](const Index3& c) { return c.i < 3 ? float(c.i) : -50.0f; });
    Index3Vector cells;
    for (int i = 0; i < 4; ++i) cells.push_back(Index3(i, 0, 0));
    // Codes held by a stand-in object; the registered lookup reads them (code 1 on cells 0..2).
    static int lookups = 0;
    const Property::DiscreteKind saved = Property::getDiscreteKind();
    Property::DiscreteKind kind;
    // The lookup ignores its IntProperty argument and answers from the cell alone: code 1 for
    // cells 0..2, code 2 for cell 3.
    kind.getCodeAt = [](const IntProperty&, const Index3& cell) {
        ++lookups;
        return cell.i < 3 ? 1 : 2;
    };
    const IntProperty* codes = reinterpret_cast<const IntProperty*>(&lookups);

    // With an empty discrete kind registered, the code filter cannot be read and the call fails.
    Property::setDiscreteKind(Property::DiscreteKind{});
    double r = 0.0;
    EXPECT_FALSE(VirtualProperty::findCorrCoeff(&r, *a, *b, cells, codes, 1, false, false, false));
    Property::setDiscreteKind(kind);
    ASSERT_TRUE(VirtualProperty::findCorrCoeff(&r, *a, *b, cells, codes, 1, false, false, false));
    EXPECT_NEAR(r, 1.0, 1e-12);
    // One lookup per listed cell.
    EXPECT_EQ(lookups, 4);
    // Code UNDEF_INT switches the filter off even with codes given.
    ASSERT_TRUE(VirtualProperty::findCorrCoeff(&r, *a, *b, cells, codes, INT_MAX, false, false, false));
    EXPECT_LT(r, 0.0);
    // With the filter off no lookup is made, so the count stays at 4.
    EXPECT_EQ(lookups, 4);
    // Puts back the kind that was registered before this test.
    Property::setDiscreteKind(saved);
}

}  // namespace
