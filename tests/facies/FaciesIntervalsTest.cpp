/*
 * Exercises facies interval building, the kriging helpers of adaptive channels and the interval
 * pass budget. Record specs become Cell3Info records through intervalRecordsOf, mostly one
 * vertical well at a time from intervalWellOf. FaciesIntervals::build then groups the records into
 * intervals, and the tests check each interval's record index range, codes, thickness and centre.
 * A parametrised suite covers how runs are split: by code order, well index, mask, lateral jumps
 * and a split property. The kriging tests build small systems with buildKrigA and buildKrigB and
 * solve them either directly or by replaying a recorded elimination.
 */
#include "celloria/facies/AdaptiveChannel.h"
#include "celloria/facies/FaciesIntervals.h"
#include "celloria/facies/IntervalPass.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// One record to build: its grid cell, facies code and well index.
struct IntervalRecordSpec {
    Index3 cell;
    int code;
    int well;
};

// Records with centres at (10 i, 10 j) so that an interval's centre shows which records it spans.
Cell3InfoArray intervalRecordsOf(const std::vector<IntervalRecordSpec>& specs) {
    Cell3InfoArray records;
    for (const IntervalRecordSpec& spec : specs) {
        Cell3Info r;
        r.setCell(spec.cell);
        // The z of a centre is the negated layer, so deeper records sit lower.
        r.setCenter(Vertex3(10.0 * spec.cell.i, 10.0 * spec.cell.j, -double(spec.cell.k)));
        r.setValue(spec.code);
        r.setWellIndex(spec.well);
        records.push_back(r);
    }
    return records;
}

// A vertical well at column (i, j) from layer k0 down with the given codes.
std::vector<IntervalRecordSpec> intervalWellOf(int i, int j, int k0, const std::vector<int>& codes, int well) {
    std::vector<IntervalRecordSpec> specs;
    // Record n lands on layer k0 + n, so a well's records are consecutive layers in input order,
    // top first.
    for (size_t n = 0; n < codes.size(); ++n) specs.push_back({Index3(i, j, k0 + int(n)), codes[n], well});
    return specs;
}

// One build case. second is the second code passed to build, or UNDEF_INT where the case has none;
// maskedRecords and expected hold indices into the record list.
struct IntervalBuildCase {
    std::string name;
    std::vector<IntervalRecordSpec> records;
    int second;
    std::vector<int> maskedRecords;  // records whose cell the mask leaves undefined
    std::vector<float> splitValues;  // per record; empty: no split property
    // Expected (minIndex, maxIndex) per interval.
    std::vector<std::pair<int, int>> expected;
};

std::vector<IntervalRecordSpec> joinedIntervalWells(std::vector<IntervalRecordSpec> a,
                                                    const std::vector<IntervalRecordSpec>& b) {
    // Records of b follow those of a in order, so b's first record has index a.size(); in the
    // neighbouring-wells case that puts the second well at indices 2 and 3.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<IntervalBuildCase> intervalBuildCases() {
    // A is the first code given to build and B the second. The cases show that an A run goes on
    // into B, but a B run does not go back to A. A code that is neither ends a run and belongs to
    // no interval. A change of well index, a masked cell, a step of two columns or a change of
    // split value starts a new interval, while a diagonal step of one column and one layer does
    // not. The last case expects one interval, so -3, UNDEF_FLOAT and 2147483648 do not split off
    // from their neighbour 1.
    const int A = 1, B = 2;
    return {
        {"a b a gives a b and a", intervalWellOf(0, 0, 0, {A, B, A}, 0), B, {}, {}, {{0, 1}, {2, 2}}},
        {"b a gives b and a", intervalWellOf(0, 0, 0, {B, A}, 0), B, {}, {}, {{0, 0}, {1, 1}}},
        {"other code ends a run", intervalWellOf(0, 0, 0, {A, 5, A}, 0), B, {}, {}, {{0, 0}, {2, 2}}},
        {"neighbouring wells never share",
         joinedIntervalWells(intervalWellOf(0, 0, 0, {A, A}, 0), intervalWellOf(1, 0, 2, {A, A}, 1)),
         UNDEF_INT,
         {},
         {},
         {{0, 1}, {2, 3}}},
        {"one masked cell splits a run", intervalWellOf(0, 0, 0, {A, A, A}, 0), UNDEF_INT, {1}, {}, {{0, 0}, {2, 2}}},
        {"diagonal step joins", {{Index3(0, 0, 0), A, 0}, {Index3(1, 1, 1), A, 0}}, UNDEF_INT, {}, {}, {{0, 1}}},
        {"a jump of two cells splits",
         {{Index3(0, 0, 0), A, 0}, {Index3(2, 0, 1), A, 0}},
         UNDEF_INT,
         {},
         {},
         {{0, 0}, {1, 1}}},
        {"split value change splits",
         intervalWellOf(0, 0, 0, {A, A, A, A}, 0),
         UNDEF_INT,
         {},
         {1, 1, 2, 2},
         {{0, 1}, {2, 3}}},
        {"negative undefined and max split values count as 0",
         intervalWellOf(0, 0, 0, {A, A, A, A}, 0),
         UNDEF_INT,
         {},
         {1, -3, UNDEF_FLOAT, 2147483648.0f},
         {{0, 3}}},
    };
}

class FaciesIntervalsBuild : public ::testing::TestWithParam<IntervalBuildCase> {};

TEST_P(FaciesIntervalsBuild, Runs) {
    const IntervalBuildCase& c = GetParam();
    const Cell3InfoArray records = intervalRecordsOf(c.records);
    // The mask covers the 4 x 4 x 8 cells the records use; only the cells of maskedRecords are
    // turned off.
    auto mask = DefGrid3::create(Index3(4, 4, 8));
    for (int r : c.maskedRecords) mask->setCellDefAt(records[r].getCell(), false);
    shared::Ptr<FloatProperty> split;
    if (!c.splitValues.empty()) {
        split = FloatProperty::createByCellSize(Index3(4, 4, 8));
        // Values go to each record's own cell, so record r carries splitValues[r].
        for (size_t r = 0; r < c.splitValues.size(); ++r) split->setFloatAt(records[r].getCell(), c.splitValues[r]);
    }
    FaciesIntervals intervals;
    // A thickness limit of 100 is larger than any case's well, so no interval is cut for thickness
    // and the expected ranges come from the run rules alone.
    const int count = intervals.build(1, c.second, records, mask.get(), 100, split.get());
    ASSERT_EQ(count, int(c.expected.size()));
    for (size_t t = 0; t < c.expected.size(); ++t) {
        EXPECT_EQ(intervals[t].getMinIndex(), c.expected[t].first) << t;
        EXPECT_EQ(intervals[t].getMaxIndex(), c.expected[t].second) << t;
        const Vertex3& a = records[c.expected[t].first].getCenter();
        const Vertex3& b = records[c.expected[t].second].getCenter();
        // The interval centre is the x, y midpoint of its first and last records; in the diagonal
        // case, records at (0, 0) and (10, 10) give (5, 5).
        EXPECT_EQ(intervals[t].getCenter2(), Vertex2((a.x + b.x) / 2, (a.y + b.y) / 2)) << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FaciesIntervalsBuild, ::testing::ValuesIn(intervalBuildCases()),
                         [](const auto& info) { return fixtures::caseName(info.param.name); });

// Codes 1, 1, 2 at layers 1 to 3 of column (3, 2), with second code 2, make one three-cell
// vertical interval. Its first code is 1, its second code is 2, and its top centre is the well's
// first cell.
TEST(FaciesIntervalsTest, CodesOfAnIntervalFollowItsCells) {
    const Cell3InfoArray records = intervalRecordsOf(intervalWellOf(3, 2, 1, {1, 1, 2}, 0));
    FaciesIntervals intervals;
    ASSERT_EQ(intervals.build(1, 2, records, nullptr, 10, nullptr), 1);
    const FaciesInterval& t = intervals[0];
    EXPECT_EQ(t.getFirstCode(), 1);
    EXPECT_EQ(t.getSecondCode(), 2);
    EXPECT_EQ(t.getNoCells(), 3);
    EXPECT_EQ(t.getThickness(), 3);
    EXPECT_EQ(t.getTopCenter(), Index3(3, 2, 1));
    EXPECT_FALSE(t.isDeviated());
    EXPECT_TRUE(t.contains(3));
    EXPECT_FALSE(t.contains(4));

    // A lone B record still forms an interval; with no A cell in it, the first code is UNDEF_INT.
    const Cell3InfoArray bOnly = intervalRecordsOf(intervalWellOf(0, 0, 0, {2}, 0));
    ASSERT_EQ(intervals.build(1, 2, bOnly, nullptr, 10, nullptr), 1);
    EXPECT_EQ(intervals[0].getFirstCode(), UNDEF_INT);
    EXPECT_EQ(intervals[0].getSecondCode(), 2);
}

TEST(FaciesIntervalsTest, SplitDealsLayersRoundRobin) {
    // Seven layers with limit 3 need three pieces. The layers are dealt one per piece in turn, so
    // the first piece gets 3 and the others 2, and the second piece starts at record 3. With limit
    // 7 the whole run fits in one.
    const Cell3InfoArray records = intervalRecordsOf(intervalWellOf(0, 0, 0, {1, 1, 1, 1, 1, 1, 1}, 0));
    FaciesIntervals intervals;
    ASSERT_EQ(intervals.build(1, UNDEF_INT, records, nullptr, 3, nullptr), 3);
    EXPECT_EQ(intervals[0].getThickness(), 3);
    EXPECT_EQ(intervals[1].getThickness(), 2);
    EXPECT_EQ(intervals[2].getThickness(), 2);
    EXPECT_EQ(intervals[1].getMinIndex(), 3);
    EXPECT_EQ(intervals.getMaxThickness(), 3);

    ASSERT_EQ(intervals.build(1, UNDEF_INT, records, nullptr, 7, nullptr), 1);
    EXPECT_EQ(intervals[0].getThickness(), 7);
}

TEST(FaciesIntervalsTest, DeviatedIntervalRevisitingALayerKeepsItInThePiece) {
    // k 0, 1, 1 (a step sideways), 2, 3: thickness 4, limit 2 gives sizes 2 and 2.
    const Cell3InfoArray records = intervalRecordsOf({{Index3(0, 0, 0), 1, 0},
                                                      {Index3(0, 0, 1), 1, 0},
                                                      {Index3(1, 0, 1), 1, 0},
                                                      {Index3(1, 0, 2), 1, 0},
                                                      {Index3(1, 0, 3), 1, 0}});
    FaciesIntervals intervals;
    // The first piece takes records 0 to 2, which are layers 0 and 1 with the sideways step
    // counted once. That is why it is deviated and ends at index 2; the second piece holds layers
    // 2 and 3.
    ASSERT_EQ(intervals.build(1, UNDEF_INT, records, nullptr, 2, nullptr), 2);
    EXPECT_EQ(intervals[0].getMaxIndex(), 2);
    EXPECT_TRUE(intervals[0].isDeviated());
    EXPECT_EQ(intervals[1].getMinIndex(), 3);
    EXPECT_EQ(intervals[1].getThickness(), 2);
}

TEST(FaciesIntervalsTest, LimitBelowOneSplitsAsOne) {
    const Cell3InfoArray records = intervalRecordsOf(intervalWellOf(0, 0, 0, {1, 1, 1}, 0));
    FaciesIntervals intervals;
    // A limit of 0 behaves as 1, so each of the three layers becomes its own interval.
    EXPECT_EQ(intervals.build(1, UNDEF_INT, records, nullptr, 0, nullptr), 3);
}

TEST(FaciesIntervalsTest, TopCodeThicknessFollowsTheTopRunOnly) {
    const Cell3InfoArray records = intervalRecordsOf(intervalWellOf(0, 0, 0, {1, 1, 2, 1}, 0));
    auto facies = IntProperty::createByCellSize(Index3(1, 1, 4));
    for (const Cell3Info& r : records) facies->setIntAt(r.getCell(), r.getIntValue());
    // The interval is built by hand: the constructor and grow take a cell, its code, a flag set
    // here when the code is 1, and the record index.
    FaciesInterval t(records[0].getCell(), 1, true, 0);
    for (int r = 1; r < 4; ++r)
        t.grow(records[r].getCell(), records[r].getIntValue(), records[r].getIntValue() == 1, r);
    // The top run of code 1 is records 0 and 1, stopped by the 2 at record 2, so the thickness is
    // 2; the later 1 at record 3 does not count.
    EXPECT_EQ(t.getTopCodeThickness(records, facies.get()), 2);
    // The codes are read from the facies property, not from the records: once the top cell holds 2
    // there is no top run and the result is 0.
    facies->setIntAt(Index3(0, 0, 0), 2);
    EXPECT_EQ(t.getTopCodeThickness(records, facies.get()), 0);
}

TEST(FaciesIntervalsTest, MoveRandomToFrontOnOneIntervalChangesNothing) {
    const Cell3InfoArray records = intervalRecordsOf(intervalWellOf(0, 0, 0, {1}, 0));
    FaciesIntervals intervals;
    intervals.build(1, UNDEF_INT, records, nullptr, 5, nullptr);
    // The scripted draw 0.9 feeds the next random number, and clearing it afterwards returns later
    // tests to normal draws; with one interval there is nothing to reorder.
    rnd::scriptDraws({0.9});
    intervals.moveRandomToFront();
    rnd::clearScriptedDraws();
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(intervals[0].getMinIndex(), 0);
}

// ---- the kriging statics of the channels ----

TEST(ChannelKrigingTest, CovarianceModels) {
    using fluvial::AdaptiveChannel;
    // At equal points the covariance is 1. With model 0, a unit step along y gives exp(-1) and
    // along x exp(-4), so the first range acts along y; a quarter turn of the angle swaps the two.
    EXPECT_EQ(AdaptiveChannel::getVar(2, 1, 0, 3, 4, 3, 4, 0), 1.0);
    EXPECT_NEAR(AdaptiveChannel::getVar(2, 1, 0, 0, 0, 0, 1, 0), std::exp(-1.0), 1e-7);  // along y: rangeA
    EXPECT_NEAR(AdaptiveChannel::getVar(2, 1, 0, 0, 0, 1, 0, 0), std::exp(-4.0), 1e-7);
    const double quarter = 1.5707963267948966;
    EXPECT_NEAR(AdaptiveChannel::getVar(2, 1, quarter, 0, 0, 1, 0, 0), std::exp(-1.0), 1e-7);
    EXPECT_NEAR(AdaptiveChannel::getVar(2, 1, quarter, 0, 0, 0, 1, 0), std::exp(-4.0), 1e-7);
    // Model 1 is 0 at distances 1 and 3. At 0.5 it matches the spherical form 1 - 1.5h + 0.5h^3
    // with h = 0.5; for model 7 the test expects 1.
    EXPECT_EQ(AdaptiveChannel::getVar(1, 1, 0, 0, 0, 1, 0, 1), 0.0);
    EXPECT_EQ(AdaptiveChannel::getVar(1, 1, 0, 0, 0, 3, 0, 1), 0.0);
    EXPECT_NEAR(AdaptiveChannel::getVar(1, 1, 0, 0, 0, 0.5, 0, 1), 1 - 0.75 + 0.0625, 1e-7);
    EXPECT_EQ(AdaptiveChannel::getVar(1, 1, 0, 0, 0, 0.5, 0, 7), 1.0);
}

TEST(ChannelKrigingTest, GaussJReportsSingularSystems) {
    double r0[2] = {0, 0}, r1[2] = {0, 0};
    double* zero[2] = {r0, r1};
    double b[2] = {1, 1};
    // An all-zero matrix is expected to return -2, and two equal rows some nonzero code; the later
    // tests treat a zero return as a solved system.
    EXPECT_EQ(fluvial::AdaptiveChannel::gaussJ(zero, 2, b), -2);
    double e0[2] = {1, 2}, e1[2] = {1, 2};
    double* equalRows[2] = {e0, e1};
    double c[2] = {1, 1};
    EXPECT_NE(fluvial::AdaptiveChannel::gaussJ(equalRows, 2, c), 0);
}

TEST(ChannelKrigingTest, OrdinaryKrigingHonoursItsData) {
    using fluvial::AdaptiveChannel;
    const auto solve = [](double tx, double ty, std::vector<double>& weights, std::vector<double>& covariances) {
        // Three data points at (0, 0), (3, 1) and (1, 4), plus the target in slot 3. The fourth
        // row and column of the 4 x 4 system carry the ordinary kriging condition that the weights
        // sum to 1, which the first check confirms.
        double x[4] = {0, 3, 1, tx}, y[4] = {0, 1, 4, ty};
        std::vector<double> values(16);
        double* rows[4] = {&values[0], &values[4], &values[8], &values[12]};
        AdaptiveChannel::buildKrigA(5, 3, 0.3, 3, x, y, rows, 0);
        weights.assign(4, 0.0);
        AdaptiveChannel::buildKrigB(5, 3, 0.3, 3, x, y, weights.data(), 0);
        // gaussJ replaces the right-hand side with the weights, so the covariances it started from
        // are copied first for getStdv.
        covariances = weights;
        return AdaptiveChannel::gaussJ(rows, 4, weights.data());
    };
    std::vector<double> w, cov;
    ASSERT_EQ(solve(1.5, 1.5, w, cov), 0);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-9);
    // With the target on the second datum at (3, 1), kriging returns that datum exactly: weight 1
    // there and 0 elsewhere, an estimate of 20 from the values 10, 20, 30, and zero standard
    // deviation.
    ASSERT_EQ(solve(3, 1, w, cov), 0);
    EXPECT_NEAR(w[1], 1.0, 1e-9);
    EXPECT_NEAR(w[0], 0.0, 1e-9);
    const double values[3] = {10, 20, 30};
    EXPECT_NEAR(AdaptiveChannel::getEstim(3, w.data(), values), 20.0, 1e-7);
    EXPECT_NEAR(AdaptiveChannel::getStdv(3, w.data(), cov.data()), 0.0, 1e-6);
}

TEST(ChannelKrigingTest, ReplayedEliminationGivesBitIdenticalWeights) {
    using fluvial::AdaptiveChannel;
    // Seven data points and the kriging condition give an 8 x 8 system; slot m of x and y holds
    // the target, which is (0, 0) while the matrix is built.
    const int m = 7, size = m + 1;
    double x[size] = {0, 13, 4, 25, 9, 31, 17, 0}, y[size] = {2, 5, 21, 8, 14, 27, 3, 0};
    std::vector<double> values(size * size), work(size * size);
    std::vector<double*> rows(size), workRows(size);
    for (int r = 0; r < size; ++r) {
        rows[r] = &values[r * size];
        workRows[r] = &work[r * size];
    }
    AdaptiveChannel::buildKrigA(12, 12, 0, m, x, y, rows.data(), 0);
    // The rows point into work, which elimination overwrites, so values keeps the original matrix
    // and is copied back before every direct solve.
    work = values;
    // recordGaussJ eliminates the matrix once and keeps its steps; replayGaussJ then applies those
    // steps to a right-hand side alone.
    const AdaptiveChannel::GaussJRecord record = AdaptiveChannel::recordGaussJ(workRows.data(), size);
    ASSERT_EQ(record.result, 0);
    for (int target = 0; target < 25; ++target) {
        // Targets run over a 5 x 5 lattice with x = (target % 5) * 7.5 and y = (target / 5) * 6.5;
        // for example, target 7 is at (15, 6.5).
        x[m] = target % 5 * 7.5;
        y[m] = target / 5 * 6.5;
        std::vector<double> fresh(size), replayed(size);
        AdaptiveChannel::buildKrigB(12, 12, 0, m, x, y, fresh.data(), 0);
        replayed = fresh;
        work = values;
        ASSERT_EQ(AdaptiveChannel::gaussJ(workRows.data(), size, fresh.data()), 0);
        ASSERT_EQ(AdaptiveChannel::replayGaussJ(record, replayed.data()), 0);
        // Vector equality compares exact doubles, so the replay must give the same bits as the
        // direct solve, not just close values.
        EXPECT_EQ(fresh, replayed) << target;
    }
    double singular[4] = {1, 1, 1, 1};
    double* singularRows[2] = {&singular[0], &singular[2]};
    double rhs[2] = {3, 4};
    const AdaptiveChannel::GaussJRecord failed = AdaptiveChannel::recordGaussJ(singularRows, 2);
    EXPECT_NE(failed.result, 0);
    // A failed record replays as the same failure code and leaves the right-hand side as it was.
    EXPECT_EQ(AdaptiveChannel::replayGaussJ(failed, rhs), failed.result);
    EXPECT_EQ(rhs[0], 3.0);
}

// A pass has 200 tries and 20 more per insertion; 100 insertions in a row that leave the interval count
// unchanged end it, and a changed count starts the run again.
TEST(IntervalPassBudgetTest, TriesGrowPerInsertionUntilTheInsertionsStall) {
    // The budget starts from an interval count of 5. With n insertions the pass has 200 + 20 n
    // tries: 200 at first and 2180 after 99.
    IntervalPassBudget budget(5);
    EXPECT_TRUE(budget.hasTry(199));
    EXPECT_FALSE(budget.hasTry(200));
    for (int n = 0; n < 99; ++n) ASSERT_TRUE(budget.countInsertion(5)) << n;
    EXPECT_TRUE(budget.hasTry(200 + 99 * 20 - 1));
    EXPECT_FALSE(budget.hasTry(200 + 99 * 20));
    // Going from 5 to 4 intervals counts as a change, so the stall run restarts; 99 more unchanged
    // insertions pass and the 100th ends the pass.
    EXPECT_TRUE(budget.countInsertion(4));
    for (int n = 0; n < 99; ++n) ASSERT_TRUE(budget.countInsertion(4)) << n;
    EXPECT_FALSE(budget.countInsertion(4));
}

// A deviated interval is tried at a column that keeps its extent inside the box; a vertical one anywhere.
TEST(IntervalPassBudgetTest, DeviatedIntervalColumnKeepsItsExtentInsideTheBox) {
    // The box spans columns 10 to 14, rows 20 to 22 and layers 3 to 9. The deviated interval
    // reaches 2 columns and 1 row from its top, and in all 200 draws it is expected at (12, 21,
    // 3), where that reach ends on the far corner (14, 22). Both kinds of interval start on the
    // box's top layer, 3.
    const Windex3 box{Index3(10, 20, 3), Index3(14, 22, 9)};
    FaciesInterval deviated(Index3(0, 0, 0), 1, true, 0);
    deviated.grow(Index3(2, 1, 1), 1, true, 1);
    FaciesInterval vertical(Index3(0, 0, 0), 1, true, 0);
    bool edgeSeen = false;
    for (int n = 0; n < 200; ++n) {
        EXPECT_EQ(getIntervalInsertionCell(box, deviated), Index3(12, 21, 3));
        const Index3 v = getIntervalInsertionCell(box, vertical);
        EXPECT_TRUE(v.i >= 10 && v.i <= 14 && v.j >= 20 && v.j <= 22 && v.k == 3);
        // edgeSeen shows that the vertical draws reach the edge columns 10 and 14 and are not kept
        // off the box boundary.
        edgeSeen = edgeSeen || v.i == 10 || v.i == 14;
    }
    EXPECT_TRUE(edgeSeen);
}

}  // namespace
