/*
 * Exercises FloatProperty through its public calls: the integer and simulation-grid accessors with
 * their rounding and undefined handling, compressed storage driven by a Grid3IndexMap, the
 * filter-bound value operations (truncation, logarithms, cell filtering), statistics and
 * histograms, the buffer's lifecycle, copies and factories. Properties come from the proptest
 * helpers, and the tests rely on UNDEF_FLOAT reading back as FLT_MAX, so integer, double and float
 * undefined values all meet at that one marker. Progress reports and cancel requests are observed
 * by installing an ms::RecordingSink through ms::ScopedSink for the scope of a test.
 */
#include "celloria/properties/FloatProperty.h"

#include "celloria/properties/PropertyFilter.h"
#include "host/base/NumberFilterStyle.h"
#include "host/math/HistogramDesc.h"
#include "host/math/Round.h"
#include "host/math/StatDesc.h"
#include "host/util/RecordingSink.h"
#include "tests/properties/PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using proptest::makeFloat;
using proptest::makeMap;
using proptest::makeMask;

// Six cells; a linear index runs i fastest, so cell (i, j, 0) is n = i + 3 j, which the Index3 and
// linear overloads below both rely on.
const Index3 k321(3, 2, 1);

// getIntAt rounds half away from zero (2.5 to 3, -2.5 to -3), and maps both undefined and a
// defined value beyond the int range (3e9) to INT_MAX.
TEST(FloatProperty, IntegerAccessorsRoundAndKeepUndefinedUndefined) {
    shared::Ptr<FloatProperty> p = makeFloat(k321);
    p->setFloatAt(0, 2.5f);
    p->setFloatAt(1, -2.5f);
    p->setFloatAt(2, UNDEF_FLOAT);
    p->setFloatAt(3, 3e9f);
    EXPECT_EQ(p->getIntAt(0), math::round(2.5f));
    EXPECT_EQ(p->getIntAt(0), 3);
    EXPECT_EQ(p->getIntAt(1), -3);
    EXPECT_EQ(p->getIntAt(2), INT_MAX);
    EXPECT_EQ(p->getIntAt(3), INT_MAX);
    // Going the other way, INT_MAX is taken as the integer undefined value and stored as FLT_MAX,
    // not as a huge number.
    p->setIntAt(4, INT_MAX);
    EXPECT_EQ(p->getFloatAt(4), FLT_MAX);
    // Cell (2, 1, 0) is linear index 2 + 3 x 1 = 5, so this write is the one getFloatAt(5) reads.
    p->setIntAt(Index3(2, 1, 0), -7);
    EXPECT_EQ(p->getFloatAt(5), -7.0f);
    EXPECT_EQ(p->getVirtualIntAt(5), -7);
}

// The simulation-grid accessors never overflow and never turn undefined into a number.
TEST(FloatProperty, SimulationGridAccessors) {
    // Each row pairs a stored float with what the simulation accessors must report; the integer
    // read truncates toward zero (-2.7 gives -2), unlike getIntAt, which rounds.
    struct Get {
        float stored;
        bool ok;
        double asDouble;
        int asInt;
    };
    // Undefined, NaN and infinity all fail both reads; NaN and infinity are not treated as numbers
    // even though they are not the undefined marker.
    const Get gets[] = {
        {-2.7f, true, double(-2.7f), -2},
        {2.7f, true, double(2.7f), 2},
        {UNDEF_FLOAT, false, 0.0, 0},
        {std::numeric_limits<float>::quiet_NaN(), false, 0.0, 0},
        {std::numeric_limits<float>::infinity(), false, 0.0, 0},
    };
    shared::Ptr<FloatProperty> p = makeFloat(Index3(1, 1, 1));
    for (const Get& g : gets) {
        SCOPED_TRACE(g.stored);
        p->setFloatAt(0, g.stored);
        // Seeded with -1 so that a failing read is seen to overwrite the output with 0 rather than
        // leave it alone.
        double d = -1.0;
        int i = -1;
        EXPECT_EQ(p->simGetFloatPropValue(0, d), g.ok);
        EXPECT_EQ(d, g.asDouble);
        EXPECT_EQ(p->simGetIntPropValue(0, i), g.ok);
        EXPECT_EQ(i, g.asInt);
    }
    // A defined value outside the int range reads as no integer.
    p->setFloatAt(0, 3e9f);
    // 3e9 is above INT_MAX, so the integer read fails and still zeroes its output.
    int i = -1;
    EXPECT_FALSE(p->simGetIntPropValue(0, i));
    EXPECT_EQ(i, 0);
    double d = -1.0;
    // The property has one cell, so index 1 and index -1 are both outside and report false.
    EXPECT_FALSE(p->simGetFloatPropValue(1, d));
    EXPECT_FALSE(p->simGetIntPropValue(-1, i));

    // INT_MAX through the simulation setter also lands as undefined (FLT_MAX).
    p->simSetIntPropValue(0, INT_MAX);
    EXPECT_EQ(p->getFloatAt(0), FLT_MAX);
    p->simSetIntPropValue(0, -12);
    EXPECT_EQ(p->getFloatAt(0), -12.0f);
    // 1e39 does not fit a float and is stored as undefined rather than as infinity; NaN is stored
    // the same way.
    p->simSetFloatPropValue(0, 1e39);
    EXPECT_EQ(p->getFloatAt(0), FLT_MAX);
    p->simSetFloatPropValue(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(p->getFloatAt(0), FLT_MAX);
    p->simSetFloatPropValue(0, 0.25);
    EXPECT_EQ(p->getFloatAt(0), 0.25f);
    // Nothing is checked afterwards; the call must only not write or fail for an index past the
    // six cells.
    p->simSetFloatPropValue(7, 1.0);  // outside: ignored
}

// The map marks cells 0, 2 and 5, so the buffer has three slots in cell order and cell 5 owns slot
// 2.
TEST(FloatProperty, CompressedPropertyHasSlotsOnlyWhereTheMapHasThem) {
    shared::Ptr<Grid3IndexMap> map = makeMap(k321, {0, 2, 5});
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(k321, map.get());
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isCompressed());
    EXPECT_EQ(p->getBufferSize(), 3);
    EXPECT_EQ(p->getMapStamp(), map->getStamp());
    ASSERT_TRUE(p->getCellDefsGrid());
    EXPECT_EQ(p->getCellDefsGrid()->getNoDefCells(), 3);
    int slot = -1;
    EXPECT_TRUE(p->findBufferIndex(5, slot));
    EXPECT_EQ(slot, 2);
    EXPECT_FALSE(p->findBufferIndex(1, slot));

    // The changed flag is cleared first so that the dropped write to cell 1 (no slot) is seen to
    // leave it false and the read to return FLT_MAX.
    p->setChanged(false);
    p->setFloatAt(1, 4.0f);
    EXPECT_EQ(p->getFloatAt(1), FLT_MAX);
    EXPECT_FALSE(p->isDefAt(1));
    EXPECT_FALSE(p->isChanged());
    p->setAtCell(Index3(2, 1, 0), 9.0f);
    EXPECT_TRUE(p->isChanged());
    EXPECT_EQ(p->getFloatAt(5), 9.0f);
    EXPECT_TRUE(p->isCellDefAt(Index3(2, 1, 0)));
    EXPECT_FALSE(p->isDefAt(6));
    EXPECT_FALSE(p->isDefAt(-1));

    // Compressed share is slots x 100 / cells: 3 x 100 / 6 = 50.
    EXPECT_EQ(p->getResolution(), Property::PER_CELL);
    EXPECT_EQ(p->getResolutionText(), CString("Per cell with volume (compressed)"));
    EXPECT_EQ(p->getCompressedPercent(), 50.0f);
    // An uncompressed property has a slot per cell, so its share is 100.
    EXPECT_EQ(makeFloat(k321)->getResolutionText(), CString("Per cell (uncompressed)"));
    EXPECT_EQ(makeFloat(k321)->getCompressedPercent(), 100.0f);
    // Two slots of three cells: the integer division comes first.
    shared::Ptr<Grid3IndexMap> twoOfThree = makeMap(Index3(3, 1, 1), {0, 1});
    // 2 x 100 / 3 is 66 in integer division; the float result is 66.0, not 66.67.
    EXPECT_EQ(FloatProperty::createByCellSize(Index3(3, 1, 1), twoOfThree.get())->getCompressedPercent(), 66.0f);
    // A property with no cells reports 0 rather than dividing by zero.
    EXPECT_EQ(FloatProperty::create()->getCompressedPercent(), 0.0f);
}

// A 2 x 2 x 1 map does not fit the 3 x 2 x 1 lattice; the factory still succeeds, ignores the map
// and allocates a full six-slot buffer whose cells start undefined.
TEST(FloatProperty, MapOfAnotherSizeLeavesThePropertyUncompressed) {
    shared::Ptr<Grid3IndexMap> map = makeMap(Index3(2, 2, 1), {0});
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(k321, map.get());
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->isCompressed());
    EXPECT_EQ(p->getBufferLength(), 6);
    EXPECT_FALSE(p->isDefAt(0));
    // A negative cell count makes the factory return null.
    EXPECT_FALSE(FloatProperty::createByCellSize(Index3(-1, 2, 1)));

    // Regression: a map of the same cell count but another lattice made the factory fail; mended in b476f12.
    shared::Ptr<Grid3IndexMap> reshaped = makeMap(Index3(6, 1, 1), {0});
    // Six cells in a 6 x 1 x 1 lattice match the count but not the shape, and this too gives an
    // uncompressed six-slot property.
    shared::Ptr<FloatProperty> q = FloatProperty::createByCellSize(k321, reshaped.get());
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->isCompressed());
    EXPECT_EQ(q->getBufferLength(), 6);
}

// Regression: the slot share (int32 slot count times 100) overflowed above 21,474,836 slots; mended in 47eaedc.
TEST(FloatProperty, CompressedPercentOfManySlotsDoesNotOverflow) {
    // 21474837 x 100 is 2147483700, just above INT32_MAX, so an expected share of exactly 100
    // shows the product is not taken in int32.
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(Index3(1, 1, 21474837));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getCompressedPercent(), 100.0f);
}

// Values 12 and -100 sit outside [min, max] on either side; undefined must stay untouched.
TEST(FloatProperty, TruncationChangesOnlyValuesBeyondTheLimits) {
    shared::Ptr<FloatProperty> p = makeFloat(Index3(5, 1, 1));
    const float before[] = {5.0f, 12.0f, UNDEF_FLOAT, 10.0f, -100.0f};
    for (int n = 0; n < 5; ++n) p->setFloatAt(n, before[n]);
    p->setChanged(false);
    // Only 12 is above 10 and becomes 10; -100 stays because the lower limit is -FLT_MAX.
    EXPECT_TRUE(p->trancateByLimits(PropertyFilter::null(), -FLT_MAX, 10.0f));
    const float after[] = {5.0f, 10.0f, UNDEF_FLOAT, 10.0f, -100.0f};
    for (int n = 0; n < 5; ++n) EXPECT_EQ(p->getFloatAt(n), after[n]) << n;
    EXPECT_TRUE(p->isChanged());
    // Nothing left to clamp, so the call reports false: the result means "a value changed", not
    // "the call ran".
    EXPECT_FALSE(p->trancateByLimits(PropertyFilter::null(), -FLT_MAX, 10.0f));
    // Raising the lower limit to 0 now moves -100 up to 0.
    EXPECT_TRUE(p->trancateByLimits(PropertyFilter::null(), 0.0f, FLT_MAX));
    EXPECT_EQ(p->getFloatAt(4), 0.0f);
}

// 0 and -3 are first replaced by 0.0001 and then logged; undefined stays FLT_MAX through both
// directions.
TEST(FloatProperty, LogarithmsTakeNonPositiveValuesAsOneTenThousandth) {
    shared::Ptr<FloatProperty> p = makeFloat(Index3(4, 1, 1));
    const float values[] = {0.0f, -3.0f, std::exp(2.0f), UNDEF_FLOAT};
    for (int n = 0; n < 4; ++n) p->setFloatAt(n, values[n]);
    EXPECT_TRUE(p->convertToLogarithm(PropertyFilter::null()));
    EXPECT_EQ(p->getFloatAt(0), std::log(0.0001f));
    EXPECT_EQ(p->getFloatAt(1), std::log(0.0001f));
    EXPECT_NEAR(p->getFloatAt(2), 2.0f, 1e-6f);
    EXPECT_EQ(p->getFloatAt(3), FLT_MAX);
    EXPECT_TRUE(p->convertFromLogarithm(PropertyFilter::null()));
    EXPECT_NEAR(p->getFloatAt(0), 0.0001f, 1e-9f);
    EXPECT_NEAR(p->getFloatAt(1), 0.0001f, 1e-9f);
    EXPECT_EQ(p->getFloatAt(3), FLT_MAX);
}

// Regression: the value operations did not check the filter's size; mended in 47eaedc.
TEST(FloatProperty, ValueOperationsWithAFilterOfAnotherSizeChangeNothing) {
    // A 2 x 2 x 1 mask does not match the six cells, so every operation must refuse; the values
    // c.i - 1 give -1, 0 and 1, which each operation would otherwise alter.
    shared::Ptr<DefGrid3> otherMask = DefGrid3::create(Index3(2, 2, 1));
    const PropertyFilter other(otherMask.get());
    shared::Ptr<FloatProperty> p = makeFloat(k321, nullptr, [](const Index3& c) { return float(c.i) - 1.0f; });
    const std::vector<float> before = proptest::valuesOf(*p);
    EXPECT_FALSE(p->trancateByLimits(other, 0.0f, 0.5f));
    EXPECT_FALSE(p->convertToLogarithm(other));
    EXPECT_FALSE(p->convertFromLogarithm(other));
    EXPECT_EQ(proptest::valuesOf(*p), before);
    EXPECT_FALSE(p->isChanged());
}

// The value operations walk the filter's cell index limits; an explicit cell list does not narrow them.
TEST(FloatProperty, ValueOperationsWalkTheIndexLimitsNotTheCellList) {
    // Two cells per layer, three layers; setInsideZone(1, 2) selects layers 1 and 2, that is cells
    // 2 to 5, while the list naming cell (0, 0, 0) is ignored, so cells 0 and 1 keep 50.
    shared::Ptr<FloatProperty> p = makeFloat(Index3(2, 1, 3), nullptr, [](const Index3&) { return 50.0f; });
    Index3Vector list;
    list.push_back(Index3(0, 0, 0));
    PropertyFilter filter;
    filter.setCells(&list);
    filter.setInsideZone(1, 2);
    EXPECT_TRUE(p->trancateByLimits(filter, 0.0f, 10.0f));
    EXPECT_EQ(proptest::valuesOf(*p), (std::vector<float>{50, 50, 10, 10, 10, 10}));
}

// Values are 0 to 3 with cell 4 undefined; the mask starts with every cell defined.
TEST(FloatProperty, FilterCellsClearsFailingAndUndefinedCells) {
    shared::Ptr<FloatProperty> p = makeFloat(Index3(5, 1, 1), nullptr, [](const Index3& c) { return float(c.i); });
    p->setFloatAt(4, UNDEF_FLOAT);
    shared::Ptr<NumberFilterStyle> style = NumberFilterStyle::create();
    style->setMin(1.0f);
    style->setMax(2.0f);
    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(5, 1, 1));
    // An inactive style filters nothing and returns false.
    EXPECT_FALSE(p->filterCells(mask.get(), style.get()));  // inactive
    style->setActive(true);
    // Inverted, the range [1, 2] keeps the cells outside it: 0 and 3 stay, 1 and 2 are cleared,
    // and undefined cell 4 is cleared as well.
    style->setInverted(true);
    EXPECT_TRUE(p->filterCells(mask.get(), style.get()));
    const bool kept[] = {true, false, false, true, false};
    for (int n = 0; n < 5; ++n) EXPECT_EQ(mask->isCellDefAt(n), kept[n]) << n;
    // A mask of another size is refused and keeps all ten cells defined.
    shared::Ptr<DefGrid3> otherSize = DefGrid3::create(Index3(5, 1, 2));
    EXPECT_FALSE(p->filterCells(otherSize.get(), style.get()));
    EXPECT_EQ(otherSize->getNoDefCells(), 10);
}

TEST(FloatProperty, StatisticsOverAFilterWithVolumeWeights) {
    // Values 1, 2, 3 and undefined; the undefined cell's volume of 5 must not enter any sum.
    shared::Ptr<FloatProperty> p = makeFloat(Index3(4, 1, 1), nullptr, [](const Index3& c) { return float(c.i + 1); });
    p->setFloatAt(3, UNDEF_FLOAT);
    const proptest::VolumeQuery volumes({1.0, 1.0, 2.0, 5.0});
    StatDesc plain(false, true, false);
    ASSERT_TRUE(p->findStatDescForFilter(plain, PropertyFilter::null(), volumes));
    EXPECT_FALSE(plain.isDiscrete());
    EXPECT_EQ(plain.getDefCount(), 3);
    EXPECT_DOUBLE_EQ(plain.getMean(), 2.0);
    // Volume-weighted mean (1 x 1 + 2 x 1 + 3 x 2) / (1 + 1 + 2) = 9 / 4.
    StatDesc weighted(false, false, true);
    ASSERT_TRUE(p->findStatDescForFilter(weighted, PropertyFilter::null(), volumes));
    EXPECT_DOUBLE_EQ(weighted.getMean(), (1.0 + 2.0 + 6.0) / 4.0);

    shared::Ptr<DefGrid3> otherMask = DefGrid3::create(Index3(2, 1, 1));
    StatDesc untouched;
    // A mismatched filter returns false and leaves the StatDesc with nothing offered.
    EXPECT_FALSE(p->findStatDescForFilter(untouched, PropertyFilter(otherMask.get()), volumes));
    EXPECT_EQ(untouched.getOfferedCount(), 0.0);
    StatDesc whole;
    EXPECT_TRUE(p->findStatDesc(whole));
    EXPECT_EQ(whole.getDefCount(), 3);
}

TEST(FloatProperty, HistogramSplitsTheCellsBySecondFilter) {
    // Values 0 to 3 with unit-width bins over [0, 4]; series 0 gets the cells the second mask
    // keeps (0 and 1), series 1 the cells it rejects (2 and 3).
    shared::Ptr<FloatProperty> p = makeFloat(Index3(4, 1, 1), nullptr, [](const Index3& c) { return float(c.i); });
    shared::Ptr<DefGrid3> secondMask = makeMask(Index3(4, 1, 1), {0, 1});
    HistogramDesc h;
    ASSERT_TRUE(h.initContinuous(0.0, 4.0, 4, false, 2));
    ASSERT_TRUE(p->findHistogramForFilter(h, PropertyFilter::null(), PropertyFilter(secondMask.get()),
                                          static_cast<const PillarGrid2*>(nullptr), 1.0));
    EXPECT_EQ(h.getBins(0), (std::vector<double>{1, 1, 0, 0}));
    EXPECT_EQ(h.getBins(1), (std::vector<double>{0, 0, 1, 1}));

    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    // A cancel is requested after the first report, yet the weighted pass below still fills every
    // bin with the volumes 1 to 4 as weights.
    sink.cancelAfter(1);
    HistogramDesc weighted;
    ASSERT_TRUE(weighted.initContinuous(0.0, 4.0, 4, false, 1));
    weighted.setWeighted(true);
    ASSERT_TRUE(p->findHistogramForFilter(weighted, PropertyFilter::null(), PropertyFilter::null(),
                                          proptest::VolumeQuery({1, 2, 3, 4})));
    // A cancel request does not stop the weighted pass.
    EXPECT_EQ(weighted.getBins(0), (std::vector<double>{1, 2, 3, 4}));
    // A second filter of three cells does not match the four cells, so the call returns false.
    shared::Ptr<DefGrid3> otherMask = DefGrid3::create(Index3(3, 1, 1));
    EXPECT_FALSE(p->findHistogramForFilter(h, PropertyFilter::null(), PropertyFilter(otherMask.get()),
                                           static_cast<const PillarGrid2*>(nullptr), 1.0));
}

// A weighted histogram used to call the sink once per cell; it reports once per percent of the grid.
TEST(FloatProperty, WeightedHistogramReportsOncePerPercentNotPerCell) {
    // 1000 cells with values c.i, so each of the ten bins gets 100 cells of weight 1.
    shared::Ptr<FloatProperty> p = makeFloat(Index3(10, 10, 10), nullptr, [](const Index3& c) { return float(c.i); });
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    HistogramDesc weighted;
    ASSERT_TRUE(weighted.initContinuous(0.0, 10.0, 10, false, 1));
    weighted.setWeighted(true);
    ASSERT_TRUE(p->findHistogramForFilter(weighted, PropertyFilter::null(), PropertyFilter::null(),
                                          proptest::VolumeQuery(std::vector<double>(1000, 1.0))));
    EXPECT_EQ(weighted.getBins(0), std::vector<double>(10, 100.0));
    // Reports come every 10 cells as "n/1000", from 0 to 990, which is 100 reports in all.
    const std::vector<std::string> reports = sink.texts("progress");
    ASSERT_EQ(reports.size(), 100u);
    EXPECT_EQ(reports.front(), "0/1000");
    EXPECT_EQ(reports[1], "10/1000");
    EXPECT_EQ(reports.back(), "990/1000");
    EXPECT_TRUE(sink.isBalanced());
}

// clear empties every value and marks the property; deleteBuffer drops the buffer, after which
// reads give FLT_MAX and writes are dropped.
TEST(FloatProperty, BufferOperationsMarkTheProperty) {
    shared::Ptr<FloatProperty> p = makeFloat(k321);
    p->clear();
    EXPECT_TRUE(p->isChanged());
    EXPECT_FALSE(p->isDefAt(0));
    p->setChanged(false);
    p->deleteBuffer();
    EXPECT_TRUE(p->isChanged());
    EXPECT_EQ(p->getBufferLength(), 0);
    EXPECT_EQ(p->getFloatAt(0), FLT_MAX);  // no buffer: reads undefined, writes ignored
    p->setFloatAt(0, 1.0f);
    p->setChanged(false);
    // Reallocation gives six slots again, all undefined, so the write made without a buffer did
    // not survive.
    ASSERT_TRUE(p->allocateBuffer(true));
    EXPECT_TRUE(p->isChanged());
    EXPECT_EQ(p->getBufferLength(), 6);
    EXPECT_FALSE(p->isDefAt(5));
}

TEST(FloatProperty, DuplicatesAreDeepAndShareTheMap) {
    // The map marks cells 1 and 4; the copy shares this map but gets its own cell-definition grid.
    shared::Ptr<Grid3IndexMap> map = makeMap(k321, {1, 4});
    shared::Ptr<FloatProperty> p = makeFloat(k321, map.get());
    shared::Ptr<FloatProperty> copy = FloatProperty::duplicate(p.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getIndexMap(), map.get());
    EXPECT_NE(copy->getCellDefsGrid(), p->getCellDefsGrid());
    // Cell 4 is (1, 1, 0); the copy keeps the original pattern value there, so the value buffer is
    // not shared.
    p->setFloatAt(4, -1.0f);
    EXPECT_EQ(copy->getFloatAt(4), proptest::patternAt(Index3(1, 1, 0)));
    // A non-FloatProperty object (the map) gives null, while the base-class duplicates accept a
    // FloatProperty.
    EXPECT_FALSE(FloatProperty::duplicate(map.get()));
    EXPECT_TRUE(Property::duplicate(p.get()));
    EXPECT_TRUE(CellBasedProperty::duplicate(p.get()));
}

TEST(FloatProperty, CreateByVirtualCopiesEveryCellAndStopsAtACancel) {
    // Source values are i x j over eight cells, so several cells are 0 and the rest distinct.
    shared::Ptr<proptest::FunctionProperty> source =
        proptest::makeFunction(Index3(4, 2, 1), [](const Index3& c) { return float(c.i * c.j); });
    shared::Ptr<FloatProperty> copy = FloatProperty::createByVirtual(source.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getCell3Size(), Index3(4, 2, 1));
    for (int n = 0; n < 8; ++n) EXPECT_EQ(copy->getFloatAt(n), source->getVirtualAt(n));

    // Without a map of its own, a cell-based source lends its map.
    shared::Ptr<Grid3IndexMap> map = makeMap(k321, {0, 3});
    // No map is passed, so the copy of a compressed cell-based source takes the source's map.
    shared::Ptr<FloatProperty> compressed = makeFloat(k321, map.get());
    EXPECT_EQ(FloatProperty::createByVirtual(compressed.get())->getIndexMap(), map.get());
    EXPECT_FALSE(FloatProperty::createByVirtual(nullptr));

    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    // Cancel at the first check: the partial copy is still returned, with cell 0 written and cell
    // 7 left undefined.
    sink.cancelAfter(0);
    shared::Ptr<FloatProperty> partial = FloatProperty::createByVirtual(source.get(), nullptr, true);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->getFloatAt(0), 0.0f);
    EXPECT_FALSE(partial->isDefAt(7));
}

TEST(FloatProperty, IdentityAndFactories) {
    shared::Ptr<FloatProperty> p = makeFloat(k321);
    // isA holds for every class up the chain, including SimProperty, which getBaseClassId does not
    // list in its first four depths.
    EXPECT_TRUE(p->isA(Property::ID));
    EXPECT_TRUE(p->isA(VirtualProperty::ID));
    EXPECT_TRUE(p->isA(SimProperty::ID));
    EXPECT_STREQ(p->getBaseClassId(0), "FloatProperty");
    EXPECT_STREQ(p->getBaseClassId(1), "CellBasedProperty");
    EXPECT_STREQ(p->getBaseClassId(2), "Property");
    EXPECT_STREQ(p->getBaseClassId(3), "VirtualProperty");
    // Both sizes count cells, 3 x 2 x 1 = 6.
    EXPECT_EQ(p->getSize(), 6);
    EXPECT_EQ(p->simGetNumPropValues(), 6);
    EXPECT_FALSE(p->isGridDivided());
    EXPECT_FALSE(p->isDiscrete());
    // createBySameSize takes the source's lattice; a null source gives null.
    EXPECT_EQ(FloatProperty::createBySameSize(p.get())->getCell3Size(), k321);
    EXPECT_FALSE(FloatProperty::createBySameSize(nullptr));
}

}  // namespace
