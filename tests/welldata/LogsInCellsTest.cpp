// LogInCells and LogsInCells: the upscaled well data, their queries, their making from wells cut into
// cells, the regeneration of old data and their archive records.
#include "celloria/welldata/LogsInCells.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <stdexcept>
#include <string>
#include <vector>

#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/welldata/WellInCells.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/pillargrid/PillarGridChangedDesc.h"
#include "host/simgrid/ISimDomain.h"
#include "host/util/NewerVersionException.h"
#include "host/util/RecordingSink.h"
#include "host/util/UniqueTagMap.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WellFixtures.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

namespace {

// The 6 x 5 x 4 cell counts shared by the mask, the properties, the box grid and the grid change
// below. A cell with k of 4 or more, such as (2, 2, 9), lies outside this lattice.
const Index3 kLogsCells(6, 5, 4);

// The values go in through setLogValuesOld together with an origin, so every record built here
// counts as having a position. needsRemake tells such records apart from bare ones that have only
// a cell. The property value defaults to 1 unless the caller passes one.
LogInCell logsRecord(const Index3& cell, std::vector<float> values, float prop = 1.0f) {
    LogInCell r;
    r.setCell(cell);
    r.setLogValuesOld(Vertex3(1e6, 1e6, -1000.0), FloatVector(values.begin(), values.end()));
    r.setPropValue(prop);
    return r;
}

// The log tag is always (9, 9) and the well tag defaults to (1, 1), so several wells can share a
// tag unless the caller passes one. Records are appended in the order given.
shared::Ptr<LogInCells> well(std::initializer_list<LogInCell> records, UniqueTag tag = UniqueTag(1, 1)) {
    shared::Ptr<LogInCells> w = LogInCells::create(tag, UniqueTag(9, 9));
    for (const LogInCell& r : records) w->push_back(r);
    return w;
}

// A LogsInCells made initialized from its first well, with the others appended.
shared::Ptr<LogsInCells> logs(std::initializer_list<shared::Ptr<LogInCells>> wells) {
    // Only the first well goes through initializeFromCells, which is what makes isInitialized
    // true. A LogsInCells filled only through push_back, as some tests do, is checked without
    // relying on that flag.
    shared::Ptr<LogsInCells> l = LogsInCells::create();
    bool first = true;
    for (const auto& w : wells) {
        // initializeFromCells runs before any push_back, so the first well always ends up at
        // position 0.
        if (first)
            l->initializeFromCells(*w);
        else
            l->push_back(w.get());
        first = false;
    }
    return l;
}

// ---- cells with data ----

// Regression, mended in d445480: findAllCells emptied the cells but not the well indices, so the unique
// cells and their well indices fell out of step.
TEST(LogsInCells, UniqueCellsKeepOneWellIndexEach) {
    // Two wells share the cell (3, 4, 5), so it appears once in each well, and the unique cells
    // must fold those two records into one.
    auto data = logs({well({logsRecord({3, 4, 5}, {1.0f}), logsRecord({1, 0, 0}, {2.0f})}),
                      well({logsRecord({0, 0, 1}, {1.0f}), logsRecord({3, 4, 5}, {3.0f})}, UniqueTag(2, 2))});
    const PropertyFilter all;
    Index3Vector cells;
    // The stale contents must disappear; findAllCells replaces the output vectors rather than
    // appending to them.
    IntVector wells{7, 7, 7};  // left over from an earlier call
    ASSERT_TRUE(data->findAllCells(cells, all, nullptr, &wells));
    // All cells come out in well order and then in record order, with duplicates kept.
    EXPECT_EQ(cells, (Index3Vector{{3, 4, 5}, {1, 0, 0}, {0, 0, 1}, {3, 4, 5}}));
    EXPECT_EQ(wells, (IntVector{0, 0, 1, 1}));

    wells = IntVector{7};
    // The unique cells come out ordered by k, then j, then i: (1, 0, 0) with k 0, then (0, 0, 1),
    // then (3, 4, 5). The well index of each comes from one of the records that hold that cell.
    ASSERT_TRUE(data->findUniqueCells(cells, all, nullptr, &wells));
    EXPECT_EQ(cells, (Index3Vector{{1, 0, 0}, {0, 0, 1}, {3, 4, 5}}));
    ASSERT_EQ(wells.size(), 3u);
    EXPECT_EQ(wells[0], 0);
    EXPECT_EQ(wells[1], 1);
    // (3, 4, 5) is held by both wells, so either index is accepted.
    EXPECT_TRUE(wells[2] == 0 || wells[2] == 1);
    // A null well-index pointer is allowed when only the cells are wanted.
    ASSERT_TRUE(data->findUniqueCells(cells, all, nullptr, nullptr));
    EXPECT_EQ(cells.size(), 3u);

    // The filter's zone range and mask, and the property's defined cells, choose the cells.
    PropertyFilter zone;
    // With the zone range 5 to 5, only the two (3, 4, 5) records pass the filter.
    zone.setInsideZone(5, 5);
    ASSERT_TRUE(data->findAllCells(cells, zone, nullptr, &wells));
    EXPECT_EQ(cells, (Index3Vector{{3, 4, 5}, {3, 4, 5}}));
    zone.setInsideZone(2, 3);
    // When no cell passes, the call returns false and still clears both output vectors.
    EXPECT_FALSE(data->findUniqueCells(cells, zone, nullptr, &wells));
    EXPECT_TRUE(cells.empty());
    EXPECT_TRUE(wells.empty());
    // Only (0, 0, 1) is set in the property, so only the well-1 record in that cell survives. The
    // other cells are left out because the property holds no value there.
    auto property = FloatProperty::createByCellSize(Index3(6, 6, 6));
    property->setAtCell(Index3(0, 0, 1), 4.0f);
    ASSERT_TRUE(data->findAllCells(cells, all, property.get(), &wells));
    EXPECT_EQ(cells, (Index3Vector{{0, 0, 1}}));
    EXPECT_EQ(wells, (IntVector{1}));
}

// The well index of a cell is the well's position in the list, also after a null entry; the filter's mask
// keeps out cells it does not define and cells outside its lattice (a well cell below the grid).
TEST(LogsInCells, CellsCarryTheWellsPositionAndPassTheMask) {
    shared::Ptr<LogsInCells> data = LogsInCells::create();
    // The null entry at position 1 is kept, so the third well reports index 2, not 1.
    data->push_back(well({logsRecord({1, 1, 1}, {1.0f})}).get());
    data->push_back(nullptr);
    // (2, 2, 9) lies below the mask's four layers, so it is left out even though a mask cell is
    // never switched off for it.
    data->push_back(well({logsRecord({2, 2, 2}, {1.0f}), logsRecord({2, 2, 9}, {1.0f}), logsRecord({1, 1, 1}, {1.0f})},
                         UniqueTag(2, 2))
                        .get());
    // A freshly created mask defines every cell, so at first only the out-of-lattice record is
    // excluded.
    shared::Ptr<DefGrid3> mask = DefGrid3::create(kLogsCells);
    PropertyFilter filter;
    filter.setFilterGrid(mask.get());
    Index3Vector cells;
    IntVector wells;
    ASSERT_TRUE(data->findAllCells(cells, filter, nullptr, &wells));
    EXPECT_EQ(cells, (Index3Vector{{1, 1, 1}, {2, 2, 2}, {1, 1, 1}}));
    EXPECT_EQ(wells, (IntVector{0, 2, 2}));
    ASSERT_TRUE(data->findUniqueCells(cells, filter, nullptr, &wells));
    EXPECT_EQ(cells, (Index3Vector{{1, 1, 1}, {2, 2, 2}}));
    EXPECT_EQ(wells, (IntVector{0, 2}));

    // Switching off a single mask cell removes it from every well: (1, 1, 1) vanishes from both
    // well 0 and well 2.
    mask->setCellDefAt(Index3(1, 1, 1), false);
    ASSERT_TRUE(data->findUniqueCells(cells, filter, nullptr, &wells));
    EXPECT_EQ(cells, (Index3Vector{{2, 2, 2}}));
    EXPECT_EQ(wells, (IntVector{2}));
}

TEST(LogsInCells, CodeCountsLimitsStatisticsAndHistogram) {
    // With codes taken as the nearest integer, 2.4 counts as code 2 and 2.6 as code 3. The samples
    // -1 and 300 add no count. The vector is rebuilt to end at the highest code counted, replacing
    // the old {5}.
    auto data = logs({well({logsRecord({0, 0, 0}, {2.4f, 2.6f}), logsRecord({1, 0, 0}, {-1.0f, 300.0f})})});
    const PropertyFilter all;
    IntVector counts{5};
    ASSERT_TRUE(data->findCodeNumbers(counts, all));
    EXPECT_EQ(counts, (IntVector{0, 0, 1, 1}));

    // The empty third record contributes nothing, so the limits come only from 5, 9 and 2, giving
    // lo 2 and hi 9.
    auto limits =
        logs({well({logsRecord({0, 0, 0}, {5.0f, 9.0f}), logsRecord({1, 0, 0}, {2.0f}), logsRecord({2, 0, 0}, {})})});
    Window1 window;
    EXPECT_TRUE(limits->findLimit(window, all));
    EXPECT_EQ(window.lo, 2.0);
    EXPECT_EQ(window.hi, 9.0);
    // Undefined samples give way to defined ones.
    auto someUndefined =
        logs({well({logsRecord({0, 0, 0}, {UNDEF_FLOAT, 4.0f}), logsRecord({1, 0, 0}, {UNDEF_FLOAT})})});
    EXPECT_TRUE(someUndefined->findLimit(window, all));
    EXPECT_EQ(window.lo, 4.0);
    EXPECT_EQ(window.hi, 4.0);
    // With no defined sample at all, findLimit returns false and sets both ends to UNDEF_DOUBLE.
    auto none = logs({well({logsRecord({0, 0, 0}, {}), logsRecord({1, 0, 0}, {UNDEF_FLOAT})})});
    EXPECT_FALSE(none->findLimit(window, all));
    EXPECT_EQ(window.lo, UNDEF_DOUBLE);
    EXPECT_EQ(window.hi, UNDEF_DOUBLE);

    StatDesc stats;
    ASSERT_TRUE(limits->findStatDesc(stats, all));
    EXPECT_EQ(stats.getMin(), 2.0);
    EXPECT_EQ(stats.getMax(), 9.0);
    // Every sample counts once across records: (5 + 9 + 2) / 3 = 16 / 3.
    EXPECT_NEAR(stats.getMean(), 16.0 / 3.0, 1e-12);
    HistogramDesc histogram;
    // Ten bins of width 1 over [0, 10] hold all three samples.
    ASSERT_TRUE(histogram.initContinuous(0.0, 10.0, 10, false));
    EXPECT_TRUE(limits->findHistogram(histogram, all));
}

TEST(LogsInCells, RemakeIsNeededOnlyForThreeOrMoreRecordsWithoutPositions) {
    auto two = logs({well({logsRecord({0, 0, 0}, {1.0f}), logsRecord({1, 0, 0}, {1.0f})})});
    // A bare record has a cell but neither an origin nor values.
    LogInCell bare;
    bare.setCell(Index3(2, 0, 0));
    auto three = logs({well({bare, bare, bare})});
    EXPECT_FALSE(two->needsRemake());
    // Two positioned records never need a remake. Three records that all lack a position do.
    EXPECT_TRUE(three->needsRemake());
    // One logsRecord with a position is enough.
    auto positioned = logs({well({bare, bare, logsRecord({1, 0, 0}, {1.0f})})});
    EXPECT_FALSE(positioned->needsRemake());
    // One well that needs a remake is enough to make the whole set need it, even when another well
    // is positioned.
    auto mixed = logs({well({logsRecord({0, 0, 0}, {1.0f})}), well({bare, bare, bare})});
    EXPECT_TRUE(mixed->needsRemake());
}

TEST(LogsInCells, CalculateByConstantAppliesToEverySample) {
    auto data =
        logs({well({logsRecord({0, 0, 0}, {2.0f, 5.0f}, 8.0f)}), well({logsRecord({1, 0, 0}, {UNDEF_FLOAT, -3.0f})})});
    // Division touches only the samples: the property value 8 stays, an undefined sample stays
    // undefined, and -3 / 2 gives -1.5.
    EXPECT_TRUE(data->calculateByConstant(oper::DIVIDE, 2.0f));
    EXPECT_EQ(data->getAt(0)->getAt(0).getValues(), (FloatVector{1.0f, 2.5f}));
    EXPECT_EQ(data->getAt(0)->getAt(0).getPropValue(), 8.0f);
    EXPECT_EQ(data->getAt(1)->getAt(0).getValues(), (FloatVector{UNDEF_FLOAT, -1.5f}));
    // SET, unlike DIVIDE, overwrites undefined samples too, so both samples become 7.
    EXPECT_TRUE(data->calculateByConstant(oper::SET, 7.0f));
    EXPECT_EQ(data->getAt(1)->getAt(0).getValues(), (FloatVector{7.0f, 7.0f}));
}

TEST(LogsInCells, RecordOfACellSearchedFromTheHints) {
    const Index3 cell(2, 2, 2);
    // (2, 2, 2) sits at record 1 of well 0 and at records 0 and 2 of well 2. Which one is returned
    // therefore depends on the hints, and the hints are rewritten to the well and record found.
    auto data =
        logs({well({logsRecord({0, 0, 0}, {1.0f}), logsRecord(cell, {10.0f})}), well({logsRecord({1, 1, 1}, {1.0f})}),
              well({logsRecord(cell, {30.0f}), logsRecord({0, 0, 0}, {1.0f}), logsRecord(cell, {31.0f})})});
    int wellHint = 2, cellHint = 1;
    const LogInCell* found = data->getAt(cell, &wellHint, &cellHint);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getValueAt(0), 31.0f);  // the hinted well from the hinted logsRecord on
    EXPECT_EQ(wellHint, 2);
    EXPECT_EQ(cellHint, 2);
    wellHint = 1;
    cellHint = 0;
    found = data->getAt(cell, &wellHint, &cellHint);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getValueAt(0), 30.0f);  // later wells before earlier ones, each from its start
    EXPECT_EQ(wellHint, 2);
    EXPECT_EQ(cellHint, 0);
    // Well 3 does not exist among the three wells, so the search starts at well 0 and finds the
    // value 10 at record 1.
    wellHint = 3;
    cellHint = 5;
    found = data->getAt(cell, &wellHint, &cellHint);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getValueAt(0), 10.0f);  // no valid well hint: from the first well
    EXPECT_EQ(wellHint, 0);
    EXPECT_EQ(cellHint, 1);
    wellHint = 0;
    cellHint = 0;
    // When the cell is in no well, the record pointer is null and both hints are set to -1.
    EXPECT_EQ(data->getAt(Index3(5, 5, 5), &wellHint, &cellHint), nullptr);
    EXPECT_EQ(wellHint, -1);
    EXPECT_EQ(cellHint, -1);
    // Without hints, getAt on a cell returns the first well that holds it rather than a record.
    EXPECT_EQ(data->getAt(cell), data->getAt(0));
    EXPECT_EQ(data->getAt(Index3(1, 1, 1)), data->getAt(1));
}

// Regression, mended in d445480: a logsRecord hint past the end of a well's records started the search outside
// the records; it counts as no hint.
TEST(LogInCells, HintPastTheRecordsCountsAsNone) {
    auto w = well({logsRecord({0, 0, 0}, {1.0f}), logsRecord({1, 0, 0}, {2.0f})});
    // Each of these hints lies outside records 0 and 1, whether too large or negative, so the
    // search starts at record 0 and the hint is rewritten to 0.
    for (int hint : {2, 5, 1000, -7}) {
        int h = hint;
        const LogInCell* found = w->getAt(Index3(0, 0, 0), &h);
        ASSERT_NE(found, nullptr) << hint;
        EXPECT_EQ(h, 0);
    }
    // A valid hint that already points at the match is returned as is.
    int h = 1;
    EXPECT_EQ(w->getAt(Index3(1, 0, 0), &h), &w->getAt(1));
    EXPECT_EQ(h, 1);
    EXPECT_EQ(w->getAt(Index3(3, 0, 0), &h), nullptr);
    EXPECT_EQ(h, -1);
    // A null hint pointer still searches and finds the record.
    EXPECT_EQ(w->getAt(Index3(1, 0, 0), nullptr), &w->getAt(1));
}

TEST(LogsInCells, EntriesByIndexAndTag) {
    // The tags (1, 1), (2, 2), (1, 1) include a duplicate, so lookups by tag return the first
    // match, while removal by tag drops every match.
    auto data = logs({well({logsRecord({0, 0, 0}, {1.0f})}, UniqueTag(1, 1)), well({}, UniqueTag(2, 2)),
                      well({logsRecord({1, 0, 0}, {1.0f})}, UniqueTag(1, 1))});
    // getAt on a well index checks the range and throws both past the end and below zero.
    EXPECT_THROW(data->getAt(3), std::out_of_range);
    EXPECT_THROW(data->getAt(-1), std::out_of_range);
    EXPECT_EQ(data->getByUniqueWellTag(UniqueTag(1, 1)), data->getAt(0));
    EXPECT_EQ(data->getByUniqueWellTag(UniqueTag(3, 3)), nullptr);
    UniqueTagVector tags;
    EXPECT_TRUE(data->findAllWellTags(tags));
    EXPECT_EQ(tags, (UniqueTagVector{UniqueTag(1, 1), UniqueTag(2, 2), UniqueTag(1, 1)}));
    UniqueTagMap map;
    map.set(UniqueTag(2, 2), UniqueTag(4, 4));
    // The map renames only the well tag of the (2, 2) well; its log tag stays (9, 9).
    EXPECT_FALSE(data->applyUniqueTagMap(map));
    EXPECT_EQ(data->getAt(1)->getUniqueWellTag(), UniqueTag(4, 4));
    EXPECT_EQ(data->getAt(1)->getUniqueLogTag(), UniqueTag(9, 9));
    // Both (1, 1) wells go, leaving only the empty well, so the set has no cells left.
    data->removeByUniqueWellTag(UniqueTag(1, 1));
    ASSERT_EQ(data->getSize(), 1);
    EXPECT_FALSE(data->hasAnyCells());
    // Growing the set fills the new places with wells rather than nulls, and shrinking it
    // truncates.
    data->resize(3);
    EXPECT_EQ(data->getSize(), 3);
    EXPECT_NE(data->getAt(2), nullptr);
    data->resize(1);
    EXPECT_EQ(data->getSize(), 1);
    EXPECT_TRUE(data->findAllWellTags(tags));
    EXPECT_EQ(tags.size(), 1u);
}

TEST(LogsInCells, CopiesAndStrippedCopies) {
    // The default LogInCell has no cell, which lets the stripped copy and removeLogInfo show that
    // records without a cell are dropped.
    auto data = logs({well({logsRecord({0, 0, 0}, {1.0f, 2.0f}, 5.0f), LogInCell()})});
    shared::Ptr<LogsInCells> copy = LogsInCells::duplicate(data.get());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isInitialized());
    ASSERT_NE(copy->getAt(0), data->getAt(0));
    EXPECT_EQ(copy->getAt(0)->getSize(), 2);
    // A change to the copy's sample leaves the source at 1, so duplicate copies the records and
    // does not share them.
    copy->getAt(0)->getAt(0).setValueAt(0, 9.0f);
    EXPECT_EQ(data->getAt(0)->getAt(0).getValueAt(0), 1.0f);

    // The stripped copy keeps cells but drops the log tag, the samples and the property value. The
    // source's two records stay intact, as the check further down shows.
    shared::Ptr<LogsInCells> stripped = data->duplicateWithoutLogs();
    ASSERT_EQ(stripped->getSize(), 1);
    EXPECT_TRUE(stripped->isInitialized());
    const LogInCells& w = *stripped->getAt(0);
    EXPECT_FALSE(w.getUniqueLogTag().isDef());
    ASSERT_EQ(w.getSize(), 1);  // the logsRecord without a cell is gone
    EXPECT_EQ(w.getAt(0).getSize(), 0);
    EXPECT_EQ(w.getAt(0).getPropValue(), UNDEF_FLOAT);
    EXPECT_EQ(w.getAt(0).getCell(), Index3(0, 0, 0));
    EXPECT_EQ(data->getAt(0)->getSize(), 2);
    // Unlike the copy, removeLogInfo strips the data in place and drops the cellless record from
    // the source itself.
    data->removeLogInfo();
    EXPECT_EQ(data->getAt(0)->getSize(), 1);
}

TEST(LogsInCells, GridEditDropsRecordsWithoutPlaceThenEmptyWells) {
    auto data =
        logs({well({logsRecord({0, 0, 0}, {1.0f}), logsRecord({1, 0, 3}, {2.0f}), logsRecord({2, 1, 2}, {3.0f})}),
              well({logsRecord({4, 4, 3}, {1.0f})}, UniqueTag(2, 2))});
    // Layer 3 is removed, layer 2 becomes layer 0.
    PillarGridChangedDesc change(kLogsCells, Index3(6, 5, 2));
    // The map for axis 2 sends old layer 0 to new layer 1, old layer 2 to new layer 0, and marks
    // layers 1 and 3 as removed. So (0, 0, 0) becomes (0, 0, 1), (2, 1, 2) becomes (2, 1, 0), and
    // (1, 0, 3) is dropped.
    ASSERT_TRUE(change.setAxisMap(2, IntVector{1, -1, 0, -1}));
    EXPECT_TRUE(data->makeSizeConsistent(change));
    // The second well's only record, at (4, 4, 3), is dropped, and the well left empty is removed
    // along with it.
    ASSERT_EQ(data->getSize(), 1);
    const LogInCells& w = *data->getAt(0);
    ASSERT_EQ(w.getSize(), 2);
    EXPECT_EQ(w.getAt(0).getCell(), Index3(0, 0, 1));
    EXPECT_EQ(w.getAt(1).getCell(), Index3(2, 1, 0));
}

TEST(LogInCells, LimitNeedsRemakeAndRemoveLogInfo) {
    auto w = well({});
    // An empty well has an undefined box.
    EXPECT_FALSE(isDef(w->getLimit().lo.x));
    LogInCell a, b;
    a.setCell(Index3(0, 0, 0));
    a.setPointValue(Vertex3(1e6 + 5.0, 1e6 - 1.0, -1002.0), 1.0f);
    b.setCell(Index3(1, 0, 0));
    b.setPointValue(Vertex3(1e6 - 3.0, 1e6 + 4.0, -1001.0), 2.0f);
    w->push_back(a);
    w->push_back(LogInCell());  // no position: not in the box
    w->push_back(b);
    // The box takes the minimum and maximum of each axis over the positioned records. For x that
    // gives lo 1e6 - 3 from b and hi 1e6 + 5 from a; for y, lo 1e6 - 1 from a and hi 1e6 + 4 from
    // b; for z, -1002 to -1001.
    const Window3 box = w->getLimit();
    EXPECT_EQ(box.lo, Vertex3(1e6 - 3.0, 1e6 - 1.0, -1002.0));
    EXPECT_EQ(box.hi, Vertex3(1e6 + 5.0, 1e6 + 4.0, -1001.0));
    EXPECT_TRUE(w->hasCell(Index3(1, 0, 0)));
    EXPECT_FALSE(w->hasCell(Index3(2, 0, 0)));
    // getData points at the first record, and it is null once there are no records.
    EXPECT_EQ(w->getData(), &w->getAt(0));
    // The cellless record goes (3 records down to 2) and the log tag is cleared.
    w->removeLogInfo();
    EXPECT_EQ(w->getSize(), 2);
    EXPECT_FALSE(w->getUniqueLogTag().isDef());
    EXPECT_EQ(well({})->getData(), nullptr);
}

// ---- making from wells cut into cells ----

class LogsDomain : public Qmk::Trov::SimGrid::ISimDomain {
public:
    // A domain with the given counts where every cell is active, as initializeOldFormat needs.
    explicit LogsDomain(Index3 counts) : counts_(counts) {}
    Index3 getCellCounts() const override { return counts_; }
    bool isCellActive(int) const override { return true; }

private:
    Index3 counts_;
};

// The box grid has cells of 100 x 80 x 10 m and its corner at (1e6, 1e6, -1000). Layers therefore
// run downward, with layer k spanning z from -1000 - 10k to -1010 - 10k.
struct Wells {
    shared::Ptr<PillarGrid2> grid =
        fixtures::makeBoxGrid(kLogsCells, Vertex3(100.0, 80.0, 10.0), Vertex3(1e6, 1e6, -1000.0));
    std::vector<shared::Ptr<WellTrace3>> traces;
    std::vector<shared::Ptr<WellLog>> logs;
    WellsInCells wells;
    BaseVector<const WellTrace3*> tracePointers;
    BaseVector<const WellLog*> logPointers;
    UniqueTagVector wellTags, logTags;

    // Well w runs along I through layer w % 4 of row j = w, with log samples every 10 m.
    explicit Wells(int count) {
        for (int w = 0; w < count; ++w) {
            // y = 1e6 + 80w + 40 is the middle of row w, and z = -1005 - 10 (w % 4) is the middle
            // of a layer. Five wells fit the five rows, and w % 4 keeps the layer inside the four
            // that exist.
            const double y = 1e6 + 80.0 * w + 40.0, z = -1005.0 - 10.0 * (w % 4);
            // The trace starts 50 m before the grid at x = 1e6 - 50, so md 50 is where it enters
            // column 0. It ends at x = 1e6 + 350, inside column 3, so it crosses columns 0 to 3.
            traces.push_back(fixtures::makeTrace({Vertex3(1e6 - 50.0, y, z), Vertex3(1e6 + 350.0, y, z)}));
            std::vector<std::pair<double, float>> samples;
            // There are 41 samples at md 5, 15, ... 405, each with value w * 100 + s.
            for (int s = 0; s <= 40; ++s) samples.emplace_back(10.0 * s + 5.0, float(w * 100 + s));
            logs.push_back(fixtures::makeLog(samples));
            shared::Ptr<WellInCells> cut = WellInCells::create();
            // Each cut must succeed, because every test built on this fixture expects one cut well
            // per trace.
            if (!cut->makeWellInCells(grid.get(), traces.back().get(), wellEnums::DEPTH_Z, true))
                throw std::runtime_error("cut failed");
            cut->setSubjectTag(UniqueTag(100, w));
            // The cut carries its own log as user data, and the subject tag is the same tag pushed
            // to wellTags.
            cut->setUserData(logs.back().get());
            wells.push_back(cut.get());
            tracePointers.push_back(traces.back().get());
            logPointers.push_back(logs.back().get());
            wellTags.push_back(UniqueTag(100, w));
            logTags.push_back(UniqueTag(200, w));
        }
    }
    // Every piece gets its cell's i as value, except the piece in column 2, which gets none.
    void setValues() {
        for (WellInCells* w : wells)
            for (int n = 0; n < w->getSize(); ++n) {
                PolygonInCell* piece = w->getAt(n);
                piece->setValue(piece->getCell().i == 2 ? UNDEF_FLOAT : float(piece->getCell().i));
            }
    }
};

TEST(LogsInCells, MakeFromWellsKeepsPiecesWithDepthsAndValue) {
    Wells input(2);
    input.setValues();
    auto data = LogsInCells::create();
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    // Without a property, each record takes its piece's value. Pieces with no value, and the part
    // of the trace outside the grid, give no record.
    ASSERT_TRUE(data->makeLogsInCells(input.logTags, input.tracePointers, wellEnums::DEPTH_Z, &input.wells, nullptr));
    EXPECT_TRUE(data->isInitialized());
    EXPECT_EQ(sink.texts("progressText"), std::vector<std::string>{"Generating upscaled cells ..."});
    // Every push made during the run has a matching pop.
    EXPECT_TRUE(sink.isBalanced());
    ASSERT_EQ(data->getSize(), 2);
    const LogInCells& first = *data->getAt(0);
    EXPECT_EQ(first.getUniqueWellTag(), UniqueTag(100, 0));
    EXPECT_EQ(first.getUniqueLogTag(), UniqueTag(200, 0));
    // Columns 0, 1 and 3 (column 2 has no value); the well starts outside the grid and ends in column 3.
    ASSERT_EQ(first.getSize(), 3);
    EXPECT_EQ(first.getAt(0).getCell(), Index3(0, 0, 0));
    EXPECT_EQ(first.getAt(0).getPropValue(), 0.0f);
    EXPECT_EQ(first.getAt(2).getCell(), Index3(3, 0, 0));
    EXPECT_EQ(first.getAt(2).getPropValue(), 3.0f);
    // Cell 0 spans md 50 .. 150: samples at md 55 .. 145.
    EXPECT_EQ(first.getAt(0).getSize(), 10);
    EXPECT_EQ(first.getAt(0).getValueAt(0), 5.0f);
    // Well 1 runs in row 1 through layer 1, so its second record is in column 1.
    EXPECT_EQ(data->getAt(1)->getAt(1).getCell(), Index3(1, 1, 1));

    // A property's values replace the pieces' values: all four cells have one.
    auto property = FloatProperty::createByCellSize(kLogsCells);
    // Once the property defines every cell, column 2 gets a record as well, taking 0.5 from the
    // property instead of the piece.
    for (int n = 0; n < property->getNoCells(); ++n) property->setVirtualAt(n, 0.5f);
    ASSERT_TRUE(
        data->makeLogsInCells(input.logTags, input.tracePointers, wellEnums::DEPTH_Z, &input.wells, property.get()));
    EXPECT_EQ(data->getAt(0)->getSize(), 4);
    EXPECT_EQ(data->getAt(0)->getAt(2).getPropValue(), 0.5f);
}

// Regression, mended in d445480: tags and traces shorter than the wells were read past their end.
TEST(LogsInCells, MakeFromWellsSkipsNullWellsAndRefusesShortVectors) {
    Wells input(3);
    input.setValues();
    // A null well is skipped without leaving a gap, so the output has 2 wells. The second carries
    // log tag (200, 2), because tags follow the input position and not the output position.
    input.wells.setAt(1, nullptr);
    auto data = LogsInCells::create();
    ASSERT_TRUE(data->makeLogsInCells(input.logTags, input.tracePointers, wellEnums::DEPTH_Z, &input.wells, nullptr));
    ASSERT_EQ(data->getSize(), 2);
    EXPECT_EQ(data->getAt(1)->getUniqueLogTag(), UniqueTag(200, 2));

    UniqueTagVector shortTags(input.logTags.begin(), input.logTags.begin() + 2);
    // With only two tags for three wells, the call returns false.
    EXPECT_FALSE(data->makeLogsInCells(shortTags, input.tracePointers, wellEnums::DEPTH_Z, &input.wells, nullptr));
    BaseVector<const WellTrace3*> shortTraces(input.tracePointers.begin(), input.tracePointers.begin() + 1);
    EXPECT_FALSE(data->makeLogsInCells(input.logTags, shortTraces, wellEnums::DEPTH_Z, &input.wells, nullptr));
    // A null list of wells also returns false. After these refused calls the set holds no wells.
    EXPECT_FALSE(data->makeLogsInCells(input.logTags, input.tracePointers, wellEnums::DEPTH_Z, nullptr, nullptr));
    EXPECT_EQ(data->getSize(), 0);
}

// Regression, mended in d445480: a cancel after two of five wells padded from the well made last, giving it
// a second, empty entry; every well not made gets one empty entry.
TEST(LogsInCells, CancelPadsEveryWellNotMadeOnce) {
    Wells input(5);
    input.setValues();
    auto data = LogsInCells::create();
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    sink.cancelAfter(4);  // the text, then wells 0 and 1, then the cancel
    EXPECT_FALSE(data->makeLogsInCells(input.logTags, input.tracePointers, wellEnums::DEPTH_Z, &input.wells, nullptr));
    // A cancelled run still returns five wells but leaves the set uninitialized.
    EXPECT_FALSE(data->isInitialized());
    EXPECT_TRUE(sink.isBalanced());
    ASSERT_EQ(data->getSize(), 5);
    for (int w = 0; w < 5; ++w) {
        EXPECT_EQ(data->getAt(w)->getUniqueWellTag(), UniqueTag(100, w));
        EXPECT_EQ(data->getAt(w)->getUniqueLogTag(), UniqueTag(200, w));
        // Only wells 0 and 1 were made before the cancel, so only they hold cells.
        EXPECT_EQ(data->getAt(w)->hasAnyCells(), w < 2) << w;
    }
}

TEST(LogsInCells, RegenerationOfOldData) {
    Wells input(3);
    // Loaded data: well 1 has no trace, so it is rebuilt from its records at the cell centres.
    auto data = LogsInCells::create();
    // The loaded data has two wells, while the inputs describe three. The third well is made from
    // its trace, with log tag (200, 2).
    data->push_back(well({logsRecord({0, 0, 0}, {1.0f})}).get());
    data->push_back(well({logsRecord({1, 1, 1}, {7.0f, 8.0f}), logsRecord({9, 9, 9}, {1.0f})}).get());
    // Well 1 has no trace, so its existing records are rebuilt in place.
    input.tracePointers[1] = nullptr;
    auto property = FloatProperty::createByCellSize(kLogsCells);
    for (int n = 0; n < property->getNoCells(); ++n) property->setVirtualAt(n, 2.0f);
    const LogsDomain domain(kLogsCells);

    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(data->initializeOldFormat(input.wellTags, input.logTags, input.tracePointers, wellEnums::DEPTH_Z,
                                          input.logPointers, input.grid.get(), domain, property.get()));
    EXPECT_TRUE(data->isInitialized());
    const std::vector<std::string> expected = {
        "pushCursor: 4", "pushProgress",
        "pushCancel",    "progressText: Regenerating upscaled cells from old Tarvik version ...",
        "progress: 1/4", "progress: 2/4",
        "progress: 3/4", "popCancel",
        "popProgress",   "popCursor"};
    EXPECT_EQ(sink.lines(), expected);
    ASSERT_EQ(data->getSize(), 3);
    // Well 0 has a trace, so its loaded record is discarded and the well is cut again across
    // columns 0 to 3 of row 0.
    EXPECT_EQ(data->getAt(0)->getSize(), 4);  // cut again: four cells of row 0
    const LogInCells& rebuilt = *data->getAt(1);
    EXPECT_EQ(rebuilt.getUniqueWellTag(), UniqueTag(100, 1));
    ASSERT_EQ(rebuilt.getSize(), 1);  // (9, 9, 9) is not in the grid
    EXPECT_EQ(rebuilt.getAt(0).getCell(), Index3(1, 1, 1));
    EXPECT_EQ(rebuilt.getAt(0).getValues(), (FloatVector{7.0f, 8.0f}));
    // The rebuilt record keeps its samples but takes its property value, 2, from the property. Its
    // origin moves to the grid's cell centre.
    EXPECT_EQ(rebuilt.getAt(0).getPropValue(), 2.0f);
    EXPECT_TRUE(rebuilt.getAt(0).getOrigin().isAlmostEqual(input.grid->getCellCenter(Index3(1, 1, 1)), 1e-6));
    EXPECT_EQ(data->getAt(2)->getUniqueLogTag(), UniqueTag(200, 2));

    // Short vectors change nothing and push nothing.
    sink.clear();
    // With two logs for three wells, the call returns false before any scope is pushed and leaves
    // the three wells untouched.
    BaseVector<const WellLog*> shortLogs(input.logPointers.begin(), input.logPointers.begin() + 2);
    EXPECT_FALSE(data->initializeOldFormat(input.wellTags, input.logTags, input.tracePointers, wellEnums::DEPTH_Z,
                                           shortLogs, input.grid.get(), domain, property.get()));
    EXPECT_EQ(data->getSize(), 3);
    EXPECT_TRUE(sink.lines().empty());

    // A cancel: false, uninitialized, every scope popped.
    auto loaded = LogsInCells::create();
    // The cancel comes during the run, so the call returns false, leaves the set uninitialized,
    // and still pops every scope it pushed.
    sink.cancelAfter(2);
    EXPECT_FALSE(loaded->initializeOldFormat(input.wellTags, input.logTags, input.tracePointers, wellEnums::DEPTH_Z,
                                             input.logPointers, input.grid.get(), domain, property.get()));
    EXPECT_FALSE(loaded->isInitialized());
    EXPECT_TRUE(sink.isBalanced());
}

// ---- archives ----

void putLogsInt(Bytes& b, int32_t v) {
    // Appends the four bytes of the int32 in host byte order, as the archive writes them.
    b.insert(b.end(), reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 4);
}
void putTag(Bytes& b, const UniqueTag& tag) {
    // The high half is written before the low half, eight bytes each.
    const uint64_t h = tag.high(), l = tag.low();
    b.insert(b.end(), reinterpret_cast<const BYTE*>(&h), reinterpret_cast<const BYTE*>(&h) + 8);
    b.insert(b.end(), reinterpret_cast<const BYTE*>(&l), reinterpret_cast<const BYTE*>(&l) + 8);
}
Bytes recordBytes(LogInCell r) {
    // The bytes one record writes on its own; the well's stream is its header followed by these
    // blocks in record order.
    return storeToBytes([&](CArchive& ar) { r.serialize(ar); });
}

TEST(LogInCellsArchive, VersionOneBytesAndUndefinedCellsDropped) {
    const LogInCell a = logsRecord({1, 2, 3}, {1.0f, 2.0f}), b = logsRecord({4, 5, 6}, {3.0f});
    LogInCell undefinedCell = logsRecord({0, 0, 0}, {9.0f});
    undefinedCell.setCell(Index3());
    auto w = LogInCells::create(UniqueTag(11, 12), UniqueTag(13, 14));
    w->push_back(a);
    w->push_back(undefinedCell);
    w->push_back(b);
    // The layout is version 1, well tag, record count, log tag, then the records, with the count
    // placed before the log tag. The record with an undefined cell is still written, so the count
    // is 3.
    const Bytes bytes = storeToBytes([&](CArchive& ar) { w->Serialize(ar); });
    Bytes expected;
    putLogsInt(expected, 1);
    putTag(expected, UniqueTag(11, 12));
    putLogsInt(expected, 3);
    putTag(expected, UniqueTag(13, 14));
    expected = concat({expected, recordBytes(a), recordBytes(undefinedCell), recordBytes(b)});
    EXPECT_EQ(bytes, expected);

    auto back = LogInCells::create();
    // Loading drops the record with an undefined cell, so 3 stored records come back as 2.
    loadFromBytes(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    EXPECT_EQ(back->getUniqueWellTag(), UniqueTag(11, 12));
    EXPECT_EQ(back->getUniqueLogTag(), UniqueTag(13, 14));
    ASSERT_EQ(back->getSize(), 2);
    EXPECT_EQ(back->getAt(0).getCell(), Index3(1, 2, 3));
    EXPECT_EQ(back->getAt(1).getCell(), Index3(4, 5, 6));
    EXPECT_EQ(back->getAt(0).getValues(), a.getValues());

    // Version 0 has no log tag.
    Bytes old;
    // Version 0 is the version, the well tag, the count and the records, with no log tag. The
    // loaded well therefore keeps the log tag (6, 6) it had before.
    putLogsInt(old, 0);
    putTag(old, UniqueTag(1, 2));
    putLogsInt(old, 1);
    old = concat({old, recordBytes(b)});
    auto fromOld = LogInCells::create(UniqueTag(5, 5), UniqueTag(6, 6));
    loadFromBytes(old, [&](CArchive& ar) { fromOld->Serialize(ar); });
    EXPECT_EQ(fromOld->getUniqueWellTag(), UniqueTag(1, 2));
    EXPECT_EQ(fromOld->getUniqueLogTag(), UniqueTag(6, 6));
    EXPECT_EQ(fromOld->getSize(), 1);
}

TEST(LogInCellsArchive, BadCountsAndNewerVersionsThrow) {
    // Each count is followed by no record bytes, or is negative, so loading fails with an archive
    // exception.
    for (const int32_t count : {-1, INT32_MAX, 1000}) {
        Bytes bad;
        putLogsInt(bad, 1);
        putTag(bad, UniqueTag(1, 1));
        putLogsInt(bad, count);
        putTag(bad, UniqueTag(1, 1));
        auto w = LogInCells::create();
        w->push_back(logsRecord({1, 1, 1}, {1.0f}));
        EXPECT_NE(archiveCause([&] { loadFromBytes(bad, [&](CArchive& ar) { w->Serialize(ar); }); }), -1) << count;
        // The failed load leaves the well's earlier record in place.
        EXPECT_EQ(w->getSize(), 1) << "a failed load keeps the records";
    }
    Bytes newer;
    // Version 2 is newer than version 1, so loading throws at once.
    putLogsInt(newer, 2);
    bool thrown = false;
    try {
        auto w = LogInCells::create();
        loadFromBytes(newer, [&](CArchive& ar) { w->Serialize(ar); });
    } catch (sys::NewerVersionException* e) {
        thrown = true;
        // The exception is caught by pointer and released with Delete, as MFC exceptions are.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST(LogsInCellsArchive, VersionOneRoundTripWithNullsSkipped) {
    auto data = logs({well({logsRecord({1, 2, 3}, {1.0f})}, UniqueTag(1, 1)), well({}, UniqueTag(2, 2))});
    // The null third entry is still stored, which is why the count in the head is 3.
    data->push_back(nullptr);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { data->Serialize(ar); });
    Bytes head;
    putLogsInt(head, 1);
    putLogsInt(head, 0);
    // This byte follows the leading int32s in version 1 and is absent from version 0, which loads
    // as uninitialized.
    head.push_back(1);
    putLogsInt(head, 3);
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);  // the null logsRecord
    EXPECT_EQ(bytes[bytes.size() - 1], 0);

    auto back = LogsInCells::create();
    loadFromBytes(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    EXPECT_TRUE(back->isInitialized());
    // The null entry is skipped on load, so 3 stored entries come back as 2.
    ASSERT_EQ(back->getSize(), 2);
    EXPECT_EQ(back->getAt(0)->getUniqueWellTag(), UniqueTag(1, 1));
    EXPECT_EQ(back->getAt(0)->getAt(0).getCell(), Index3(1, 2, 3));
    // The loaded well is held only by the list.
    EXPECT_EQ(back->getAt(1)->getRefCount(), 1);
}

TEST(LogsInCellsArchive, VersionZeroLoadsUninitialized) {
    auto w = well({logsRecord({1, 2, 3}, {4.0f, 6.0f})});
    // Version 0 stores each well as an object record, as WriteObject writes it.
    const Bytes wellRecord = storeToBytes([&](CArchive& ar) { ar.WriteObject(w.get()); });
    Bytes bytes;
    putLogsInt(bytes, 0);
    putLogsInt(bytes, 0);
    putLogsInt(bytes, 1);
    bytes = concat({bytes, wellRecord});
    auto data = LogsInCells::create();
    loadFromBytes(bytes, [&](CArchive& ar) { data->Serialize(ar); });
    EXPECT_FALSE(data->isInitialized());
    ASSERT_EQ(data->getSize(), 1);
    const PropertyFilter all;
    Window1 window(1.0, 2.0);
    // Unlike the failure on undefined samples, an uninitialized set returns false and leaves the
    // window unchanged, so lo stays 1.0.
    EXPECT_FALSE(data->findLimit(window, all));
    EXPECT_EQ(window.lo, 1.0);
    StatDesc stats;
    EXPECT_FALSE(data->findStatDesc(stats, all));
    HistogramDesc histogram;
    ASSERT_TRUE(histogram.initContinuous(0.0, 10.0, 5, false));
    // The histogram is still filled even though limits and statistics refuse an uninitialized set.
    EXPECT_TRUE(data->findHistogram(histogram, all));

    for (const int32_t count : {-5, 100000}) {
        Bytes bad;
        putLogsInt(bad, 1);
        putLogsInt(bad, 0);
        bad.push_back(1);
        putLogsInt(bad, count);
        // A negative or oversized count throws, and the set keeps its one well.
        EXPECT_NE(archiveCause([&] { loadFromBytes(bad, [&](CArchive& ar) { data->Serialize(ar); }); }), -1);
        EXPECT_EQ(data->getSize(), 1);
    }
}

}  // namespace
