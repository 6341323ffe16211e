/*
 * Checks the statistics IntProperty derives from its integer codes: the set of codes in use, a
 * per-code count, volume-weighted descriptive statistics, two-series histograms and per-code
 * vertical interval statistics. Each test builds a small property with propertyOf, where UI marks
 * an undefined cell. It then runs one query under a default filter, a cell list, or a definition
 * grid of another size. Volume comes either from VolumeOfIndex or from a pillar grid built by
 * makeBoxGrid.
 */
#include "celloria/properties/IntProperty.h"

#include "celloria/properties/PropertyFilter.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/simgrid/ISimCellGeomQuery.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Marks an undefined cell; the tests expect cells holding it to be left out of every statistic.
constexpr int UI = INT_MAX;

// Builds a property of the given size and writes codes[n] to linear cell n; cells past the end of
// codes stay undefined.
shared::Ptr<IntProperty> propertyOf(const Index3& cells, const std::vector<int>& codes) {
    shared::Ptr<IntProperty> p = IntProperty::createByCellSize(cells);
    for (size_t n = 0; n < codes.size(); ++n) p->setIntAt(int(n), codes[n]);
    return p;
}

// Copies a BoolVector into std::vector<bool> so EXPECT_EQ can compare it with a literal list.
std::vector<bool> asBools(const BoolVector& used) { return std::vector<bool>(used.begin(), used.end()); }

// Volume query in which cell n has volume n + 1, so a weighted result shows which cells were
// counted: cells 0, 1 and 2 weigh 1, 2 and 3.
class VolumeOfIndex : public Qmk::Trov::SimGrid::ISimCellGeomQuery {
public:
    double getCellVolume(int cellIndex) const override { return cellIndex + 1.0; }
};

TEST(IntPropertyStatistics, UseCodesListTheSmallCodesOfTheFilterCells) {
    const Index3 cells(5, 1, 1);
    shared::Ptr<IntProperty> p = propertyOf(cells, {7, 0, UI, 2, 300});
    BoolVector used;
    EXPECT_TRUE(p->findUseCodes(used, PropertyFilter()));
    // Index n is true when some filter cell holds code n: codes 7, 0 and 2 set those indices, so
    // the vector has eight entries, while 300 and the undefined cell add none.
    EXPECT_EQ(asBools(used), (std::vector<bool>{true, false, true, false, false, false, false, true}));

    // With a cell list only the listed cells count (the last one lies outside the grid).
    const Index3Vector list{Index3(3, 0, 0), Index3(4, 0, 0), Index3(9, 0, 0)};
    PropertyFilter byList;
    byList.setCells(&list);
    EXPECT_TRUE(p->findUseCodes(used, byList));
    // Cells 3 and 4 hold 2 and 300, so only index 2 is set and the vector stops there; the
    // out-of-grid cell 9 is skipped rather than failing the call.
    EXPECT_EQ(asBools(used), (std::vector<bool>{false, false, true}));

    shared::Ptr<IntProperty> undefined = propertyOf(cells, {UI, UI, 300});
    // With no code that can be listed, the call reports failure and leaves the vector empty.
    EXPECT_FALSE(undefined->findUseCodes(used, PropertyFilter()));
    EXPECT_TRUE(used.empty());

    used.assign(3, true);
    shared::Ptr<DefGrid3> other = DefGrid3::create(Index3(2, 2, 2));
    // A filter grid of 8 cells against a 5-cell property is rejected before the output is touched.
    EXPECT_FALSE(p->findUseCodes(used, PropertyFilter(other.get())));
    EXPECT_EQ(used.size(), 3u);  // left as it was
}

TEST(IntPropertyStatistics, FastHistogramCountsCodesOverTheIndexRangeOnly) {
    const Index3 cells(4, 1, 1);
    shared::Ptr<IntProperty> p = propertyOf(cells, {3, 5, UI, 3});
    const Index3Vector list{Index3(1, 0, 0)};
    PropertyFilter filter;
    filter.setCells(&list);  // ignored by the fast histogram
    IntVector counts{9, 9};
    EXPECT_TRUE(p->findFastHistogram(counts, filter));
    // Entry n counts cells holding code n, and the two preset 9s are replaced: codes 3, 5 and 3
    // give six entries, with 2 at index 3 and 1 at index 5, although the list names only cell 1.
    EXPECT_EQ(std::vector<int>(counts.begin(), counts.end()), (std::vector<int>{0, 0, 0, 2, 0, 1}));

    shared::Ptr<IntProperty> undefined = propertyOf(cells, {UI, UI, UI, UI});
    EXPECT_FALSE(undefined->findFastHistogram(counts, PropertyFilter()));
    // With nothing to count, the call returns false and clears the counts.
    EXPECT_TRUE(counts.empty());
}

TEST(IntPropertyStatistics, StatDescIsDiscreteAndWeightedByVolume) {
    const Index3 cells(3, 1, 1);
    shared::Ptr<IntProperty> p = propertyOf(cells, {1, 2, UI});
    StatDesc stats(false, false, true);
    VolumeOfIndex volumes;
    // Only cells 0 and 1 are defined; weighted by volumes 1 and 2, the mean is (1·1 + 2·2) / 3 =
    // 5/3, and the undefined cell 2 with volume 3 adds nothing.
    EXPECT_TRUE(p->findStatDescForFilter(stats, PropertyFilter(), volumes));
    EXPECT_TRUE(stats.isDiscrete());
    EXPECT_EQ(stats.getDefCount(), 2);
    EXPECT_DOUBLE_EQ(stats.getMean(), (1.0 * 1 + 2.0 * 2) / 3.0);

    StatDesc wrong;
    shared::Ptr<DefGrid3> other = DefGrid3::create(Index3(2, 2, 2));
    // A filter of another size fails; the test still expects the description to report discrete
    // afterwards.
    EXPECT_FALSE(p->findStatDescForFilter(wrong, PropertyFilter(other.get()), nullptr, 1.0));
    EXPECT_TRUE(wrong.isDiscrete());

    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(10.0, 10.0, 2.0));
    StatDesc byGrid(false, false, true);
    // With the pillar grid as volume source each box cell weighs 10 × 10 × 2 = 200, so the two
    // defined cells give a weight of 400.
    EXPECT_TRUE(p->findStatDescForFilter(byGrid, PropertyFilter(), grid.get(), 1.0));
    EXPECT_DOUBLE_EQ(byGrid.getDefWeight(), 400.0);
}

TEST(IntPropertyStatistics, HistogramPutsCellsOutsideTheSecondFilterIntoSeriesOne) {
    const Index3 cells(4, 1, 1);
    shared::Ptr<IntProperty> p = propertyOf(cells, {1, 2, 2, 3});
    shared::Ptr<DefGrid3> second = DefGrid3::create(cells);
    // Cell 2, holding code 2, is the only cell outside the second filter.
    second->setCellDefAt(2, false);
    HistogramDesc histogram;
    ASSERT_TRUE(histogram.initDiscrete(1, 3, 2));
    VolumeOfIndex volumes;
    // The bins hold 1 per cell although the cells weigh 1 to 4: cells 0, 1 and 3 add one each to
    // codes 1, 2 and 3 of series 0, and cell 2 adds one to code 2 of series 1.
    EXPECT_TRUE(p->findHistogramForFilter(histogram, PropertyFilter(), PropertyFilter(second.get()), volumes));
    EXPECT_EQ(histogram.getBins(0), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(histogram.getBins(1), (std::vector<double>{0, 1, 0}));

    shared::Ptr<DefGrid3> other = DefGrid3::create(Index3(2, 2, 2));
    // A second filter of another size makes the call fail.
    EXPECT_FALSE(p->findHistogramForFilter(histogram, PropertyFilter(), PropertyFilter(other.get()), nullptr, 1.0));
}

// The column 1, 1, undefined, 1, 2 (k down), cut after `depth` cells: what each code's statistics hold.
struct IntervalCase {
    // Number of cells of the column kept, from 2 to 5.
    int depth;
    std::vector<int> closed1;  // cells of the closed intervals of code 1
    int open1;                 // cells of its open interval
    std::vector<int> closed2;
    int open2;
};

// Names each parameter by its depth in test output.
void PrintTo(const IntervalCase& c, std::ostream* os) { *os << "cut after " << c.depth << " cells"; }

class CodeIntervals : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(CodeIntervals, IntervalsCloseWhenTheirCodeStartsAgainOrAnotherFollows) {
    const IntervalCase c = GetParam();
    const std::vector<int> column{1, 1, UI, 1, 2};
    // A single column of depth cells with k running down, holding the first depth codes of the
    // column.
    const Index3 cells(1, 1, c.depth);
    shared::Ptr<IntProperty> p = propertyOf(cells, std::vector<int>(column.begin(), column.begin() + c.depth));
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(10.0, 10.0, 2.0));
    CodeStatisticsMap map;
    // Starts at -1, yet each case expects count to end at the number of defined cells in the
    // column.
    int count = -1;
    ASSERT_TRUE(p->addToCodeStatForFilter(map, count, PropertyFilter(), grid.get(), false));
    // Depth 4: code 1 starting again below the undefined cell closes its first run of 2 and opens
    // a run of 1. Depth 5: code 2 following closes that run, giving {2, 1}, and opens code 2's run
    // of 1.
    EXPECT_EQ(map[1].getIntervalCells(), c.closed1);
    EXPECT_EQ(map[1].getCurrentCells(), c.open1);
    EXPECT_EQ(map[2].getIntervalCells(), c.closed2);
    EXPECT_EQ(map[2].getCurrentCells(), c.open2);
    EXPECT_EQ(count, c.depth - (c.depth >= 3 ? 1 : 0));
}

// Depth 3 gives the same intervals as depth 2: an undefined cell on its own closes nothing.
INSTANTIATE_TEST_SUITE_P(Column, CodeIntervals,
                         ::testing::Values(IntervalCase{2, {}, 2, {}, 0}, IntervalCase{3, {}, 2, {}, 0},
                                           IntervalCase{4, {2}, 1, {}, 0}, IntervalCase{5, {2, 1}, 0, {}, 1}),
                         fixtures::PrintedName());

TEST(IntPropertyStatistics, OpenIntervalsCloseWhenTheirCodeStartsInALaterColumn) {
    const Index3 cells(2, 1, 2);
    // The linear index runs over i first, so indices 0 and 2 form column (0) and indices 1 and 3
    // form column (1).
    shared::Ptr<IntProperty> p = propertyOf(cells, {2, 2, 1, 2});  // columns (0): 2, 1 and (1): 2, 2
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(10.0, 10.0, 2.0));
    CodeStatisticsMap map;
    // Code 2 runs 1 cell in column (0), closed by the 1 below it, and 2 cells in column (1); the
    // runs still open at the end come back closed as well.
    ASSERT_TRUE(p->findCodeStatForFilter(map, PropertyFilter(), grid.get(), false));
    EXPECT_EQ(map[2].getIntervalCells(), (std::vector<int>{1, 2}));
    EXPECT_EQ(map[1].getIntervalCells(), (std::vector<int>{1}));
    // Code 2 holds 3 of the 4 cells, giving 0.75; its runs of 1 and 2 cells, each cell 2 thick,
    // are 2 and 4 thick and average 3.
    EXPECT_DOUBLE_EQ(map[2].getFraction(), 0.75);
    EXPECT_DOUBLE_EQ(map[2].getMeanThickness(), 3.0);
}

TEST(IntPropertyStatistics, RegularAndPillarRoutesGiveTheSameBottomAndTop) {
    const Index3 cells(2, 2, 3);
    shared::Ptr<IntProperty> p = propertyOf(cells, std::vector<int>(12, 4));
    const Vertex3 origin(1.0e6, 2.0e6, -1500.0);
    // Box cells of 50 × 50 × 4 from the given origin, with a regular grid, so the second route can
    // run.
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(50.0, 50.0, 4.0), origin);
    ASSERT_NE(grid->getRegularGrid(), nullptr);
    for (int k = 0; k < 3; ++k) {
        // One layer at a time, so each route's open interval is exactly that cell of column (0, 0).
        const Index3Vector list{Index3(0, 0, k)};
        PropertyFilter filter;
        filter.setCells(&list);
        CodeStatisticsMap pillar, regular;
        int count = 0;
        // Same filter and grid, with the last argument choosing the pillar route (false) or the
        // regular-grid route (true); count is shared and not checked.
        ASSERT_TRUE(p->addToCodeStatForFilter(pillar, count, filter, grid.get(), false));
        ASSERT_TRUE(p->addToCodeStatForFilter(regular, count, filter, grid.get(), true));
        // Layer k spans from -1500 - 4k down to -1504 - 4k: for k = 2, the top is -1508 and the
        // base -1512.
        EXPECT_DOUBLE_EQ(pillar[4].getCurrentTop(), -1500.0 - 4.0 * k);
        EXPECT_DOUBLE_EQ(pillar[4].getCurrentBase(), -1504.0 - 4.0 * k);
        EXPECT_DOUBLE_EQ(regular[4].getCurrentTop(), pillar[4].getCurrentTop());
        EXPECT_DOUBLE_EQ(regular[4].getCurrentBase(), pillar[4].getCurrentBase());
    }
}

TEST(IntPropertyStatistics, CodeStatisticsNeedAFittingFilterAndAGrid) {
    const Index3 cells(2, 1, 2);
    shared::Ptr<IntProperty> p = propertyOf(cells, {1, 1, 1, 1});
    shared::Ptr<PillarGrid2> grid = PillarGrid2::create();
    grid->initialize(cells);  // no geometry, no regular grid
    CodeStatisticsMap map;
    int count = 0;
    // Without a grid the call fails.
    EXPECT_FALSE(p->addToCodeStatForFilter(map, count, PropertyFilter(), nullptr, false));
    // The regular-grid route fails when the grid has no regular grid.
    EXPECT_FALSE(p->addToCodeStatForFilter(map, count, PropertyFilter(), grid.get(), true));
    shared::Ptr<DefGrid3> other = DefGrid3::create(Index3(3, 1, 1));
    // A 3-cell filter against the 4-cell property fails.
    EXPECT_FALSE(p->findCodeStatForFilter(map, PropertyFilter(other.get()), grid.get(), false));
    // Cells without geometry break every interval and are not counted.
    EXPECT_TRUE(p->addToCodeStatForFilter(map, count, PropertyFilter(), grid.get(), false));
    EXPECT_EQ(count, 0);

    // A listed cell that is not next to the previous one breaks the interval.
    shared::Ptr<PillarGrid2> box = fixtures::makeBoxGrid(Index3(3, 1, 1), Vertex3(10.0, 10.0, 2.0));
    shared::Ptr<IntProperty> row = propertyOf(Index3(3, 1, 1), {5, 5, 5});
    // Cells 0 and then 2 are not neighbours, so code 5's first run closes at 1 cell; cells 2 and
    // then 1 are neighbours, so the run left open has 2 cells.
    const Index3Vector list{Index3(0, 0, 0), Index3(2, 0, 0), Index3(1, 0, 0)};
    PropertyFilter filter;
    filter.setCells(&list);
    CodeStatisticsMap listed;
    ASSERT_TRUE(row->addToCodeStatForFilter(listed, count, filter, box.get(), false));
    EXPECT_EQ(listed[5].getIntervalCells(), (std::vector<int>{1}));
    EXPECT_EQ(listed[5].getCurrentCells(), 2);
}

}  // namespace
