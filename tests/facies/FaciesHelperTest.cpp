/*
 * Unit tests for FaciesHelper, built on a fixture that wires one box grid, its integer and float
 * output properties, a facies status and a helper together. Table-driven cases cover how setCodeAt
 * decides whether to write or keep a cell's code and its body, azimuth, intra, age and channel
 * outputs, and how the intra value is measured. Other tests cover the azimuth and body writers,
 * the age store shared by copies, amplitudeCorrect, random start cells, the closest-centre search
 * and its cache, vertical trend normalisation, the horizontal and fairway acceptance draws, and
 * probability range checks. Where an outcome depends on a random draw, the draws are fixed with
 * rnd::scriptDraws and cleared afterwards so later calls draw freely.
 */
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid2d/ValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Surface.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// Facies codes written as channel and levee; the body value 9 is what status reports, so every
// body write that goes through is expected to store 9.
constexpr int kHelperChannel = 1;
constexpr int kHelperLevee = 2;
constexpr int kHelperBody = 9;

// A 4 x 3 x 8 box (cells 10 x 10 x 2) with facies, body, azimuth and intra outputs and a status whose body
// index is 9.
struct HelperFixture {
    // Every property and DefGrid3 here has the same 4 x 3 x 8 cell count, so one linear index n
    // addresses the same cell in all of them (96 cells, n from 0 to 95).
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(4, 3, 8), Vertex3(10, 10, 2));
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(Index3(4, 3, 8));
    shared::Ptr<IntProperty> body = IntProperty::createByCellSize(Index3(4, 3, 8));
    shared::Ptr<FloatProperty> azimuth = FloatProperty::createByCellSize(Index3(4, 3, 8));
    shared::Ptr<FloatProperty> intra = FloatProperty::createByCellSize(Index3(4, 3, 8));
    shared::Ptr<DefGrid3> wells = DefGrid3::create(Index3(4, 3, 8));
    shared::Ptr<DefGrid3> unmatched = DefGrid3::create(Index3(4, 3, 8));
    shared::Ptr<DefGrid3> channel = DefGrid3::create(Index3(4, 3, 8));
    FaciesStatus status;
    int bodyIndex = kHelperBody;
    // Built with a default PropertyFilter; CanSetCodeAtOnlyStopsAtWellCellsOfAnotherCode swaps in
    // a filter grid.
    FaciesHelper helper{grid.get(), PropertyFilter()};

    // Wells and channel cells start all undefined so that a test defines only the cells it needs;
    // the unmatched grid is left as created.
    HelperFixture() {
        wells->setAllCellDefs(false);
        channel->setAllCellDefs(false);
        status.setIndexInBodyProperty(&bodyIndex);
        // helper.status holds the address of this object's own status member, so a copy of the
        // fixture would leave its helper pointing at the original's status.
        helper.status = &status;
        helper.faciesProperty = facies.get();
        helper.bodyIntProperty = body.get();
        helper.azimuthProperty = azimuth.get();
        helper.intraProperty = intra.get();
        helper.faciesCode = kHelperChannel;
        helper.leveeCode = kHelperLevee;
        // Inclusive limits spanning the whole box: i 0..3, j 0..2, k 0..7.
        helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(3, 2, 7)};
    }
    int indexOf(const Index3& cell) const { return facies->getCellIndex(cell); }
};

// One row of the setCodeAt rule table: the cell's state before the call, what is written, and what
// the test expects afterwards.
struct SetCodeCase {
    std::string name;
    int code;      // the cell's code before
    bool well;     // an upscaled well cell
    int cellAge;   // age before
    int write;     // code written
    int age;       // age written
    bool erode;    // erodeChannels
    bool written;  // body, azimuth, intra and age written
    // Expected facies code after the call and the expected increase of changedCells (0 or 1).
    int codeAfter;
    int changed;
};

// U, C and L are shorthands for the undefined, channel and levee codes. The rows show the ages
// compared: a cell already at age 5 or 7 keeps a code other than levee against a write of age 7,
// while an age-5 levee gives way to a channel unless erodeChannels is set. A levee write covers a
// channel only with erosion and a defined age. A well cell keeps an undefined code but its outputs
// are still written.
std::vector<SetCodeCase> setCodeCases() {
    const int U = UNDEF_INT, C = kHelperChannel, L = kHelperLevee;
    return {
        {"well cell of undefined code keeps it", U, true, U, C, 7, false, true, U, 0},
        {"cell holding the code", C, true, U, C, 7, false, true, C, 0},
        {"free cell takes the code", U, false, U, C, 7, false, true, C, 1},
        {"older cell is kept", 3, false, 5, C, 7, false, false, 3, 0},
        {"cell of the same age is kept", 3, false, 7, C, 7, false, false, 3, 0},
        {"older levee taken by a channel without erosion", L, false, 5, C, 7, false, true, C, 1},
        {"older levee kept from a channel with erosion", L, false, 5, C, 7, true, false, L, 0},
        {"levee never covers a channel without erosion", C, false, U, L, 7, false, false, C, 0},
        {"levee never covers a levee without erosion", L, false, U, L, 7, false, false, L, 0},
        {"levee never covers a channel of its own age", C, false, U, L, U, true, false, C, 0},
        {"levee covers a channel with erosion", C, false, U, L, 7, true, true, L, 1},
        {"well cell of another code is left", 3, true, U, C, 7, false, false, 3, 0},
    };
}

class FaciesHelperSetCode : public ::testing::TestWithParam<SetCodeCase> {};

TEST_P(FaciesHelperSetCode, Rules) {
    const SetCodeCase& c = GetParam();
    HelperFixture f;
    const Index3 cell(1, 1, 4);
    const int n = f.indexOf(cell);
    f.facies->setIntAt(n, c.code);
    f.wells->setCellDefAt(n, c.well);
    // The wells grid is registered with true and the unmatched grid with false; the last
    // expectation relies on the unmatched grid losing the cell only when it already held the
    // written code.
    f.helper.setUpscaleGrid(f.wells.get(), true);
    f.helper.setUpscaleGrid(f.unmatched.get(), false);
    f.helper.channelCells = f.channel.get();
    f.helper.erodeChannels = c.erode;
    f.helper.setAgeAt(cell, c.cellAge);
    // Preset to 5 so the check measures the increment made by this one call rather than an
    // absolute count.
    f.helper.changedCells = 5;
    // Azimuth 30 is written as 30.0f. With top 3 and base 5 around k = 4 the intra value expected
    // is 0.5, and the age written is the row's age.
    f.helper.setCodeAt(cell, c.write, 30.0, 0, 3, 5, c.age);
    EXPECT_EQ(f.facies->getIntAt(n), c.codeAfter);
    EXPECT_EQ(f.helper.changedCells, 5 + c.changed);
    EXPECT_EQ(f.body->getIntAt(n), c.written ? kHelperBody : UNDEF_INT);
    EXPECT_EQ(f.azimuth->getFloatAt(n), c.written ? 30.0f : UNDEF_FLOAT);
    EXPECT_EQ(f.helper.getAgeAt(cell), c.written ? c.age : c.cellAge);
    EXPECT_EQ(f.intra->getFloatAt(n), c.written ? 0.5f : UNDEF_FLOAT);
    EXPECT_EQ(f.channel->isCellDefAt(n), c.written);
    // Only a cell that already held the written code leaves the unmatched set.
    EXPECT_EQ(f.unmatched->isCellDefAt(n), !(c.written && c.code == c.write));
}

// Each case is named from its description string through fixtures::caseName.
INSTANTIATE_TEST_SUITE_P(Cases, FaciesHelperSetCode, ::testing::ValuesIn(setCodeCases()),
                         [](const auto& info) { return fixtures::caseName(info.param.name); });

// canSetCodeAt returns false only when a well cell holds a defined code other than the requested
// one; channel cells and cells outside the filter are still allowed. matchedCells reaches 1 at the
// call where the well cell already holds the channel code, and none of the later calls adds to it.
TEST(FaciesHelperTest, CanSetCodeAtOnlyStopsAtWellCellsOfAnotherCode) {
    HelperFixture f;
    const Index3 cell(2, 1, 3);
    const int n = f.indexOf(cell);
    EXPECT_TRUE(f.helper.canSetCodeAt(cell, kHelperChannel));  // no well cells
    f.wells->setCellDefAt(n, true);
    f.helper.setUpscaleGrid(f.wells.get(), true);
    EXPECT_TRUE(f.helper.canSetCodeAt(cell, kHelperChannel));             // undefined code
    // Cell (0,0,0) is not a well cell, so the well rule does not apply there.
    EXPECT_TRUE(f.helper.canSetCodeAt(Index3(0, 0, 0), kHelperChannel));  // off the wells
    f.facies->setIntAt(n, kHelperChannel);
    EXPECT_TRUE(f.helper.canSetCodeAt(cell, kHelperChannel));
    EXPECT_EQ(f.helper.matchedCells, 1);
    f.facies->setIntAt(n, 3);
    EXPECT_FALSE(f.helper.canSetCodeAt(cell, kHelperChannel));
    f.channel->setCellDefAt(n, true);
    f.helper.channelCells = f.channel.get();
    EXPECT_TRUE(f.helper.canSetCodeAt(cell, kHelperChannel));
    f.helper.channelCells = nullptr;
    auto outside = DefGrid3::create(Index3(4, 3, 8));
    // Leaving the cell undefined in this grid puts it outside the filter.
    outside->setCellDefAt(n, false);
    f.helper.filter = PropertyFilter(outside.get());
    EXPECT_TRUE(f.helper.canSetCodeAt(cell, kHelperChannel));
    EXPECT_EQ(f.helper.matchedCells, 1);
}

// A negative azimuth is stored shifted into the positive range: -30 becomes 330.
TEST(FaciesHelperTest, AzimuthWriter) {
    HelperFixture f;
    const int n = f.indexOf(Index3(1, 1, 0));
    f.helper.setAzimuthAt(n, -30.0);
    EXPECT_EQ(f.azimuth->getFloatAt(n), 330.0f);
    // With both centres the nearer centre wins a cell that holds an azimuth.
    f.helper.previousCenter = Vertex3(1, 1, 0);
    f.helper.currentCenter = Vertex3(3, 1, 0);
    f.helper.setAzimuthAt(n, 45.0);
    EXPECT_EQ(f.azimuth->getFloatAt(n), 330.0f);
    std::swap(f.helper.previousCenter, f.helper.currentCenter);
    f.helper.setAzimuthAt(n, 45.0);
    EXPECT_EQ(f.azimuth->getFloatAt(n), 45.0f);
    auto wellAzimuths = DefGrid3::create(Index3(4, 3, 8));
    // Once an upscaled azimuth grid is set, the write of 10 does not change the stored 45.
    f.helper.setUpscaledAzimuthGrid(wellAzimuths.get());
    f.helper.setAzimuthAt(n, 10.0);
    EXPECT_EQ(f.azimuth->getFloatAt(n), 45.0f);
}

// The undefined angle of a channel start centre, an infinity or a double beyond the float range used to be
// narrowed to float (undefined behaviour); they are stored as the undefined value.
TEST(FaciesHelperTest, RegressionAzimuthBeyondFloatRangeStoresUndefined) {
    // Each value is outside the float range or not finite; the first is UNDEF_DOUBLE converted
    // from radians to degrees by 180/π.
    HelperFixture f;
    const int n = f.indexOf(Index3(0, 0, 0));
    for (double z : {UNDEF_DOUBLE * 57.29577951308232, 1e300, -1e300, double(INFINITY), double(NAN)}) {
        // Reset to a defined value on every pass so an undefined value left by the previous input
        // cannot make the check pass.
        f.azimuth->setFloatAt(n, 1.0f);
        f.helper.setAzimuthAt(n, z);
        EXPECT_EQ(f.azimuth->getFloatAt(n), UNDEF_FLOAT) << z;
    }
}

// With the default bodyCode any code writes the status index 9; with bodyCode set to the channel
// code, a levee writes 0 and a channel writes 9. After an upscaled body grid is set, a levee write
// leaves 9 in place and getBodyAt reads it back.
TEST(FaciesHelperTest, BodyWriter) {
    HelperFixture f;
    const int n = f.indexOf(Index3(0, 1, 2));
    f.helper.setBodyAt(n, 4);
    EXPECT_EQ(f.body->getIntAt(n), kHelperBody);
    f.helper.bodyCode = kHelperChannel;
    f.helper.setBodyAt(n, kHelperLevee);
    EXPECT_EQ(f.body->getIntAt(n), 0);
    f.helper.setBodyAt(n, kHelperChannel);
    EXPECT_EQ(f.body->getIntAt(n), kHelperBody);
    auto wellBodies = DefGrid3::create(Index3(4, 3, 8));
    f.helper.setUpscaledBodyGrid(wellBodies.get());
    f.helper.setBodyAt(n, kHelperLevee);
    EXPECT_EQ(f.body->getIntAt(n), kHelperBody);
    EXPECT_EQ(f.helper.getBodyAt(n), kHelperBody);
}

struct IntraCase {
    std::string name;
    bool simbox, fromTop, relative;
    int k;
    float expected;
};

class FaciesHelperIntra : public ::testing::TestWithParam<IntraCase> {};

// The body runs from layer 3 to layer 5. For k = 4 the expected values match a centre offset of
// 1.5 layers from either end, 1.5 / 3 = 0.5 relative, and in depth 1.5 × 2 = 3.0 with cells 2
// thick (3.0 / 6 = 0.5 relative); k = 2 above the top gives 0.
TEST_P(FaciesHelperIntra, TopThreeBaseFive) {
    const IntraCase& c = GetParam();
    HelperFixture f;
    f.helper.intraSimbox = c.simbox;
    f.helper.intraFromTop = c.fromTop;
    f.helper.intraRelative = c.relative;
    const Index3 cell(2, 1, c.k);
    f.helper.setIntraAt(cell, 3, 5);
    EXPECT_NEAR(f.intra->getFloatAt(cell), c.expected, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaciesHelperIntra,
                         ::testing::Values(IntraCase{"simbox from top", true, true, false, 4, 1.5f},
                                           IntraCase{"simbox relative", true, true, true, 4, 0.5f},
                                           IntraCase{"simbox from base", true, false, false, 4, 1.5f},
                                           IntraCase{"above the top relative", true, true, true, 2, 0.0f},
                                           IntraCase{"depth from top", false, true, false, 4, 3.0f},
                                           IntraCase{"depth relative", false, true, true, 4, 0.5f}),
                         [](const auto& info) { return fixtures::caseName(info.param.name); });

// The copy's write at (1,2,3) is read through the original. Cell (9,0,0) lies outside the 4-cell i
// range and index -1 before the first cell; both read as undefined, and writes there or at index
// 96, one past the last cell, are not stored.
TEST(FaciesHelperTest, CopiesShareTheAgeProperty) {
    HelperFixture f;
    FaciesHelper copy = f.helper;
    copy.setAgeAt(Index3(1, 2, 3), 4);
    EXPECT_EQ(f.helper.getAgeAt(Index3(1, 2, 3)), 4);
    EXPECT_EQ(f.helper.getAgeAt(Index3(9, 0, 0)), UNDEF_INT);
    EXPECT_EQ(f.helper.getAgeAt(-1), UNDEF_INT);
    f.helper.setAgeAt(Index3(9, 0, 0), 3);
    f.helper.setAgeAt(4 * 3 * 8, 3);
    EXPECT_EQ(f.helper.getAgeAt(4 * 3 * 8), UNDEF_INT);
}

TEST(FaciesHelperTest, AmplitudeCorrect) {
    EXPECT_EQ(FaciesHelper::amplitudeCorrect(3.7, 10, 0), 3.7);
    EXPECT_NEAR(FaciesHelper::amplitudeCorrect(2.5, 10, 4), 2.0, 1e-12);
    EXPECT_NEAR(FaciesHelper::amplitudeCorrect(7.5, 10, 4), 8.0, 1e-12);
    EXPECT_NEAR(FaciesHelper::amplitudeCorrect(0, 10, 4), 0.0, 1e-12);
    EXPECT_NEAR(FaciesHelper::amplitudeCorrect(10, 10, 4), 10.0, 1e-12);
    double previous = -1.0;
    for (int s = 0; s <= 1000; ++s) {
        const double y = FaciesHelper::amplitudeCorrect(s / 100.0, 10, 4);
        EXPECT_GE(y, previous) << s;
        previous = y;
    }
    // The fraction is capped at 0.4999 for amplitudes above 0.9998 of the range.
    for (double x : {0.5, 3.0, 9.5})
        EXPECT_EQ(FaciesHelper::amplitudeCorrect(x, 10, 9.999), FaciesHelper::amplitudeCorrect(x, 10, 50));
}

// A one-row box gave range 0 to amplitudeCorrect, whose division made a NaN start cell.
TEST(FaciesHelperTest, RegressionAmplitudeCorrectOnEmptyRangeKeepsThePosition) {
    // A range of 0 returns the position unchanged instead of dividing by zero.
    EXPECT_EQ(FaciesHelper::amplitudeCorrect(0.0, 0.0, 4), 0.0);
    HelperFixture f;
    // A cellLimit one row high (j from 2 to 2) makes getStartCell work on an empty j range, so
    // every y must be exactly 2.
    f.helper.cellLimit = Windex3{Index3(0, 2, 0), Index3(3, 2, 7)};
    for (int draw = 0; draw < 20; ++draw) {
        const Vertex2 start = f.helper.getStartCell(3, 3);
        EXPECT_TRUE(std::isfinite(start.x) && std::isfinite(start.y));
        EXPECT_EQ(start.y, 2.0);
    }
}

// cellLimit reaches past the grid's 4 x 3 columns: i 2..10, j 3..7, k 1..6. Start cells must fall
// in x 2..11 and y 3..7, upper ends open, and getStartCellForTest in the inner box x 4..8, y 4..6.
TEST(FaciesHelperTest, StartCells) {
    HelperFixture f;
    f.helper.cellLimit = Windex3{Index3(2, 3, 1), Index3(10, 7, 6)};
    for (int draw = 0; draw < 300; ++draw) {
        const Vertex2 s = f.helper.getStartCell(0, 0);
        EXPECT_TRUE(s.x >= 2 && s.x < 11 && s.y >= 3 && s.y < 7) << s.x << " " << s.y;
        const Vertex2 t = f.helper.getStartCellForTest();
        EXPECT_TRUE(t.x >= 4 && t.x <= 8 && t.y >= 4 && t.y <= 6) << t.x << " " << t.y;
    }
    auto style = FaciesBodyStyle::create();
    double lo = 1e9, hi = -1e9;
    for (int draw = 0; draw < 500; ++draw) {
        const double k = f.helper.getStartCellK(style.get(), 3);
        lo = std::min(lo, k);
        hi = std::max(hi, k);
    }
    // With the default style k spreads below the top layer: the lowest draw lies between 1 - 0.49
    // - 2 = -1.49 and -0.99, and the highest lies above 6.0 and no higher than 6.51.
    EXPECT_GE(lo, 1 - 0.49 - 2);
    EXPECT_LT(lo, 1 - 0.49 - 1.5);
    EXPECT_LE(hi, 6.51);
    EXPECT_GT(hi, 6.0);
    // With the body inside at top and base, k stays in 0.51..4.51; testMode returns the fixed top
    // value 1 - 0.49 = 0.51.
    style->setInsideAtTop(true);
    style->setInsideAtBase(true);
    for (int draw = 0; draw < 200; ++draw) {
        const double k = f.helper.getStartCellK(style.get(), 3);
        EXPECT_TRUE(k >= 0.51 && k <= 4.51) << k;
    }
    f.helper.testMode = true;
    EXPECT_EQ(f.helper.getStartCellK(style.get(), 3), 1 - 0.49);
}

// Centres are defined at nodes (1,1) and (3,1), holding points (100,100) and (300,100). Both are
// one ring from (2,2); (300,100) is returned and stored in the cache, which still answers after
// both centres are undefined.
TEST(FaciesHelperTest, ClosestCellPositionSearchesHalfOpenRings) {
    HelperFixture f;
    auto centers = ValGrid2::create(Index2(5, 5));
    auto cache = ValGrid2::create(Index2(5, 5));
    cache->setAllNodeDefs(false);
    centers->setAllNodeDefs(false);
    for (const Index2 node : {Index2(1, 1), Index2(3, 1)}) {
        centers->setNodeDefAt(node, true);
        centers->setNodePoint(node, Vertex3(100.0 * node.i, 100.0 * node.j, 0));
    }
    f.helper.cellCenters = centers.get();
    f.helper.closestCellCenters = cache.get();
    EXPECT_EQ(f.helper.getCellPosition2Closest(Index2(2, 2)), Vertex2(300, 100));
    EXPECT_TRUE(cache->isNodeDefAt(Index2(2, 2)));
    centers->setNodeDefAt(Index2(1, 1), false);
    centers->setNodeDefAt(Index2(3, 1), false);
    EXPECT_EQ(f.helper.getCellPosition2Closest(Index2(2, 2)), Vertex2(300, 100));  // from the cache

    // The only centre is at (3,3), diagonally next to (2,2), yet it is not found: the result is
    // undefined and nothing is cached.
    auto only = ValGrid2::create(Index2(5, 5));
    only->setAllNodeDefs(false);
    only->setNodeDefAt(Index2(3, 3), true);
    only->setNodePoint(Index2(3, 3), Vertex3(3, 3, 0));
    cache->setAllNodeDefs(false);
    f.helper.cellCenters = only.get();
    const Vertex2 none = f.helper.getCellPosition2Closest(Index2(2, 2));
    EXPECT_EQ(none.x, UNDEF_DOUBLE);
    EXPECT_FALSE(cache->isNodeDefAt(Index2(2, 2)));
}

// cellLimit spans layers 1..5 and the function rises from 1 to 4, so after dividing by the maximum
// 4, layer 1 holds 0.25, layer 5 holds 1.0, and layer 0 outside the limit holds 0.
TEST(FaciesHelperTest, VerticalTrendsAreNormalised) {
    HelperFixture f;
    f.helper.cellLimit = Windex3{Index3(0, 0, 1), Index3(3, 2, 5)};
    auto function = Function2::create();
    function->addPoint(0, 1);
    function->addPoint(1, 4);
    ASSERT_TRUE(f.helper.initVerticalTrend(function.get()));
    ASSERT_EQ(f.helper.verticalTrend.size(), 8u);
    EXPECT_EQ(f.helper.verticalTrend[0], 0.0f);
    EXPECT_FLOAT_EQ(f.helper.verticalTrend[1], 0.25f);
    EXPECT_FLOAT_EQ(f.helper.verticalTrend[5], 1.0f);
    EXPECT_TRUE(f.helper.checkProbabilityRangeVertical());
    // A null function is rejected and clears hasVerticalTrend.
    EXPECT_FALSE(f.helper.initVerticalTrend(nullptr));
    EXPECT_FALSE(f.helper.hasVerticalTrend);

    // Layer 2 has 0.2 and 0.4 (mean 0.3) and layer 3 has 0.6; divided by the largest layer mean
    // 0.6 they give 0.5 and 1.0. Layer 4 has no defined values and gets 0.
    auto property = FloatProperty::createByCellSize(Index3(4, 3, 8));
    property->setFloatAt(Index3(0, 0, 2), 0.2f);
    property->setFloatAt(Index3(1, 0, 2), 0.4f);
    property->setFloatAt(Index3(0, 0, 3), 0.6f);
    ASSERT_TRUE(f.helper.initVerticalTrendFromProperty(property.get()));
    EXPECT_FLOAT_EQ(f.helper.verticalTrend[2], 0.5f);
    EXPECT_FLOAT_EQ(f.helper.verticalTrend[3], 1.0f);
    EXPECT_EQ(f.helper.verticalTrend[4], 0.0f);

    shared::Ptr<DanZoneStyle> dan = DanZoneStyle::create();
    DanFaciesProportion curve = dan->getProportion();
    // Five probabilities for the five layers 1..5: dividing by the largest, 0.4, gives 1.0 at
    // layer 3 and 0.1 / 0.4 = 0.25 at layer 1. Success empties the hint; four values for five
    // layers fail and set it.
    curve.getProbabilities() = DoubleVector{0.1, 0.2, 0.4, 0.2, 0.1};
    CString hint = "old";
    EXPECT_TRUE(f.helper.initDanVerticalTrend(curve, hint));
    EXPECT_TRUE(hint.IsEmpty());
    EXPECT_FLOAT_EQ(f.helper.verticalTrend[3], 1.0f);
    EXPECT_FLOAT_EQ(f.helper.verticalTrend[1], 0.25f);
    curve.getProbabilities() = DoubleVector{0.1, 0.2, 0.4, 0.2};
    EXPECT_FALSE(f.helper.initDanVerticalTrend(curve, hint));
    EXPECT_FALSE(hint.IsEmpty());

    // A trend value above 1 or below 0 fails the range check.
    f.helper.verticalTrend[2] = 1.5f;
    EXPECT_FALSE(f.helper.checkProbabilityRangeVertical());
    f.helper.verticalTrend[2] = -0.5f;
    EXPECT_FALSE(f.helper.checkProbabilityRangeVertical());
}

TEST(FaciesHelperTest, HorizontalTestWithAProperty) {
    HelperFixture f;
    auto property = FloatProperty::createByCellSize(Index3(4, 3, 8));
    property->setFloatAt(Index3(0, 0, 2), -0.5f);
    property->setFloatAt(Index3(1, 0, 2), 1.0f);
    property->setFloatAt(Index3(2, 0, 2), 0.3f);
    // With no property every column is accepted; in layer 2 a value of -0.5 is rejected, 1.0 is
    // accepted and an undefined value at (3,0) is rejected.
    EXPECT_TRUE(f.helper.isHorizontallyOk(nullptr, nullptr, 2, Index2(0, 0)));
    EXPECT_FALSE(f.helper.isHorizontallyOk(nullptr, property.get(), 2, Index2(0, 0)));
    EXPECT_TRUE(f.helper.isHorizontallyOk(nullptr, property.get(), 2, Index2(1, 0)));
    EXPECT_FALSE(f.helper.isHorizontallyOk(nullptr, property.get(), 2, Index2(3, 0)));  // undefined
    // A draw of 0.35 above the probability 0.3 rejects the column.
    rnd::scriptDraws({0.35});
    EXPECT_FALSE(f.helper.isHorizontallyOk(nullptr, property.get(), 2, Index2(2, 0)));
    // Scaled by the layer's largest probability: 0.3 / 0.5 = 0.6.
    f.helper.maxLayerProbability = FloatVector{1, 1, 0.5f};
    rnd::scriptDraws({0.55});
    EXPECT_TRUE(f.helper.isHorizontallyOk(nullptr, property.get(), 2, Index2(2, 0)));
    rnd::clearScriptedDraws();
}

// At angle 0 the band of width 1 around column (0,0) holds only i = 0, so the value at (3,0) is
// outside it. With no value in the band the column is accepted even for a draw of 0.99; a value of
// 0.0 inside it rejects the column.
TEST(FaciesHelperTest, FairwayWithoutValuesInItsBandAccepts) {
    HelperFixture f;
    auto property = FloatProperty::createByCellSize(Index3(4, 3, 8));
    property->setFloatAt(Index3(3, 0, 1), 0.0f);  // outside the band
    rnd::scriptDraws({0.99});
    EXPECT_TRUE(f.helper.isHorizontallyOkFairway(nullptr, property.get(), 1, Index2(0, 0), Angle(), 1.0));
    rnd::clearScriptedDraws();
    property->setFloatAt(Index3(0, 1, 1), 0.0f);  // in the band of angle 0 (i fixed)
    EXPECT_FALSE(f.helper.isHorizontallyOkFairway(nullptr, property.get(), 1, Index2(0, 0), Angle(), 1.0));
}

// A uniform 0.5 passes; a single undefined or negative cell fails; a null property passes.
// initMaxLayerProb keeps one maximum per layer, and layer 6 still has 0.5 beside the -0.1.
TEST(FaciesHelperTest, ProbabilityRangeChecks) {
    HelperFixture f;
    auto property = FloatProperty::createByCellSize(Index3(4, 3, 8));
    for (int n = 0; n < 4 * 3 * 8; ++n) property->setFloatAt(n, 0.5f);
    EXPECT_TRUE(f.helper.checkProbabilityRangeVolume(property.get()));
    property->setFloatAt(Index3(2, 1, 6), UNDEF_FLOAT);
    EXPECT_FALSE(f.helper.checkProbabilityRangeVolume(property.get()));
    property->setFloatAt(Index3(2, 1, 6), -0.1f);
    EXPECT_FALSE(f.helper.checkProbabilityRangeVolume(property.get()));
    EXPECT_TRUE(f.helper.checkProbabilityRangeVolume(nullptr));
    ASSERT_TRUE(f.helper.initMaxLayerProb(property.get()));
    EXPECT_EQ(f.helper.maxLayerProbability.size(), 8u);
    EXPECT_FLOAT_EQ(f.helper.maxLayerProbability[6], 0.5f);

    // A surface node at -0.1 fails the range check, 0.1 passes, and a null surface passes.
    auto surface = Surface::create(Vertex2(0, 0), 10, 10, 2, 2);
    surface->setAt(0, 0, -0.1);
    surface->setAt(1, 1, 0.9);
    EXPECT_FALSE(f.helper.checkProbabilityRangeSurface(surface.get()));
    surface->setAt(0, 0, 0.1);
    EXPECT_TRUE(f.helper.checkProbabilityRangeSurface(surface.get()));
    EXPECT_TRUE(f.helper.checkProbabilityRangeSurface(nullptr));
}

// The fairway visits only its band; the columns and the sum are those of a scan of the whole box, so the
// answer for one draw is the same.
TEST(FaciesHelperTest, FairwayBandScanMatchesTheWholeBox) {
    HelperFixture f;
    const Index3 cells(23, 17, 2);
    auto property = FloatProperty::createByCellSize(cells);
    for (int n = 0; n < cells.i * cells.j * cells.k; ++n) property->setFloatAt(n, float((n * 37) % 101) / 100.0f);
    f.helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(cells.i - 1, cells.j - 1, 1)};
    for (double degrees : {0.0, 30.0, 90.0, 137.0, 180.0, 271.3})
        for (double width : {1.0, 5.5}) {
            const Angle direction(degrees * 3.141592653589793 / 180.0, Angle::MATH);
            const double cs = std::cos(direction.getRadians()), sn = std::sin(direction.getRadians());
            const Index2 column(9, 6);
            // The band holds every column whose projection i·cos − j·sin lies within width / 2 of
            // the projection of column (9,6); the expected probability is the mean of layer 1 over
            // those columns.
            const double d0 = column.i * cs - column.j * sn;
            double sum = 0.0;
            int count = 0;
            for (int i = 0; i < cells.i; ++i)
                for (int j = 0; j < cells.j; ++j)
                    if (std::fabs(d0 - (i * cs - j * sn)) <= width / 2) {
                        sum += property->getFloatAt(Index3(i, j, 1));
                        ++count;
                    }
            // The column itself is at distance 0 and always counts, so the mean is defined.
            ASSERT_GT(count, 0);
            const double p = sum / count;
            // A draw equal to the mean must be accepted and the next double above it rejected,
            // pinning the fairway's probability to exactly the whole-box mean.
            rnd::scriptDraws({p, std::nextafter(p, 2.0)});
            EXPECT_TRUE(f.helper.isHorizontallyOkFairway(nullptr, property.get(), 1, column, direction, width))
                << degrees << " " << width;
            EXPECT_FALSE(f.helper.isHorizontallyOkFairway(nullptr, property.get(), 1, column, direction, width))
                << degrees << " " << width;
            rnd::clearScriptedDraws();
        }
}

}  // namespace
