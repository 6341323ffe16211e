// Reshaping a cell-based property after a grid edit (makeSizeConsistent, duplicateEx, initialize).
#include "celloria/properties/FloatProperty.h"

#include "host/pillargrid/PillarGridChangedDesc.h"
#include "host/util/AllocationGuard.h"
#include "host/util/RecordingSink.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"
#include "tests/properties/PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

namespace {

using proptest::makeFloat;
using proptest::makeMap;
using proptest::patternAt;
using proptest::valuesOf;

const Index3 kCellBased321(3, 2, 1);
const Index3 k421(4, 2, 1);

// An edit that inserts a column at i = 2: old columns 0, 1, 2 go to 0, 1, 3.
PillarGridChangedDesc insertColumn() {
    PillarGridChangedDesc change(kCellBased321, k421);
    EXPECT_TRUE(change.setAxisMap(0, IntVector{0, 1, 3}));
    return change;
}

TEST(CellBasedProperty, SameMapStampLeavesEverythingUntouched) {
    shared::Ptr<Grid3IndexMap> map = makeMap(kCellBased321, {0, 2, 5});
    shared::Ptr<FloatProperty> p = makeFloat(kCellBased321, map.get());
    const std::vector<float> before = valuesOf(*p);
    PillarGridChangedDesc change(kCellBased321, kCellBased321);
    change.setIndexMap(map.get());
    change.setValuesMove(false);
    EXPECT_TRUE(p->makeSizeConsistent(change));
    EXPECT_EQ(valuesOf(*p), before);
    EXPECT_FALSE(p->isChanged());

    // Without a map, an uncompressed property has nothing to do either.
    shared::Ptr<FloatProperty> plain = makeFloat(kCellBased321);
    EXPECT_TRUE(plain->makeSizeConsistent(PillarGridChangedDesc(kCellBased321, kCellBased321)));
    EXPECT_FALSE(plain->isChanged());
}

TEST(CellBasedProperty, SizeChangeWithoutMovingValuesLosesEveryValue) {
    shared::Ptr<FloatProperty> p = makeFloat(kCellBased321);
    PillarGridChangedDesc change = insertColumn();
    change.setValuesMove(false);
    ASSERT_TRUE(p->makeSizeConsistent(change));
    EXPECT_TRUE(p->isChanged());
    EXPECT_EQ(p->getCell3Size(), k421);
    EXPECT_EQ(p->getBufferLength(), 8);
    EXPECT_EQ(valuesOf(*p), std::vector<float>(8, FLT_MAX));
}

TEST(CellBasedProperty, MovingValuesFollowTheirCells) {
    shared::Ptr<FloatProperty> p = makeFloat(kCellBased321);
    ASSERT_TRUE(p->makeSizeConsistent(insertColumn()));
    EXPECT_EQ(p->getCell3Size(), k421);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(p->getAtCell(Index3(0, j, 0)), patternAt(Index3(0, j, 0)));
        EXPECT_EQ(p->getAtCell(Index3(1, j, 0)), patternAt(Index3(1, j, 0)));
        EXPECT_FALSE(p->isCellDefAt(Index3(2, j, 0)));
        EXPECT_EQ(p->getAtCell(Index3(3, j, 0)), patternAt(Index3(2, j, 0)));
    }
}

TEST(CellBasedProperty, MovingValuesBetweenCompressedLayouts) {
    shared::Ptr<Grid3IndexMap> oldMap = makeMap(kCellBased321, {0, 2, 3, 5});
    shared::Ptr<FloatProperty> p = makeFloat(kCellBased321, oldMap.get());
    // New grid: old cells (0,0), (2,0), (2,1) keep slots at their new places, (0,1) loses its slot, and the
    // new column has one.
    shared::Ptr<Grid3IndexMap> newMap = makeMap(k421, {0, 2, 3, 7});
    PillarGridChangedDesc change = insertColumn();
    change.setIndexMap(newMap.get());
    ASSERT_TRUE(p->makeSizeConsistent(change));
    EXPECT_EQ(p->getIndexMap(), newMap.get());
    EXPECT_EQ(p->getBufferLength(), 4);
    EXPECT_EQ(p->getCellDefsGrid()->getNoDefCells(), 4);
    EXPECT_EQ(p->getFloatAt(0), patternAt(Index3(0, 0, 0)));
    EXPECT_FALSE(p->isDefAt(2));  // new column: undefined
    EXPECT_EQ(p->getFloatAt(3), patternAt(Index3(2, 0, 0)));
    EXPECT_EQ(p->getFloatAt(7), patternAt(Index3(2, 1, 0)));
    EXPECT_FALSE(p->isDefAt(4));  // no slot any more

    // Dropping the map uncompresses: values stay at their cells.
    PillarGridChangedDesc uncompress(k421, k421);
    ASSERT_TRUE(p->makeSizeConsistent(uncompress));
    EXPECT_FALSE(p->isCompressed());
    EXPECT_EQ(p->getCellDefsGrid(), nullptr);
    EXPECT_EQ(p->getBufferLength(), 8);
    EXPECT_EQ(p->getFloatAt(7), patternAt(Index3(2, 1, 0)));
    EXPECT_FALSE(p->isDefAt(1));
}

TEST(CellBasedProperty, MovingManyPagesKeepsEveryValue) {
    // Several pages of values, compressed to every other cell, moved into a grid with one more layer on top.
    const Index3 from(512, 512, 2), to(512, 512, 3);
    shared::Ptr<DefGrid3> everyOther = DefGrid3::create(from);
    for (int n = 0; n < everyOther->getNoCells(); n += 2) everyOther->setCellDefAt(n, false);
    shared::Ptr<Grid3IndexMap> map = Grid3IndexMap::create(*everyOther);
    shared::Ptr<FloatProperty> p =
        makeFloat(from, map.get(), [](const Index3& c) { return float(c.i + 1000 * c.j + c.k); });
    PillarGridChangedDesc change(from, to);
    ASSERT_TRUE(change.setAxisMap(2, IntVector{1, 2}));
    ASSERT_TRUE(p->makeSizeConsistent(change));
    EXPECT_EQ(p->getBufferLength(), 512 * 512 * 3);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 512; j += 37)
            for (int i = 0; i < 512; ++i) {
                const float expected = (i % 2) ? float(i + 1000 * j + k) : FLT_MAX;
                ASSERT_EQ(p->getAtCell(Index3(i, j, k + 1)), expected) << i << " " << j << " " << k;
            }
    EXPECT_FALSE(p->isCellDefAt(Index3(1, 0, 0)));
}

TEST(CellBasedProperty, DuplicateExCarriesEveryMappedValue) {
    shared::Ptr<FloatProperty> p = makeFloat(kCellBased321);
    PillarGridChangedDesc change = insertColumn();
    change.setValuesMove(false);
    shared::Ptr<Property> copy = p->duplicateEx(change);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getCell3Size(), k421);
    EXPECT_EQ(copy->getAtCell(Index3(3, 1, 0)), patternAt(Index3(2, 1, 0)));
    EXPECT_EQ(copy->getAtCell(Index3(1, 0, 0)), patternAt(Index3(1, 0, 0)));
    EXPECT_FALSE(copy->isCellDefAt(Index3(2, 0, 0)));
    EXPECT_EQ(p->getCell3Size(), kCellBased321);  // the original keeps its shape
}

TEST(CellBasedProperty, EmptyingEditReleasesEverything) {
    shared::Ptr<Grid3IndexMap> map = makeMap(kCellBased321, {1});
    shared::Ptr<FloatProperty> p = makeFloat(kCellBased321, map.get());
    PillarGridChangedDesc change(kCellBased321, Index3(0, 0, 0));
    EXPECT_FALSE(p->makeSizeConsistent(change));
    EXPECT_EQ(p->getNoCells(), 0);
    EXPECT_FALSE(p->isCompressed());
    EXPECT_EQ(p->getBufferLength(), 0);
    EXPECT_EQ(p->getMapStamp(), INT_MAX);
    EXPECT_TRUE(p->isChanged());
}

TEST(CellBasedProperty, MapOfAnotherLatticeIsRefused) {
    shared::Ptr<FloatProperty> p = makeFloat(kCellBased321);
    shared::Ptr<Grid3IndexMap> wrong = makeMap(Index3(6, 1, 1), {0});
    PillarGridChangedDesc change(kCellBased321, kCellBased321);
    change.setIndexMap(wrong.get());
    EXPECT_FALSE(p->makeSizeConsistent(change));
    EXPECT_EQ(valuesOf(*p), valuesOf(*makeFloat(kCellBased321)));
}

TEST(CellBasedProperty, SwapCellMovesDefinitionFlagsOnlyWithoutAMap) {
    shared::Ptr<Grid3IndexMap> map = makeMap(Index3(2, 1, 1), {0});
    shared::Ptr<FloatProperty> compressed = makeFloat(Index3(2, 1, 1), map.get());
    compressed->swapCell(Index3(0, 0, 0), Index3(1, 0, 0));
    EXPECT_TRUE(compressed->getCellDefsGrid()->isCellDefAt(0));

    // A loaded compressed record has its cell-definition grid but no map yet.
    const Bytes bytes = storeToBytes([&](CArchive& ar) { compressed->Serialize(ar); });
    shared::Ptr<FloatProperty> loaded = FloatProperty::create();
    loadFromBytes(bytes, [&](CArchive& ar) { loaded->Serialize(ar); });
    ASSERT_FALSE(loaded->isCompressed());
    loaded->swapCell(Index3(0, 0, 0), Index3(1, 0, 0));
    EXPECT_FALSE(loaded->getCellDefsGrid()->isCellDefAt(0));
    EXPECT_TRUE(loaded->getCellDefsGrid()->isCellDefAt(1));
}

// A memory failure while values move leaves a property that reads undefined everywhere, never a crash.
TEST(CellBasedProperty, MemoryFailureWhileMovingLeavesAReadableProperty) {
    shared::Ptr<FloatProperty> p = makeFloat(Index3(300, 300, 3));
    PillarGridChangedDesc change(Index3(300, 300, 3), Index3(300, 300, 4));
    ASSERT_TRUE(change.setAxisMap(2, IntVector{0, 1, 3}));
    sys::failNextAllocations(1, 2);
    bool thrown = false;
    try {
        p->makeSizeConsistent(change);
    } catch (CMemoryException* e) {
        e->Delete();
        thrown = true;
    }
    sys::clearAllocationFaults();
    EXPECT_TRUE(thrown);
    EXPECT_FALSE(p->isDefAt(0));
    EXPECT_FALSE(p->isDefAt(p->getSize() - 1));

    // Without moving values, a failure is reported and the call fails.
    shared::Ptr<FloatProperty> q = makeFloat(kCellBased321);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    PillarGridChangedDesc grow = insertColumn();
    grow.setValuesMove(false);
    sys::failNextAllocations(1);
    EXPECT_FALSE(q->makeSizeConsistent(grow));
    sys::clearAllocationFaults();
    EXPECT_EQ(sink.kinds(), (std::vector<std::string>{"outOfMemory"}));
}

}  // namespace
