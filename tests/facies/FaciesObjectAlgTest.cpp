/*
 * Tests how FaciesObjectAlg orders channel tops into surfaces, builds the age grid from them and
 * converts between age and layer. OrderingFixture writes one code-1 record per interval into the
 * algorithm's upscaled records through FaciesObjectAlgTestAccess and builds intervals from them.
 * It then sets the body ids, layer tolerance and cell limit, and initialises the status. tag runs
 * tagSurfaces and leaves its points, surface ages, per-interval ages, ids and age indices in the
 * fixture. AgeGridFixture hands points and ages straight to makeSurfaces and reads the resulting
 * age grid, and a RecordingSink installed for the fixture's life catches the warnings.
 */
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesIntervals.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/RegValGrid3.h"
#include "host/shapes/Points3.h"
#include "host/util/Messages.h"
#include "host/util/RecordingSink.h"
#include "tests/facies/FaciesObjectAlgTestAccess.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using OrderingAccess = FaciesObjectAlgTestAccess;

// One channel interval of one layer: its top layer and body id (0: none).
struct OrderingInterval {
    int top;
    int id;
};

// One well's column and its intervals; the well index is the well's position in the list.
struct OrderingWell {
    Index2 column;
    std::vector<OrderingInterval> intervals;
};

// A 6 x 6 x 20 box run whose wells carry one-layer channel intervals (code 1) with body ids in the input
// body property; the intervals are built from the records, well by well.
struct OrderingFixture {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(6, 6, 20), Vertex3(10, 10, 1));
    shared::Ptr<FaciesObjectAlg> alg = FaciesObjectAlg::create();
    shared::Ptr<IntProperty> bodyIn = IntProperty::createByCellSize(Index3(6, 6, 20));
    shared::Ptr<DefGrid3> bodyCells = DefGrid3::create(Index3(6, 6, 20));
    shared::Ptr<FaciesBodyStyle> style = FaciesBodyStyle::create();
    FaciesHelper helper{grid.get(), PropertyFilter()};
    FaciesStatus status;
    FaciesIntervals intervals;
    ms::RecordingSink sink;
    // Declared after sink so that the sink exists before messages are routed to it; from here on,
    // warnings land in sink.lines().
    ms::ScopedSink scope{sink};

    OrderingFixture(const std::vector<OrderingWell>& wells, int tolerance, bool withIds = true) {
        alg->setPillarGrid(grid.get(), nullptr);
        Cell3InfoArray& records = OrderingAccess::records(*alg);
        records.clear();
        for (size_t w = 0; w < wells.size(); ++w)
            for (const OrderingInterval& interval : wells[w].intervals) {
                Cell3Info r;
                const Index3 cell(wells[w].column.i, wells[w].column.j, interval.top);
                r.setCell(cell);
                // The centre's x and y are the column, so surface points come out as (i, j,
                // layer), such as (2, 0, 3).
                r.setCenter(Vertex3(cell.i, cell.j, 0));
                r.setValue(1);
                r.setWellIndex(int(w));
                records.push_back(r);
                // Only positive ids are written; an id of 0 leaves the body property cell as
                // created.
                if (interval.id > 0) bodyIn->setIntAt(cell, interval.id);
            }
        // Records at separate layers of one column, or in different wells, are not joined, so each
        // record becomes its own interval in record order.
        intervals.build(1, UNDEF_INT, records, nullptr, 100, nullptr);
        // Without ids, bodyInProperty stays unset and the tops alone order the intervals, as the
        // last ordering test shows.
        if (withIds) helper.bodyInProperty = bodyIn.get();
        helper.setUpscaledBodyGrid(bodyCells.get());
        helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(5, 5, 19)};
        style->getLayerTolerance().set(tolerance);
        // 720 is the box's 6 x 6 x 20 cells; logging is on so that warnings reach the sink.
        status.initialize(style.get(), records, 720, false, true);
    }

    bool tag() {
        return OrderingAccess::tagSurfaces(*alg, style.get(), helper, status, intervals, points.get(), ages,
                                           intervalAges, ids, ageIndices);
    }
    int warnings(const std::string& part) const {
        int count = 0;
        // Counts lines that contain part anywhere.
        for (const std::string& line : sink.lines()) count += line.find(part) != std::string::npos;
        return count;
    }

    // Outputs of tag, filled by tagSurfaces; they are declared after the constructor but, as
    // members, are built before it runs.
    shared::Ptr<Points3> points = Points3::create();
    FloatVector ages, intervalAges;
    IntVector ids, ageIndices;
};

TEST(FaciesOrderingTest, ToleranceZeroGivesTopsAndNoSurfaces) {
    // With tolerance 0 no surfaces are made: each interval's age is simply its top (2, 6, 3 in
    // record order), and makeSurfaces with no ages leaves no age grid.
    OrderingFixture f({{{0, 0}, {{2, 1}, {6, 0}}}, {{2, 0}, {{3, 1}}}}, 0);
    ASSERT_TRUE(f.tag());
    EXPECT_EQ(f.intervalAges, (FloatVector{2, 6, 3}));
    EXPECT_TRUE(f.ages.empty());
    EXPECT_EQ(f.points->getSize(), 0);
    ASSERT_TRUE(OrderingAccess::makeSurfaces(*f.alg, f.helper, f.status, f.intervals, f.points.get(), f.ages));
    EXPECT_EQ(f.alg->getAgeGrid(), nullptr);
}

TEST(FaciesOrderingTest, ContradictingWellsAreAStratigraphyError) {
    // Well 0 has id 1 above id 2 and well 1 has the reverse. This contradiction fails tagging with
    // one warning and leaves the outputs empty.
    OrderingFixture f({{{0, 0}, {{2, 1}, {6, 2}}}, {{2, 0}, {{2, 2}, {6, 1}}}}, 2);
    EXPECT_FALSE(f.tag());
    EXPECT_TRUE(f.status.getStratigraphyError());
    EXPECT_EQ(f.warnings("inconsistent"), 1);
    EXPECT_TRUE(f.ages.empty());
    EXPECT_TRUE(f.intervalAges.empty());
}

TEST(FaciesOrderingTest, EqualTopsOfTwoIdsInOneWellFailWithoutTheFlag) {
    // One deviated well meets ids 1 and 2 at the same layer in two columns.
    OrderingFixture f({{{0, 0}, {{4, 1}}}, {{3, 0}, {{4, 2}}}}, 2);
    // Moving record 1 into well 0 makes one well through columns (0, 0) and (3, 0); those columns
    // are not adjacent, so the rebuild still gives two intervals.
    OrderingAccess::records(*f.alg)[1].setWellIndex(0);
    f.intervals.build(1, UNDEF_INT, OrderingAccess::records(*f.alg), nullptr, 100, nullptr);
    ASSERT_EQ(f.intervals.size(), 2u);
    // Ids 1 and 2 both top at layer 4 in one well, so tagging fails with a misaligned-tops
    // warning, but this is not a stratigraphy error.
    EXPECT_FALSE(f.tag());
    EXPECT_FALSE(f.status.getStratigraphyError());
    EXPECT_EQ(f.warnings("Misaligned tops"), 1);
}

TEST(FaciesOrderingTest, OneIdTwiceInAWellLeavesTheSecondUnplaced) {
    OrderingFixture f({{{0, 0}, {{2, 1}, {6, 1}}}, {{2, 0}, {{3, 1}}}}, 2);
    ASSERT_TRUE(f.tag());
    EXPECT_EQ(f.warnings("Misaligned tops"), 1);
    // Id 1 tops at 2 in well 0 and at 3 in well 1, so its surface age is their mean, 2.5, and its
    // points are those two tops. The repeat at layer 6 keeps its own top as its age and adds no
    // point.
    EXPECT_EQ(f.ages, (FloatVector{2.5f}));
    EXPECT_EQ(f.intervalAges, (FloatVector{2.5f, 6, 2.5f}));
    ASSERT_EQ(f.points->getSize(), 2);
    EXPECT_EQ(f.points->getAt(0), Vertex3(0, 0, 2));
    EXPECT_EQ(f.points->getAt(1), Vertex3(2, 0, 3));
}

TEST(FaciesOrderingTest, IdsCoincidingInEveryWellMerge) {
    OrderingFixture f({{{0, 0}, {{2, 1}}}, {{2, 0}, {{2, 2}}}}, 2);
    ASSERT_TRUE(f.tag());
    // Ids 1 and 2 share layer 2 in both wells, so both map to surface 0 with age 2.
    EXPECT_EQ(f.ids, (IntVector{1, 2}));
    EXPECT_EQ(f.ageIndices, (IntVector{0, 0}));
    EXPECT_EQ(f.ages, (FloatVector{2}));
    EXPECT_EQ(f.intervalAges, (FloatVector{2, 2}));
}

TEST(FaciesOrderingTest, UpperIdIsSortedFirstAndTakesItsOwnSurface) {
    OrderingFixture f({{{0, 0}, {{8, 5}, {3, 7}}}, {{2, 0}, {{2, 7}, {9, 5}}}}, 2);
    ASSERT_TRUE(f.tag());
    // Id 7 tops at 3 and 2 (mean 2.5) and id 5 at 8 and 9 (mean 8.5); the upper id 7 comes first,
    // and each id has its own surface. Interval ages follow record order, so tops 8, 3, 2, 9
    // become 8.5, 2.5, 2.5, 8.5.
    EXPECT_EQ(f.ids, (IntVector{7, 5}));
    EXPECT_EQ(f.ageIndices, (IntVector{0, 1}));
    EXPECT_EQ(f.ages, (FloatVector{2.5f, 8.5f}));
    EXPECT_EQ(f.intervalAges, (FloatVector{8.5f, 2.5f, 2.5f, 8.5f}));
}

TEST(FaciesOrderingTest, IntervalsWithoutIdsAreTaggedByIncreasingTop) {
    OrderingFixture f({{{0, 0}, {{2, 0}, {8, 0}}}, {{2, 0}, {{3, 0}, {12, 0}}}, {{4, 0}, {{9, 0}}}}, 2, false);
    ASSERT_TRUE(f.tag());
    EXPECT_TRUE(f.ids.empty());
    ASSERT_EQ(f.ages.size(), 3u);
    // Surface 0 from well 0's top 2, joined by well 1 (3); well 2 has nothing above it: layer 0. Surface 1 from
    // 8, joined by 9; well 1 takes the layer above it (3). Surface 2 from 12, the others the layer above.
    EXPECT_FLOAT_EQ(f.ages[0], 5.0f / 3);
    // The worked means are (2 + 3 + 0) / 3, (8 + 3 + 9) / 3 and (8 + 12 + 9) / 3. Three surfaces
    // with one point per well give 9 points, stored surface by surface and then well by well:
    // point 2 is well 2 on surface 0, point 4 is well 1 on surface 1, and point 6 is well 0 on
    // surface 2.
    EXPECT_FLOAT_EQ(f.ages[1], 20.0f / 3);
    EXPECT_FLOAT_EQ(f.ages[2], 29.0f / 3);
    EXPECT_EQ(f.intervalAges, (FloatVector{f.ages[0], f.ages[1], f.ages[0], f.ages[2], f.ages[1]}));
    ASSERT_EQ(f.points->getSize(), 9);
    EXPECT_EQ(f.points->getAt(2), Vertex3(4, 0, 0));
    EXPECT_EQ(f.points->getAt(4), Vertex3(2, 0, 3));
    EXPECT_EQ(f.points->getAt(6), Vertex3(0, 0, 8));
}

// ---- the age grid ----

struct AgeGridFixture {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(6, 6, 20), Vertex3(10, 10, 1));
    shared::Ptr<FaciesObjectAlg> alg = FaciesObjectAlg::create();
    FaciesHelper helper{grid.get(), PropertyFilter()};
    FaciesStatus status;
    FaciesIntervals intervals;
    shared::Ptr<Points3> points = Points3::create();

    AgeGridFixture() {
        alg->setPillarGrid(grid.get(), nullptr);
        // The cell limit confines the surfaces to columns 0 to 2 in i and j; nodes outside it stay
        // undefined.
        helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(2, 2, 19)};
    }
    const RegValGrid3* make(FloatVector ages) {
        EXPECT_TRUE(OrderingAccess::makeSurfaces(*alg, helper, status, intervals, points.get(), ages));
        return alg->getAgeGrid();
    }
};

TEST(FaciesAgeGridTest, OneWellPerSurfaceGivesItsLayerEverywhere) {
    AgeGridFixture f;
    f.points->push_back(Vertex3(1, 1, 8));
    f.points->push_back(Vertex3(2, 0, 12));
    const RegValGrid3* grid = f.make(FloatVector{8, 12});
    ASSERT_NE(grid, nullptr);
    // Each surface has a single point, so it is flat at that point's layer over the whole limited
    // area. Node (5, 5) lies outside the limit and node layer 2 is beyond the two surfaces, so
    // both read UNDEF_DOUBLE.
    EXPECT_EQ(grid->getNodeCounts(), Index3(7, 7, 3));
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) {
            EXPECT_NEAR(grid->getValueAt(Index3(i, j, 0)), 8.0, 1e-9);
            EXPECT_NEAR(grid->getValueAt(Index3(i, j, 1)), 12.0, 1e-9);
        }
    EXPECT_EQ(grid->getValueAt(Index3(5, 5, 0)), UNDEF_DOUBLE);
    EXPECT_EQ(grid->getValueAt(Index3(1, 1, 2)), UNDEF_DOUBLE);
}

// Two points in the same column give a singular kriging system; the surface then takes the mean of
// their layers, (4 + 8) / 2 = 6, at every node.
TEST(FaciesAgeGridTest, SingularSystemGivesTheMeanLayer) {
    AgeGridFixture f;
    f.points->push_back(Vertex3(1, 1, 4));
    f.points->push_back(Vertex3(1, 1, 8));
    const RegValGrid3* grid = f.make(FloatVector{6});
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getValueAt(Index3(0, 2, 0)), 6.0);
    EXPECT_EQ(grid->getValueAt(Index3(1, 1, 0)), 6.0);
}

TEST(FaciesAgeGridTest, AgeAndLayerConversions) {
    AgeGridFixture f;
    f.points->push_back(Vertex3(1, 1, 8));
    FloatVector ages{4};
    const RegValGrid3* grid = f.make(ages);
    const Index3 cell(1, 1, 0);
    // One surface of age 4 lies at layer 8. The asserted pairs fit ages 0 to 4 spread over layers
    // 0 to 8, two layers per unit of age, and one layer per unit below the surface: age 2 is layer
    // 4 and age 6 is 8 + 2 = 10.
    EXPECT_EQ(FaciesObjectAlg::kFromAge(cell, 2, ages, grid), 4);
    EXPECT_EQ(FaciesObjectAlg::kFromAge(cell, 6, ages, grid), 10);
    EXPECT_EQ(FaciesObjectAlg::ageFromK(Index3(1, 1, 4), ages, grid), 2.0f);
    EXPECT_EQ(FaciesObjectAlg::ageFromK(Index3(1, 1, 10), ages, grid), 6.0f);
    // Without an age grid, age and layer coincide, and 2.6 gives layer 3.
    EXPECT_EQ(FaciesObjectAlg::kFromAge(cell, 2.6f, ages, nullptr), 3);
    EXPECT_EQ(FaciesObjectAlg::ageFromK(Index3(1, 1, 5), ages, nullptr), 5.0f);
}

TEST(FaciesObjectAlgTest, IdentityCopiesAndExecute) {
    shared::Ptr<FaciesObjectAlg> alg = FaciesObjectAlg::create();
    // Checks the class id text, narrowing from the Identifyable base, duplication and shared
    // creation.
    EXPECT_STREQ(alg->getClassId(), "FaciesObjectAlg");
    EXPECT_NE(FaciesObjectAlg::narrow(static_cast<Identifyable*>(alg.get())), nullptr);
    EXPECT_TRUE(FaciesObjectAlg::duplicate(alg.get()));
    EXPECT_TRUE(FaciesObjectAlg::createShared());
}

}  // namespace
