/*
 * Exercises GridDividedProperty, which stores one double per (segment, zone) pair rather than one
 * per cell: a cell's value is found from its column's tag in a SegmentGrid2 and its layer's zone
 * in the zonation vector, with the table indexed segment + zone x segment count. The "segments
 * equal" and "zones equal" flags given to initialize collapse the table to one entry per zone, per
 * segment or a single value, and decide the resolution. Tests cover undefined reads where a cell
 * has no entry, value conversions, flips along K, logarithms, statistics and histograms over
 * filters, the archive layout and damaged records, resizing through PillarGridChangedDesc, and
 * copies. Archive bytes are built with memcpy in host byte order and parsed back through
 * loadGridDivided.
 */
#include "celloria/properties/GridDividedProperty.h"

#include "celloria/properties/PropertyFilter.h"
#include "host/base/NumberFilterStyle.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGridChangedDesc.h"
#include "host/pillargrid/SegmentGrid2.h"
#include "host/util/AllocationGuard.h"
#include "host/util/NewerVersionException.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// FLT_MAX widened to double; undefined double entries read as this value, so they also read as the
// float undefined value.
constexpr double kUndef = 3.4028234663852886e38;

// Columns i = 0, 1, 2 of a 3 x 2 lattice carry the segment tags 0, 1, 2 (both rows alike).
shared::Ptr<SegmentGrid2> makeSegments(int columnsI = 3, int columnsJ = 2) {
    // The default 3 x 2 lattice matches the columns of kCells; each column's tag is its i.
    shared::Ptr<SegmentGrid2> grid(new SegmentGrid2);
    grid->setSegmentLattice(Index2(columnsI, columnsJ));
    for (int i = 0; i < columnsI; ++i)
        for (int j = 0; j < columnsJ; ++j) grid->setSegmentAt(Index2(i, j), KidTag(i));
    return grid;
}

// Layers 0-1 are zone 0, 2-3 zone 1, layer 4 zone 2: three zones, which with three segments gives
// nine entries.
const IntVector kZonation = {0, 0, 1, 1, 2};
// Six columns of five layers, 30 cells.
const Index3 kCells(3, 2, 5);

// Segments 0..2, zones 0..2; pair (s, z) holds 10 z + s.
shared::Ptr<GridDividedProperty> makeFilled(const SegmentGrid2* segments) {
    // The flag given to create sets the discrete state: the archive test loads back discrete from
    // a property created with true.
    shared::Ptr<GridDividedProperty> p = GridDividedProperty::create(false);
    // False for both "equal" flags asks for one entry per (segment, zone) pair.
    p->initialize(kCells, kZonation, segments, false, false);
    for (int z = 0; z < 3; ++z)
        for (int s = 0; s < 3; ++s) p->setDoubleAt(KidTag(s), z, 10.0 * z + s);
    // Cleared so that tests see only the changes their own calls make.
    p->setChanged(false);
    return p;
}

Bytes dividedInt32Bytes(int32_t v) {
    Bytes out(4);
    std::memcpy(out.data(), &v, 4);
    return out;
}

Bytes doubleBytes(std::initializer_list<double> values) {
    Bytes out;
    for (double v : values) {
        BYTE b[8];
        std::memcpy(b, &v, 8);
        out.insert(out.end(), b, b + 8);
    }
    return out;
}

// The Property record (version 1) of the given cell counts.
Bytes dividedPropertyRecord(const Index3& cells) {
    return concat({dividedInt32Bytes(1), Bytes(8, 0), dividedInt32Bytes(cells.i), dividedInt32Bytes(cells.j),
                   dividedInt32Bytes(cells.k)});
}

// The changed flag is cleared before loading so that tests can see the load itself marks the
// property.
shared::Ptr<GridDividedProperty> loadGridDivided(const Bytes& bytes) {
    shared::Ptr<GridDividedProperty> p = GridDividedProperty::create(false);
    p->setChanged(false);
    loadFromBytes(bytes, [&](CArchive& ar) { p->Serialize(ar); });
    return p;
}

TEST(GridDividedProperty, SegmentsAndZonesGiveTheTableAndResolution) {
    shared::Ptr<SegmentGrid2> segments = makeSegments();
    shared::Ptr<GridDividedProperty> p = makeFilled(segments.get());
    // 3 segments x 3 zones = 9 entries.
    EXPECT_EQ(p->getBufferSize(), 9);
    EXPECT_EQ(p->getResolution(), Property::PER_SEGMENT_AND_ZONE);
    EXPECT_EQ(p->getResolutionText(), CString("Per segment and zone"));
    EXPECT_TRUE(p->isGridDivided());
    // Cell (2, j, 3): segment 2, zone 1, entry 2 + 1 x 3 = 5.
    EXPECT_EQ(p->getDoubleAt(Index3(2, 1, 3)), 12.0);
    EXPECT_EQ(p->getDoubleAt(p->getCellIndex(Index3(2, 1, 3))), 12.0);
    // Cell (0, 0, 4) is segment 0 in zone 2, so it reads 10 x 2 + 0 = 20.
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 4)), 20.0f);
    // 9 entries over 30 cells, 30 per cent.
    EXPECT_FLOAT_EQ(p->getCompressedPercent(), 100.0f * 9 / 30);

    struct Case {
        bool segmentsEqual, zonesEqual;
        int entries;
        Property::Resolution resolution;
        const char* text;
    };
    // Equal segments leave one entry per zone (3), equal zones one per segment (3) and an emptied
    // zonation; both leave a single entry.
    const Case cases[] = {{false, true, 3, Property::PER_SEGMENT, "Per segment"},
                          {true, false, 3, Property::PER_ZONE, "Per zone"},
                          {true, true, 1, Property::ONE_SINGLE_VALUE, "One single value"}};
    for (const Case& c : cases) {
        p->initialize(kCells, kZonation, segments.get(), c.segmentsEqual, c.zonesEqual);
        EXPECT_EQ(p->getBufferSize(), c.entries) << c.text;
        EXPECT_EQ(p->getResolution(), c.resolution) << c.text;
        EXPECT_EQ(p->getResolutionText(), CString(c.text));
        EXPECT_EQ(p->getZonation().empty(), c.zonesEqual) << c.text;
    }
    // After the last case a single entry serves 30 cells: 100 / 30.
    EXPECT_FLOAT_EQ(p->getCompressedPercent(), 100.0f / 30);
    // A property never initialised has no cells and reports 0.
    EXPECT_EQ(GridDividedProperty::create(false)->getCompressedPercent(), 0.0f);
}

TEST(GridDividedProperty, UndefinedLargestTagOrZoneCountsAsOne) {
    // Every column carries the undefined tag, and the zonation's only defined zone is 0 with
    // UNDEF_INT ignored; both counts come out as 1, not 0.
    shared::Ptr<SegmentGrid2> noTags(new SegmentGrid2);
    noTags->setSegmentLattice(Index2(3, 2));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) noTags->setSegmentAt(Index2(i, j), KidTag::undef());
    shared::Ptr<GridDividedProperty> p = GridDividedProperty::create(false);
    p->initialize(kCells, IntVector{0, UNDEF_INT, 0, 0, 0}, noTags.get(), false, false);
    EXPECT_EQ(p->getNoSegments(), 1);
    EXPECT_EQ(p->getNoZones(), 1);
    EXPECT_EQ(p->getBufferSize(), 1);
}

TEST(GridDividedProperty, OneValuePropertyIsSetThroughTheNullTag) {
    shared::Ptr<GridDividedProperty> p = GridDividedProperty::create(false);
    p->initialize(kCells, IntVector(), nullptr, true, true);
    p->setChanged(false);
    // With both flags set, the null tag and zone 0 address the single entry, which every cell then
    // reads.
    p->setDoubleAt(KidTag::null(), 0, 1.0);
    EXPECT_TRUE(p->isChanged());
    for (int n = 0; n < p->getNoCells(); ++n) ASSERT_EQ(p->getVirtualAt(n), 1.0f) << n;
}

TEST(GridDividedProperty, CellsWithoutEntryReadUndefinedAndDropWrites) {
    shared::Ptr<SegmentGrid2> segments = makeSegments();
    shared::Ptr<GridDividedProperty> p = makeFilled(segments.get());
    // Column (1, 0) loses its tag, so its cells have no entry: reads give kUndef and the write is
    // dropped without marking the property.
    segments->setSegmentAt(Index2(1, 0), KidTag::undef());
    EXPECT_EQ(p->getDoubleAt(Index3(1, 0, 0)), kUndef);
    p->setDoubleAt(Index3(1, 0, 0), 5.0);
    EXPECT_FALSE(p->isChanged());
    EXPECT_EQ(p->getDoubleAt(Index3(1, 1, 0)), 1.0);  // the other column of segment 1 is untouched
    p->setDoubleAt(KidTag(1), 0, 7.0);                // the pair itself stays writable
    EXPECT_EQ(p->getDoubleAt(KidTag(1), 0), 7.0);
    EXPECT_EQ(p->getDoubleAt(Index3(1, 1, 0)), 7.0);

    // A tag that appeared after initialize (no makeSizeConsistent) has no entry either.
    segments->setSegmentAt(Index2(2, 0), KidTag(3));
    EXPECT_EQ(p->getDoubleAt(Index3(2, 0, 0)), kUndef);
    EXPECT_EQ(p->getDoubleAt(KidTag(3), 0), kUndef);
    // Zone 3 is past the three zones and zone -1 is negative; both read undefined.
    EXPECT_EQ(p->getDoubleAt(KidTag(0), 3), kUndef);
    EXPECT_EQ(p->getDoubleAt(KidTag(0), -1), kUndef);
    p->setDoubleAt(KidTag(0), 3, 1.0);  // no entry: nothing written past the table
    EXPECT_EQ(p->getBufferSize(), 9);

    // A segment grid smaller than the property's lattice, a layer beyond the zonation, a negative zone.
    shared::Ptr<SegmentGrid2> small = makeSegments(2, 2);
    shared::Ptr<GridDividedProperty> q = GridDividedProperty::create(false);
    // The segment lattice (2 x 2) is narrower than the property's (3 x 2), and the zonation covers
    // five of six layers with a -1 as its last zone.
    q->initialize(Index3(3, 2, 6), IntVector{0, 0, 1, 1, -1}, small.get(), false, false);
    q->setDoubleAt(KidTag(0), 0, 1.0);
    q->setDoubleAt(KidTag(0), 1, 2.0);
    // Layer 2 is zone 1 and column 0 is segment 0, so the entry written as 2.0 is read.
    EXPECT_EQ(q->getDoubleAt(Index3(0, 0, 2)), 2.0);
    EXPECT_EQ(q->getDoubleAt(Index3(2, 0, 0)), kUndef);  // column outside the segment lattice
    EXPECT_EQ(q->getDoubleAt(Index3(0, 0, 4)), kUndef);  // negative zone
    EXPECT_EQ(q->getDoubleAt(Index3(0, 0, 5)), kUndef);  // beyond the zonation
    EXPECT_EQ(q->getDoubleAt(Index3(0, 0, 6)), kUndef);  // outside the lattice

    // A multi-segment property without segment grid, and one never initialised.
    shared::Ptr<GridDividedProperty> r = makeFilled(nullptr);
    EXPECT_EQ(r->getNoSegments(), 1);
    // createByCellSize sets the lattice but no table, so every read is undefined and both kinds of
    // write are dropped.
    shared::Ptr<GridDividedProperty> empty = GridDividedProperty::createByCellSize(kCells, false);
    EXPECT_EQ(empty->getDoubleAt(0), kUndef);
    empty->setDoubleAt(0, 1.0);
    empty->setDoubleAt(KidTag::null(), 0, 1.0);
    EXPECT_EQ(empty->getBufferSize(), 0);
    EXPECT_FALSE(empty->isDefAt(0));
}

TEST(GridDividedProperty, ValueConversions) {
    shared::Ptr<GridDividedProperty> p = GridDividedProperty::create(false);
    // Two cells share the single entry, so writing through cell 1 changes what cell 0 reads.
    p->initialize(Index3(2, 1, 1), IntVector(), nullptr, true, true);
    int i = 0;
    double d = 0.0;

    // The integer undefined value is stored as the undefined double.
    p->setVirtualIntAt(0, UNDEF_INT);
    EXPECT_EQ(p->getDoubleAt(0), kUndef);
    p->setVirtualIntAt(1, 4);
    EXPECT_EQ(p->getDoubleAt(0), 4.0);

    // -2.7 truncates to -2 through the simulation read but rounds to -3 through getIntAt and
    // getVirtualIntAt.
    p->setDoubleAt(0, -2.7);
    EXPECT_TRUE(p->simGetIntPropValue(0, i));
    EXPECT_EQ(i, -2);
    EXPECT_EQ(p->getIntAt(0), -3);
    EXPECT_EQ(p->getVirtualIntAt(0), -3);

    p->setDoubleAt(0, kUndef);
    // Narrowed to float, the undefined double reads as FLT_MAX.
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 0)), 3.4028235e38f);
    EXPECT_FALSE(p->isDefAt(0));
    // Cell (1, 0, 0) reads the same single entry, so it is undefined too.
    EXPECT_FALSE(p->isCellDefAt(Index3(1, 0, 0)));
    EXPECT_FALSE(p->simGetFloatPropValue(0, d));
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(p->getIntAt(0), UNDEF_INT);

    // The integer undefined value stores the undefined entry through the simulation grid too.
    p->simSetIntPropValue(0, UNDEF_INT);
    EXPECT_EQ(p->getDoubleAt(0), kUndef);
    // A defined entry beyond the int range: undefined as an integer.
    p->simSetFloatPropValue(0, 3.0e9);
    EXPECT_TRUE(p->simGetFloatPropValue(0, d));
    EXPECT_EQ(d, 3.0e9);
    i = 5;
    EXPECT_FALSE(p->simGetIntPropValue(0, i));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(p->getIntAt(0), UNDEF_INT);
    // Beyond the float range: undefined as a float, defined as a double.
    p->setDoubleAt(0, 1.0e300);
    EXPECT_EQ(p->getVirtualAt(0), 3.4028235e38f);
}

TEST(GridDividedProperty, FlipSwapsZonesAndMarksTheChange) {
    shared::Ptr<SegmentGrid2> segments = makeSegments();
    // Four and five zones cover an even count and an odd one, where the middle zone stays in
    // place.
    for (int zones : {4, 5}) {
        IntVector zonation;
        for (int z = 0; z < zones; ++z) zonation.push_back(z);
        shared::Ptr<GridDividedProperty> p = GridDividedProperty::create(false);
        p->initialize(Index3(3, 2, zones), zonation, segments.get(), false, false);
        for (int z = 0; z < zones; ++z)
            for (int s = 0; s < 3; ++s) p->setDoubleAt(KidTag(s), z, 10.0 * z + s);
        p->setChanged(false);
        EXPECT_FALSE(p->flip(TinyIndices<3>::I));
        EXPECT_FALSE(p->flip(TinyIndices<3>::J));
        EXPECT_FALSE(p->isChanged());
        ASSERT_TRUE(p->flip(TinyIndices<3>::K));
        EXPECT_TRUE(p->isChanged());
        // After the flip, zone z holds what zone zones - 1 - z held.
        for (int z = 0; z < zones; ++z)
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(p->getDoubleAt(KidTag(s), z), 10.0 * (zones - 1 - z) + s) << zones << " " << z << " " << s;
    }
    shared::Ptr<GridDividedProperty> one = makeFilled(segments.get());
    // With zones equal there is one zone, so there is nothing to flip along K.
    one->initialize(kCells, kZonation, segments.get(), false, true);
    EXPECT_FALSE(one->flip(TinyIndices<3>::K));
}

TEST(GridDividedProperty, ForceUndefForClearsMatchingEntries) {
    shared::Ptr<SegmentGrid2> segments = makeSegments();
    shared::Ptr<GridDividedProperty> p = makeFilled(segments.get());
    // No entry is 99: the call still returns true but does not mark the property.
    EXPECT_TRUE(p->forceUndefFor(99.0f));
    EXPECT_FALSE(p->isChanged());
    // Only segment 1 in zone 1 holds 11, so that entry alone becomes undefined.
    EXPECT_TRUE(p->forceUndefFor(11.0f));
    EXPECT_TRUE(p->isChanged());
    EXPECT_EQ(p->getDoubleAt(KidTag(1), 1), kUndef);
    EXPECT_EQ(p->getDoubleAt(KidTag(2), 1), 12.0);
}

TEST(GridDividedProperty, LogarithmsConvertTheZonesTheFilterAccepts) {
    shared::Ptr<SegmentGrid2> segments = makeSegments();
    shared::Ptr<GridDividedProperty> p = makeFilled(segments.get());
    // Zone 1 now holds 0, undefined and e^2, covering a non-positive, an undefined and an ordinary
    // value.
    p->setDoubleAt(KidTag(0), 1, 0.0);
    p->setDoubleAt(KidTag(1), 1, kUndef);
    p->setDoubleAt(KidTag(2), 1, std::exp(2.0));
    p->setChanged(false);
    PropertyFilter layers;
    // Layers 2 and 3 make up zone 1, so zones 0 and 2 must stay untouched.
    layers.setInsideZone(2, 3);  // the layers of zone 1
    ASSERT_TRUE(p->convertToLogarithm(layers));
    EXPECT_TRUE(p->isChanged());
    // 0 is taken as 0.0001 before the logarithm; undefined stays undefined.
    EXPECT_DOUBLE_EQ(p->getDoubleAt(KidTag(0), 1), std::log(0.0001));
    EXPECT_EQ(p->getDoubleAt(KidTag(1), 1), kUndef);
    EXPECT_DOUBLE_EQ(p->getDoubleAt(KidTag(2), 1), 2.0);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(p->getDoubleAt(KidTag(s), 0), double(s));
        EXPECT_EQ(p->getDoubleAt(KidTag(s), 2), 20.0 + s);
    }
    ASSERT_TRUE(p->convertFromLogarithm(layers));
    EXPECT_DOUBLE_EQ(p->getDoubleAt(KidTag(2), 1), std::exp(2.0));
    // The inverse gives 0.0001 where 0 was, not 0 again.
    EXPECT_NEAR(p->getDoubleAt(KidTag(0), 1), 0.0001, 1e-15);

    // A one-cell filter does not match the 30 cells: refused, nothing marked, the zone-0 entry
    // still 0.
    shared::Ptr<DefGrid3> otherSize = DefGrid3::create(Index3(1, 1, 1));
    p->setChanged(false);
    EXPECT_FALSE(p->convertToLogarithm(PropertyFilter(otherSize.get())));
    EXPECT_FALSE(p->isChanged());
    EXPECT_EQ(p->getDoubleAt(KidTag(0), 0), 0.0);
}

TEST(GridDividedProperty, StatisticsAreUnweightedAndContinuous) {
    shared::Ptr<SegmentGrid2> segments = makeSegments();
    shared::Ptr<GridDividedProperty> p = makeFilled(segments.get());
    // Marked discrete, yet the statistics below come out continuous.
    p->setDiscrete(true);
    PropertyFilter layer4;
    layer4.setInsideZone(4, 4);  // zone 2: values 20, 21, 22, two cells each
    StatDesc stats(false, true, true);
    // Layer 4 holds six cells with values 20, 21 and 22, two cells each: mean 21, sum 126.
    ASSERT_TRUE(p->findStatDescForFilter(stats, layer4, static_cast<const PillarGrid2*>(nullptr), 1.0));
    EXPECT_FALSE(stats.isDiscrete());
    EXPECT_EQ(stats.getDefCount(), 6);
    EXPECT_DOUBLE_EQ(stats.getMean(), 21.0);
    EXPECT_DOUBLE_EQ(stats.getSum(), 126.0);

    shared::Ptr<DefGrid3> otherSize = DefGrid3::create(Index3(1, 1, 1));
    StatDesc untouched(false, true, false);
    // The mismatched filter is refused and the StatDesc keeps its starting state: still discrete,
    // nothing offered.
    EXPECT_FALSE(p->findStatDescForFilter(untouched, PropertyFilter(otherSize.get()),
                                          static_cast<const PillarGrid2*>(nullptr), 1.0));
    EXPECT_TRUE(untouched.isDiscrete());
    EXPECT_EQ(untouched.getOfferedCount(), 0.0);

    // Series 1 holds the cells the second filter rejects: here every cell of column i = 0.
    shared::Ptr<DefGrid3> second = DefGrid3::create(kCells);
    // The second mask rejects every cell of column i = 0 and keeps all others.
    for (int n = 0; n < p->getNoCells(); ++n) second->setCellDefAt(n, p->getCellFromCellIndex(n).i != 0);
    HistogramDesc h;
    // Three bins of width 10 over [0, 30]; every value of layer 4 falls in bin 2, which counts 4
    // kept cells in series 0 and 2 rejected ones in series 1, so each cell weighs 1 here.
    ASSERT_TRUE(h.initContinuous(0.0, 30.0, 3, false, 2));
    h.setWeighted(true);
    ASSERT_TRUE(p->findHistogramForFilter(h, layer4, PropertyFilter(second.get()),
                                          static_cast<const PillarGrid2*>(nullptr), 1.0));
    EXPECT_EQ(h.getBins(0), (std::vector<double>{0, 0, 4}));
    EXPECT_EQ(h.getBins(1), (std::vector<double>{0, 0, 2}));
    HistogramDesc other;
    ASSERT_TRUE(other.initContinuous(0.0, 30.0, 3, false, 2));
    // A mismatched second filter is refused and leaves the bins empty.
    EXPECT_FALSE(p->findHistogramForFilter(other, layer4, PropertyFilter(otherSize.get()),
                                           static_cast<const PillarGrid2*>(nullptr), 1.0));
    EXPECT_EQ(other.getBins(0), (std::vector<double>{0, 0, 0}));
}

TEST(GridDividedProperty, FilterCellsOfContinuousValuesUsesTheFloatRange) {
    shared::Ptr<GridDividedProperty> p = GridDividedProperty::create(true);
    // One value per zone: zone 0 holds 1.0 and zone 1 holds 1.4, each over two cells.
    p->initialize(Index3(2, 1, 2), IntVector{0, 1}, nullptr, true, false);
    p->setDoubleAt(KidTag::null(), 0, 1.0);
    p->setDoubleAt(KidTag::null(), 1, 1.4);
    shared::Ptr<NumberFilterStyle> style = NumberFilterStyle::create();
    style->setActive(true);
    style->setMin(1.2f);
    style->setMax(2.0f);
    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(2, 1, 2));
    p->setDiscrete(false);
    // Compared as floats, only 1.4 lies in [1.2, 2.0], so the two zone-1 cells stay defined and
    // the two zone-0 cells are cleared.
    EXPECT_TRUE(p->filterCells(mask.get(), style.get()));
    EXPECT_EQ(mask->getNoDefCells(), 2);
}

TEST(GridDividedProperty, ArchiveVersionOneLayoutAndRoundTrip) {
    shared::Ptr<SegmentGrid2> segments = makeSegments();
    shared::Ptr<GridDividedProperty> p = GridDividedProperty::create(true);
    p->initialize(Index3(3, 2, 2), IntVector{0, 1}, segments.get(), false, false);
    for (int z = 0; z < 2; ++z)
        for (int s = 0; s < 3; ++s) p->setDoubleAt(KidTag(s), z, 10.0 * z + s);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { p->Serialize(ar); });
    // Version 1, the Property record, a count of 6, the six doubles in table order (segment
    // fastest within a zone), then the zonation, the counts and one flag byte.
    const Bytes expected = concat({dividedInt32Bytes(1), dividedPropertyRecord(Index3(3, 2, 2)), dividedInt32Bytes(6),
                                   doubleBytes({0, 1, 2, 10, 11, 12}), dividedInt32Bytes(2), dividedInt32Bytes(0),
                                   dividedInt32Bytes(1), dividedInt32Bytes(3), dividedInt32Bytes(2), Bytes{1}});
    EXPECT_EQ(bytes, expected);

    shared::Ptr<GridDividedProperty> back = loadGridDivided(bytes);
    // A load marks the property changed and restores the discrete flag from the record.
    EXPECT_TRUE(back->isChanged());
    EXPECT_TRUE(back->isDiscrete());
    EXPECT_EQ(back->getNoSegments(), 3);
    EXPECT_EQ(back->getNoZones(), 2);
    EXPECT_EQ(back->getDoubleAt(KidTag(2), 1), 12.0);
    // Without its segment grid the loaded property reads undefined, until a description without layout
    // change hands the grid over; the table is untouched.
    EXPECT_EQ(back->getDoubleAt(Index3(2, 0, 1)), kUndef);
    // The box grid gets the same column tags as makeSegments, so the same pairs are found again.
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(3, 2, 2), Vertex3(100, 100, 10));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) grid->setSegmentAt(Index2(i, j), KidTag(i));
    // Same size before and after: no layout change, only the segment grid is handed over, and the
    // six-entry table is kept.
    ASSERT_TRUE(back->makeSizeConsistent(PillarGridChangedDesc(Index3(3, 2, 2), Index3(3, 2, 2), grid.get())));
    EXPECT_EQ(back->getBufferSize(), 6);
    EXPECT_EQ(back->getDoubleAt(Index3(2, 0, 1)), 12.0);
}

TEST(GridDividedProperty, ArchiveVersionZeroAndBadRecords) {
    // Version 0 followed by a Property record of 1 x 1 x 3 cells; the fields after it differ from
    // version 1.
    const Bytes head = concat({dividedInt32Bytes(0), dividedPropertyRecord(Index3(1, 1, 3))});
    // Table of 4 (MFC count 4), zonation [0, 1, 1], 2 segments, discrete, segments equal, zones not equal.
    const Bytes v0 = concat({head, Bytes{4, 0}, doubleBytes({1, 2, 3, 4}), Bytes{3, 0}, dividedInt32Bytes(0),
                             dividedInt32Bytes(1), dividedInt32Bytes(1), dividedInt32Bytes(2), Bytes{1, 1, 0}});
    // With segments equal the stored segment count of 2 collapses to 1, leaving 1 x 2 entries, so
    // the table is cut to 1 and 2; layer 2 is zone 1 and reads 2.0.
    shared::Ptr<GridDividedProperty> p = loadGridDivided(v0);
    EXPECT_TRUE(p->isChanged());
    EXPECT_EQ(p->getNoSegments(), 1);
    EXPECT_EQ(p->getNoZones(), 2);
    EXPECT_EQ(p->getBufferSize(), 2);
    EXPECT_EQ(p->getDoubleAt(Index3(0, 0, 2)), 2.0);

    // Zones equal: one zone, the zonation emptied, the table resized with undefined entries.
    const Bytes grow = concat({head, Bytes{1, 0}, doubleBytes({5}), Bytes{3, 0}, dividedInt32Bytes(0),
                               dividedInt32Bytes(1), dividedInt32Bytes(1), dividedInt32Bytes(3), Bytes{0, 0, 1}});
    p = loadGridDivided(grow);
    EXPECT_EQ(p->getNoSegments(), 3);
    EXPECT_EQ(p->getNoZones(), 1);
    EXPECT_TRUE(p->getZonation().empty());
    EXPECT_EQ(p->getBufferSize(), 3);
    EXPECT_EQ(p->getDoubleAt(KidTag(0), 0), 5.0);
    EXPECT_EQ(p->getDoubleAt(KidTag(1), 0), kUndef);

    // A damaged segment count: below 1, or a table far beyond the cells.
    const Bytes zero = concat({head, Bytes{0, 0}, Bytes{0, 0}, dividedInt32Bytes(0), Bytes{0, 0, 1}});
    EXPECT_EQ(archiveCause([&] { loadGridDivided(zero); }), CArchiveException::badIndex);
    const Bytes huge = concat({head, Bytes{0, 0}, Bytes{0, 0}, dividedInt32Bytes(INT32_MAX), Bytes{0, 0, 1}});
    EXPECT_EQ(archiveCause([&] { loadGridDivided(huge); }), CArchiveException::badIndex);
    const Bytes v1zones = concat({dividedInt32Bytes(1), dividedPropertyRecord(Index3(1, 1, 1)), dividedInt32Bytes(0),
                                  dividedInt32Bytes(0), dividedInt32Bytes(1), dividedInt32Bytes(0), Bytes{0}});
    EXPECT_EQ(archiveCause([&] { loadGridDivided(v1zones); }), CArchiveException::badIndex);
    // Dropping the last two bytes cuts into the trailing flag bytes, so the load ends with
    // endOfFile.
    const Bytes truncated(v0.begin(), v0.end() - 2);
    EXPECT_EQ(archiveCause([&] { loadGridDivided(truncated); }), CArchiveException::endOfFile);

    bool thrown = false;
    try {
        // Version 2 is newer than the reader knows; the exception is thrown by pointer and freed
        // with Delete.
        loadGridDivided(dividedInt32Bytes(2));
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

TEST(GridDividedProperty, MakeSizeConsistentKeepsThePairsOldCellsReach) {
    // Two columns (segments 0 and 1 across the fault), two layers in zones 0 and 1.
    shared::Ptr<PillarGrid2> before = fixtures::makeZonedGrid(Index3(2, 1, 2), Vertex3(100, 100, 10), {1, 1}, 1, 5.0);
    shared::Ptr<GridDividedProperty> p = GridDividedProperty::create(false);
    p->initialize(Index3(2, 1, 2), before->findZonation(), before.get(), false, false);
    ASSERT_EQ(p->getBufferSize(), 4);
    for (int z = 0; z < 2; ++z)
        for (int s = 0; s < 2; ++s) p->setDoubleAt(KidTag(s), z, 10.0 * z + s);

    // A layer added at the base as a third zone: the old pairs keep their values, zone 2 is new.
    shared::Ptr<PillarGrid2> after = fixtures::makeZonedGrid(Index3(2, 1, 3), Vertex3(100, 100, 10), {1, 1, 1}, 1, 5.0);
    // From two layers to three: the pairs the old cells reach keep their values, and the new zone
    // 2 starts undefined.
    PillarGridChangedDesc addLayer(Index3(2, 1, 2), Index3(2, 1, 3), after.get());
    p->setChanged(false);
    ASSERT_TRUE(p->makeSizeConsistent(addLayer));
    EXPECT_TRUE(p->isChanged());
    EXPECT_EQ(p->getCell3Size(), Index3(2, 1, 3));
    EXPECT_EQ(p->getNoZones(), 3);
    for (int z = 0; z < 2; ++z)
        for (int s = 0; s < 2; ++s) EXPECT_EQ(p->getDoubleAt(KidTag(s), z), 10.0 * z + s);
    EXPECT_EQ(p->getDoubleAt(KidTag(0), 2), kUndef);
    // Cell (1, 0, 2) lies in the new zone, so it reads undefined.
    EXPECT_EQ(p->getDoubleAt(Index3(1, 0, 2)), kUndef);

    // A property with one value stays one value.
    shared::Ptr<GridDividedProperty> single = GridDividedProperty::create(false);
    single->initialize(Index3(2, 1, 2), before->findZonation(), before.get(), true, true);
    single->setDoubleAt(KidTag::null(), 0, 1.0);
    // A single-value property keeps its one entry across the resize, so the new layer reads it
    // too.
    ASSERT_TRUE(single->makeSizeConsistent(addLayer));
    EXPECT_EQ(single->getBufferSize(), 1);
    EXPECT_EQ(single->getDoubleAt(Index3(1, 0, 2)), 1.0);

    // A failed copy: reported, property unchanged.
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    PillarGridChangedDesc addAnother(Index3(2, 1, 3), Index3(2, 1, 4), after.get());
    {
        // While the injector is in scope, an allocation fails: the resize returns false, the sink
        // gets one outOfMemory report, and the property keeps its three layers and its values.
        const sys::AllocationFaultInjector failing(1);
        EXPECT_FALSE(p->makeSizeConsistent(addAnother));
    }
    EXPECT_EQ(sink.kinds(), std::vector<std::string>{"outOfMemory"});
    EXPECT_EQ(p->getCell3Size(), Index3(2, 1, 3));
    EXPECT_EQ(p->getDoubleAt(KidTag(1), 1), 11.0);
}

TEST(GridDividedProperty, CopiesAndIdentity) {
    shared::Ptr<SegmentGrid2> segments = makeSegments();
    shared::Ptr<GridDividedProperty> p = makeFilled(segments.get());
    // The table is copied, so a write to the copy leaves the original's 12 in place.
    shared::Ptr<GridDividedProperty> copy = GridDividedProperty::duplicate(p.get());
    ASSERT_TRUE(copy);
    copy->setDoubleAt(KidTag(2), 1, -1.0);
    EXPECT_EQ(p->getDoubleAt(KidTag(2), 1), 12.0);
    EXPECT_EQ(copy->getDoubleAt(Index3(2, 0, 3)), -1.0);  // the segment grid is shared
    // An object of another class (the segment grid) gives null.
    EXPECT_FALSE(GridDividedProperty::duplicate(segments.get()));
    EXPECT_TRUE(p->isA(Property::ID));
    EXPECT_TRUE(GridDividedProperty::isBaseClass(Property::ID));
    EXPECT_STREQ(p->getClassId(), "GridDividedProperty");
    EXPECT_EQ(GridDividedProperty::narrow(static_cast<Shared*>(p.get())), p.get());
    // MFC dynamic creation yields a default, non-discrete instance, which is then handed to a
    // shared::Ptr.
    CObject* created = GridDividedProperty::GetThisClass()->CreateObject();
    EXPECT_FALSE(dynamic_cast<GridDividedProperty*>(created)->isDiscrete());
    shared::Ptr<GridDividedProperty> hold(dynamic_cast<GridDividedProperty*>(created));
}

}  // namespace
