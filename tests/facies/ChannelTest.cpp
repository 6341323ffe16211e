/*
 * Tests the fluvial channel simulation at several levels. They cover the fractal drift curve
 * behind each varying parameter, angle wrapping into a window, single channel centres stepping and
 * writing their profile, branch growth with its attempt and continuation limits, and whole
 * channels placed outside and through wells. Most tests build a ChannelFixture: a 40×40×20 box
 * grid of 50×50×2 cells, a channel style whose parameters are constants, and a FaciesHelper wired
 * to the fixture's facies and azimuth properties. ChannelWellFixture adds a vertical channel-coded
 * well in column (20, 20). Tests that draw random numbers first fix the seed with
 * RandomSeedSetter, so their draws and expectations repeat.
 */
#include "celloria/facies/ChannelBranch.h"
#include "celloria/facies/ChannelCenter.h"
#include "celloria/facies/DistValue.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/facies/IndexBoxes.h"
#include "celloria/facies/RandomDrift.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid2d/UncertaintyInfo.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"
#include "host/util/Color.h"
#include "host/util/Messages.h"
#include "host/util/RecordingSink.h"
#include "tests/facies/FaciesObjectAlgTestAccess.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using fluvial::ChannelBranch;
using fluvial::ChannelCenter;

// Facies code the helper writes for channel cells; tests count cells holding it.
constexpr int kChannelCode = 1;
// Facies code for levee cells; a well cell holding it counts as one the channel must still match.
constexpr int kLeveeCode = 2;

// Sets a constant distribution whose three parameters are all the given value, so every draw from
// it returns that value.
void setChannelConstant(DistValue& dist, double value) { dist.set(mathEnums::DIST_CONSTANT, value, value, value); }

// ---- drift curves ----

TEST(RandomDriftTest, ZeroDriftGivesTheBaseValueWithoutACurve) {
    RandomDrift drift;
    // A drift of 0.0 gives no band around the base value 7.5.
    drift.initAbs(7.5, 0.0);
    // Every draw type from 0 to 6 falls back to the base when there is no drift.
    for (int type = 0; type <= 6; ++type) EXPECT_EQ(drift.getRandom(type), 7.5) << type;
    EXPECT_FALSE(drift.hasCurve());
}

TEST(RandomDriftTest, SegmentsStartAndEndAtTheBaseAndReachTheBand) {
    // Fixes the seed so the curve, and so which band edge it reaches, repeat on every run.
    RandomSeedSetter seed(11);
    RandomDrift drift;
    // Relative drift of 0.1 around 1000 gives a band of 900 to 1100.
    drift.initRel(1000.0, 0.1);
    std::vector<double> draws;
    // 67 draws span two segments of 33 draws and the first draw of a third.
    for (int n = 0; n < 67; ++n) draws.push_back(drift.getRandom());
    EXPECT_EQ(draws[0], 1000.0);
    double lo = draws[0], hi = draws[0];
    for (int n = 0; n < 33; ++n) {
        // A tolerance of 1e-3 allows for rounding at the band edges.
        EXPECT_GE(draws[n], 900.0 - 1e-3);
        EXPECT_LE(draws[n], 1100.0 + 1e-3);
        lo = std::min(lo, draws[n]);
        hi = std::max(hi, draws[n]);
    }
    // At least one extreme of the first segment touches an edge of the band.
    EXPECT_TRUE(std::abs(lo - 900.0) < 1e-3 || std::abs(hi - 1100.0) < 1e-3);
    // Draws 32, 33, 65 and 66 (zero-based) are all the base: each segment ends on it and the next
    // starts on it.
    for (int n : {33, 34, 66, 67}) EXPECT_EQ(draws[n - 1], 1000.0) << n;
}

TEST(RandomDriftTest, FixedOffsetsDoNotAdvanceTheCurve) {
    // Seeds the first draw, which builds the curve that the copy checks below look for.
    RandomSeedSetter seed(3);
    RandomDrift drift;
    drift.initRel(1000.0, 0.1);
    drift.getRandom();
    // With a drift of 100, types 1 to 5 give base + 50, base − 50, base + 100, base − 100 and the
    // base itself.
    const double expected[] = {1050.0, 950.0, 1100.0, 900.0, 1000.0};
    for (int type = 1; type <= 5; ++type) EXPECT_DOUBLE_EQ(drift.getRandom(type), expected[type - 1]) << type;
    // Copy and assignment take the curve.
    RandomDrift copy(drift);
    EXPECT_TRUE(copy.hasCurve());
    EXPECT_FALSE(drift.hasCurve());
    RandomDrift reference;
    // Assignment moves the curve as well, leaving the copied-from object without one.
    reference = copy;
    EXPECT_FALSE(copy.hasCurve());
    EXPECT_TRUE(reference.hasCurve());
}

TEST(RandomDriftTest, CopyContinuesTheSequence) {
    // a and b are seeded alike, so their curves and first five draws match.
    RandomDrift a, b;
    {
        RandomSeedSetter seed(5);
        a.initRel(1000.0, 0.1);
        for (int n = 0; n < 5; ++n) a.getRandom();
    }
    std::vector<double> expected;
    {
        RandomSeedSetter seed(5);
        b.initRel(1000.0, 0.1);
        for (int n = 0; n < 5; ++n) b.getRandom();
        // Draws 6 to 10 of b are what a's curve would give next.
        for (int n = 0; n < 5; ++n) expected.push_back(b.getRandom());
    }
    // The copy takes a's curve midway and must continue it with draws 6 to 10.
    RandomDrift copy(a);
    for (int n = 0; n < 5; ++n) EXPECT_EQ(copy.getRandom(), expected[n]) << n;
    // The source draws from a new curve of its own.
    const double own = a.getRandom();
    EXPECT_TRUE(a.hasCurve());
    EXPECT_NE(own, expected[0]);
    EXPECT_LE(std::abs(own - 1000.0), 100.0 + 1e-3);
}

TEST(RandomDriftTest, SettersAnswerTrueOnlyOnAChangeAndAngleScalesTheDrift) {
    RandomDrift drift;
    // Each setter returns true only when the stored value changes; repeating the same value
    // returns false.
    EXPECT_TRUE(drift.setValue(2.0));
    EXPECT_FALSE(drift.setValue(2.0));
    EXPECT_TRUE(drift.setDrift(0.5));
    EXPECT_FALSE(drift.setDrift(0.5));
    EXPECT_TRUE(drift.setHurst(0.7));
    EXPECT_FALSE(drift.setHurst(0.7));
    DistValue dist;
    setChannelConstant(dist, 45.0);
    // The test expects a drift of one fifth of the last argument, 180 → 36.
    drift.initAngle(45.0, dist, 180.0);
    EXPECT_DOUBLE_EQ(drift.getDrift(), 0.2 * 180.0);
    drift.initDist(300.0, dist);
    // initDist also expects one fifth of its first argument: 300 → 60.
    EXPECT_DOUBLE_EQ(drift.getDrift(), 60.0);
}

TEST(RandomDriftTest, SurfaceScalesTheDrawAndItsGapsAreUndefined) {
    // A 3×3 surface with spacing 10 from the origin whose values rise with i: 10, 11, 12.
    shared::Ptr<Surface> surface = Surface::create(Vertex2(0, 0), 10, 10, 3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) surface->setAt(i, j, 10.0 + i);
    // Leaves one node undefined so that a lookup there can be checked.
    surface->setAt(2, 2, UNDEF_DOUBLE);
    DistValue dist;
    dist.set(mathEnums::DIST_SURFACE, 0, 0, 0);
    // The distribution reads its value from the surface at the queried position.
    dist.setSurface(surface.get());
    RandomDrift drift;
    drift.initDist(500.0, dist);
    // At (0, 0) the surface gives 10, and type 3 adds the upper drift, giving 1.2 × 10.
    EXPECT_DOUBLE_EQ(drift.getRandom(3, Vertex2(0, 0)), 1.2 * 10.0);
    // A default position yields the middle of the surface's value range, 10 to 12 → 11.
    EXPECT_DOUBLE_EQ(drift.getRandom(5, Vertex2()), 11.0);  // the middle of the z range
    // (20, 20) lands on the undefined node (2, 2), so the draw is UNDEF_DOUBLE.
    EXPECT_EQ(drift.getRandom(5, Vertex2(20, 20)), UNDEF_DOUBLE);
}

TEST(RandomDriftTest, TestMeShowsALinearFractalCurve) {
    // Clears the iconized list before and after, so that objects from other tests neither count
    // here nor leak out.
    iconizer::clearIconized();
    RandomDrift::testMe();
    ASSERT_EQ(iconizer::getIconized().size(), 1u);
    const iconizer::Iconized& shown = iconizer::getIconized().front();
    EXPECT_EQ(std::string(shown.name), "Fractal curve");
    EXPECT_EQ(shown.color, Color::undef);
    const auto* function = dynamic_cast<const Function2*>(shown.object.get());
    ASSERT_NE(function, nullptr);
    EXPECT_TRUE(function->isLinear());
    // The test expects 150 points on a linear curve that starts at the base value 1000.
    EXPECT_EQ(function->getNoPoints(), 150);
    EXPECT_EQ(function->interpolate(0.0), 1000.0);
    iconizer::clearIconized();
}

// ---- window wrap ----

struct ChannelWrapCase {
    const char* name;
    double in;
    double out;
    bool changed;
};

class ChannelWindowWrapTest : public ::testing::TestWithParam<ChannelWrapCase> {};

TEST_P(ChannelWindowWrapTest, WrapsIntoZeroTo180) {
    // The value is wrapped up and then down in place; either call reporting true marks a change.
    double v = GetParam().in;
    const bool up = wrapUpIntoWindow(v, 0.0, 180.0);
    const bool down = wrapDownIntoWindow(v, 0.0, 180.0);
    EXPECT_DOUBLE_EQ(v, GetParam().out);
    EXPECT_EQ(up || down, GetParam().changed);
}

// Cases for the half-open window [0, 180): 180 maps to 0, −30 to 150, 540 to 0 after three turns,
// and −390 to 150.
INSTANTIATE_TEST_SUITE_P(Cases, ChannelWindowWrapTest,
                         ::testing::Values(ChannelWrapCase{"upper_end", 180, 0, true},
                                           ChannelWrapCase{"negative", -30, 150, true},
                                           ChannelWrapCase{"three_turns", 540, 0, true},
                                           ChannelWrapCase{"inside", 90, 90, false},
                                           ChannelWrapCase{"far_below", -390, 150, true}),
                         fixtures::CaseName());

// ---- a run helper on a box grid ----

struct ChannelFixture {
    Index3 size{40, 40, 20};
    // The box grid covers 2000 × 2000 m in x and y at 50 m per column and is 40 m deep at 2 m per
    // layer.
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(size, Vertex3(50, 50, 2));
    // Facies values per cell; a channel writes kChannelCode into it.
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(size);
    shared::Ptr<FloatProperty> azimuth = FloatProperty::createByCellSize(size);
    shared::Ptr<FaciesBodyStyle> style = FaciesBodyStyle::create(geoEnums::BODY_CHANNEL);
    shared::Ptr<FaciesObjectAlg> alg = FaciesObjectAlg::create();
    FaciesStatus status;
    // The status writes the running body index through this pointer.
    int bodyIndex = 1;
    // The helper carries the grid, the properties and limits that every centre, branch and run
    // reads.
    FaciesHelper helper{grid.get(), PropertyFilter()};

    // The style is a straight eastward channel with no meander, 3 cells wide and 3 layers thick,
    // with relative levees.
    ChannelFixture() {
        style->setFaciesCode(kChannelCode);
        setChannelConstant(style->getDirection(), 90.0);
        setChannelConstant(style->getAmplitude(), 0.0);
        setChannelConstant(style->getWaveLength(), 1000.0);
        setChannelConstant(style->getWidth(), 150.0);
        setChannelConstant(style->getThickness(), 6.0);
        setChannelConstant(style->getLeveeWidth(), 0.5);
        setChannelConstant(style->getLeveeThickness(), 0.5);
        // The algorithm needs the grid before any run helper of FaciesObjectAlgTestAccess can use
        // it.
        alg->setPillarGrid(grid.get(), nullptr);
        status.setIndexInBodyProperty(&bodyIndex);
        helper.status = &status;
        helper.grid = grid.get();
        helper.faciesProperty = facies.get();
        helper.azimuthProperty = azimuth.get();
        helper.faciesCode = kChannelCode;
        helper.leveeCode = kLeveeCode;
        // The cell limit spans the whole grid, so centres may move to any cell.
        helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(size.i - 1, size.j - 1, size.k - 1)};
        helper.cellSize = Vertex3(50, 50, 2);
        helper.meanCellSize = 50.0;
        // The grid diagonal is measured in cells: √(40² + 40²) ≈ 56.6.
        helper.gridDiagonal = std::hypot(size.i, size.j);
        helper.defaultPosition = Vertex2(1000, 1000);
    }
    // Counts the cells whose facies equals the given code.
    int countCode(int code) const {
        int n = 0;
        for (int c = 0; c < facies->getNoCells(); ++c) n += facies->getIntAt(c) == code;
        return n;
    }
    // Initializes a centre at the grid middle heading east, then overrides its cell position so a
    // test can place it anywhere.
    ChannelCenter centreAt(const Vertex3& cell) {
        ChannelCenter c;
        EXPECT_TRUE(c.initialize(style.get(), helper, Vertex2(1000, 1000), Index2(0, 0), 90.0));
        c.floatCell3 = cell;
        return c;
    }
};

// ---- channel centres ----

TEST(ChannelCenterTest, InitializeRaisesTheWidthAndRefusesAFlatWave) {
    // A width of 10 is below one cell and is raised to the 50 m cell size.
    ChannelFixture f;
    setChannelConstant(f.style->getWidth(), 10.0);
    ChannelCenter c;
    ASSERT_TRUE(c.initialize(f.style.get(), f.helper, Vertex2(0, 0), Index2(0, 0), 90.0));
    EXPECT_EQ(c.width, 50.0);
    EXPECT_TRUE(c.forward);
    EXPECT_GE(c.phase, 0.0);
    // The phase runs in cells; a wave length of 1000 over 50 m cells gives at most 20.
    EXPECT_LE(c.phase, 20.0);
    // An undefined azimuth makes initialization fail.
    EXPECT_FALSE(c.initialize(f.style.get(), f.helper, Vertex2(0, 0), Index2(0, 0), UNDEF_DOUBLE));
}

TEST(ChannelCenterTest, WaveLengthOfZeroFailsInsteadOfANanCentreLine) {
    ChannelFixture f;
    setChannelConstant(f.style->getWaveLength(), 0.0);
    ChannelCenter c;
    // A zero wave length is refused by initialization.
    EXPECT_FALSE(c.initialize(f.style.get(), f.helper, Vertex2(0, 0), Index2(0, 0), 90.0));
}

TEST(ChannelCenterTest, MaxProfileBodySize) {
    ChannelFixture f;
    f.style->setFaciesUseAt(1, true);
    // Turns on the levee facies with a width relative to the channel width.
    f.style->isLeveeWidthRel(true);
    ChannelCenter c;
    c.width = 300.0;
    c.thickness = 10.0;
    c.leveeWidth = 0.5;
    // The test expects a box of 15 × 15 × 7 cells for a 300 m wide, 10 m thick channel with levees
    // of 0.5 width.
    EXPECT_EQ(c.getMaxProfileBodySize(Vertex3(50, 50, 2), f.style.get()), Index3(15, 15, 7));
    f.style->setFaciesUseAt(1, false);
    c.width = 0.0;
    const Index3 thin = c.getMaxProfileBodySize(Vertex3(50, 50, 2), f.style.get());
    // With no width and no levee the profile still spans at least one cell sideways.
    EXPECT_EQ(thin.i, 1);
    EXPECT_EQ(thin.j, 1);
}

TEST(ChannelCenterTest, StepsOneCellAlongTheMainDirection) {
    ChannelFixture f;
    ChannelCenter c = f.centreAt(Vertex3(10, 10, 0));
    const double phase = c.phase;
    // false means no target was reached; with amplitude 0 the step is exactly one cell east.
    ASSERT_FALSE(c.makeNextPosition(f.helper));
    EXPECT_NEAR(c.floatCell3.x, 11.0, 1e-9);
    EXPECT_NEAR(c.floatCell3.y, 10.0, 1e-9);
    EXPECT_NEAR(c.azimuth.getDegrees(), 90.0, 1e-9);
    // The phase advances by one per cell stepped.
    EXPECT_NEAR(c.phase, phase + 1.0, 1e-9);
    // A backward centre steps one cell west and takes the phase back by one.
    c.forward = false;
    ASSERT_FALSE(c.makeNextPosition(f.helper));
    EXPECT_NEAR(c.floatCell3.x, 10.0, 1e-9);
    EXPECT_NEAR(c.phase, phase, 1e-9);
}

TEST(ChannelCenterTest, TargetBendsTheStepAndIsReachedWithinHalfACell) {
    ChannelFixture f;
    ChannelCenter c = f.centreAt(Vertex3(10, 10, 0));
    c.forward = false;
    f.helper.hasTarget = true;
    // The target lies five cells north of the centre.
    f.helper.target = Vertex2(10, 15);
    ASSERT_FALSE(c.makeNextPosition(f.helper));
    EXPECT_NEAR(c.floatCell3.x, 10.0, 1e-9);
    // The target turns the westward step north, to y 11.
    EXPECT_NEAR(c.floatCell3.y, 11.0, 1e-9);
    // A target 0.3 and 0.2 cells from the centre is within half a cell, so the call returns true
    // and the centre stays put.
    f.helper.target = Vertex2(10.3, 11.2);
    const Vertex3 before = c.floatCell3;
    EXPECT_TRUE(c.makeNextPosition(f.helper));
    EXPECT_EQ(c.floatCell3, before);
}

TEST(ChannelCenterTest, MeanderStaysWithinTheAmplitude) {
    ChannelFixture f;
    for (double startPhase : {0.0, 3.0, 7.5, 12.0}) {
        ChannelCenter c = f.centreAt(Vertex3(0, 20, 0));
        // With 50 m cells, the 800 m wave length is 16 steps, so 60 steps cover more than three
        // waves.
        c.amplitude = 200.0;  // 4 cells
        c.waveLength = 800.0;
        c.phase = startPhase;
        double lo = c.floatCell3.y, hi = c.floatCell3.y;
        for (int n = 0; n < 60; ++n) {
            c.makeNextPosition(f.helper);
            lo = std::min(lo, c.floatCell3.y);
            hi = std::max(hi, c.floatCell3.y);
        }
        // The lateral swing stays within four cells plus one for rounding, and must exceed one so
        // the meander is visible.
        EXPECT_LE(hi - lo, 4.0 + 1.0) << startPhase;
        EXPECT_GT(hi - lo, 1.0) << startPhase;
    }
}

TEST(ChannelCenterTest, ProfileStartsBelowTheTopAndThinOnesWriteNothing) {
    ChannelFixture f;
    // A centre at depth 10.7 lies in layer 10; the profile is expected to start one layer lower.
    ChannelCenter c = f.centreAt(Vertex3(20, 20, 10.7));
    c.insertChannel(f.helper);
    int top = f.size.k;
    for (int k = 0; k < f.size.k; ++k)
        if (f.facies->getIntAt(Index3(20, 20, k)) == kChannelCode) top = std::min(top, k);
    EXPECT_EQ(top, 11);
    // The helper records the centre that was last written.
    EXPECT_EQ(f.helper.currentCenter, c.floatCell3);

    ChannelFixture g;
    ChannelCenter thin = g.centreAt(Vertex3(20, 20, 5));
    // One metre is half of a 2 m layer, too thin to occupy a layer.
    thin.thickness = 1.0;  // half a layer
    EXPECT_FALSE(thin.canInsertChannel(g.helper));
    thin.insertChannel(g.helper);
    // A refused profile writes no cells and leaves the helper's recorded centre at its default.
    EXPECT_EQ(g.countCode(kChannelCode), 0);
    EXPECT_EQ(g.helper.currentCenter, Vertex3());
}

TEST(ChannelCenterTest, TestPassStopsAtAWellCellOfAnotherCode) {
    ChannelFixture f;
    shared::Ptr<DefGrid3> wells = DefGrid3::create(f.size);
    // Only cell (20, 20, 6) is a well cell, and it holds code 7, not the channel code.
    wells->setAllCellDefs(false);
    wells->setCellDefAt(Index3(20, 20, 6), true);
    f.facies->setIntAt(Index3(20, 20, 6), 7);
    // Registers the well cells with the helper so profile tests can check them.
    f.helper.setUpscaleGrid(wells.get(), true);
    ChannelCenter c = f.centreAt(Vertex3(20, 20, 5));
    // The profile would cover a well cell of another code, so the test pass refuses it and writes
    // nothing.
    EXPECT_FALSE(c.canInsertChannel(f.helper));
    EXPECT_EQ(f.countCode(kChannelCode), 0);
    // Once the well cell holds the channel code, the same profile is accepted.
    f.facies->setIntAt(Index3(20, 20, 6), kChannelCode);
    EXPECT_TRUE(c.canInsertChannel(f.helper));
}

// ---- branches ----

TEST(ChannelBranchTest, CompletedAzimuthFollowsTheNeighbours) {
    ChannelFixture f;
    ChannelBranch branch;
    for (double i : {4.0, 5.0, 6.0}) {
        ChannelCenter c;
        c.floatCell3 = Vertex3(i, 5, 0);
        branch.centres.push_back(c);
    }
    // The three centres lie on a line in x, so each azimuth is completed as 90 degrees.
    fluvial::completeAzimuths(branch, f.helper);
    for (const ChannelCenter& c : branch.centres) EXPECT_NEAR(c.azimuth.getDegrees(), 90.0, 1e-9);
}

TEST(ChannelBranchTest, GrowsUntilItLeavesTheLattice) {
    // The seed fixes the drift draws, so the branch end points repeat.
    RandomSeedSetter seed(21);
    ChannelFixture f;
    ChannelCenter start = f.centreAt(Vertex3(20, 20, 5));
    ChannelBranch forward, backward;
    ASSERT_TRUE(fluvial::growBranch(f.style.get(), start, forward, f.helper, true));
    ASSERT_TRUE(fluvial::growBranch(f.style.get(), start, backward, f.helper, false));
    ASSERT_FALSE(forward.centres.empty());
    // Growth runs east until the last centre is within half a cell of the last column, 39.
    EXPECT_GT(forward.centres.back().floatCell3.x, f.size.i - 1.5);
    // The backward branch grows west to within half a cell of column 0.
    EXPECT_LT(backward.centres.back().floatCell3.x, 0.5);
    // A branch that holds centres is refused.
    EXPECT_FALSE(fluvial::growBranch(f.style.get(), start, forward, f.helper, true));
}

TEST(ChannelBranchTest, EveryAttemptRefusedFails) {
    ChannelFixture f;
    shared::Ptr<DefGrid3> wells = DefGrid3::create(f.size);
    // Every cell is a well cell and every cell holds code 7, so any profile hits a foreign well
    // cell.
    wells->setAllCellDefs(true);
    for (int n = 0; n < f.facies->getNoCells(); ++n) f.facies->setIntAt(n, 7);
    f.helper.setUpscaleGrid(wells.get(), true);
    ChannelCenter start = f.centreAt(Vertex3(20, 20, 5));
    ChannelBranch branch;
    EXPECT_FALSE(fluvial::growBranch(f.style.get(), start, branch, f.helper, true));
    // A failed growth leaves the branch empty.
    EXPECT_TRUE(branch.centres.empty());
}

// Straight one-cell steps: width, thickness and direction without drift, so that every variant of an attempt
// steps the same way.
void makeChannelStraight(FaciesBodyStyle& style) {
    for (DistValue* d : {&style.getDirection(), &style.getWidth(), &style.getThickness()})
        d->getDriftFraction() = Variable<double>(0.0);
}

// A straight branch takes one cell per attempt from cell 0, so a strip of n cells is left on attempt n: a strip of
// 1,000 cells is left on the last allowed attempt, one of 1,001 cells reaches the 1,001st attempt, which empties
// the branch of its accepted centres and fails it.
struct ChannelAttemptCase {
    const char* name;
    int stripLength;
    bool grown;
    size_t centres;
};

class ChannelAttemptLimitTest : public ::testing::TestWithParam<ChannelAttemptCase> {};

TEST_P(ChannelAttemptLimitTest, AttemptOverTheLimitEmptiesTheBranch) {
    const ChannelAttemptCase& c = GetParam();
    ChannelFixture f;
    makeChannelStraight(*f.style);
    // The strip of stripLength × 1 × 1 cells replaces the facies property that growth reads.
    shared::Ptr<IntProperty> strip = IntProperty::createByCellSize(Index3(c.stripLength, 1, 1));
    f.helper.faciesProperty = strip.get();
    ChannelBranch branch;
    // The branch starts at cell 0 and heads east, one cell per attempt.
    EXPECT_EQ(fluvial::growBranch(f.style.get(), f.centreAt(Vertex3(0, 0, 0)), branch, f.helper, true), c.grown);
    EXPECT_EQ(branch.centres.size(), c.centres);
}

// A strip of 1000 cells keeps 999 centres; one of 1001 hits the limit and keeps none.
INSTANTIATE_TEST_SUITE_P(Cases, ChannelAttemptLimitTest,
                         ::testing::Values(ChannelAttemptCase{"left on attempt 1000", 1000, true, 999},
                                           ChannelAttemptCase{"attempt 1001", 1001, false, 0}),
                         fixtures::CaseName());

// A centre of one column, (x, 20), in cell-centred steps east from column 20; well cells of another code block
// columns 22 onwards. The first step is accepted; the attempts from it are refused and, not rolled back, still
// move the centre one column each. Four blocked columns let the fifth continuation through; five use up the
// depth, and the start's other variants are not tried again.
struct ChannelContinuationCase {
    const char* name;
    int blockedColumns;
    bool grown;
};

class ChannelContinuationTest : public ::testing::TestWithParam<ChannelContinuationCase> {};

TEST_P(ChannelContinuationTest, ADepthOffersFiveContinuations) {
    const ChannelContinuationCase& c = GetParam();
    ChannelFixture f;
    makeChannelStraight(*f.style);
    // A one-cell width keeps the profile to the single column (x, 20).
    setChannelConstant(f.style->getWidth(), 50.0);
    shared::Ptr<DefGrid3> wells = DefGrid3::create(f.size);
    wells->setAllCellDefs(false);
    for (int i = 22; i < 22 + c.blockedColumns; ++i)
        for (int k = 5; k <= 7; ++k) {
            wells->setCellDefAt(Index3(i, 20, k), true);
            f.facies->setIntAt(Index3(i, 20, k), 7);
        }
    f.helper.setUpscaleGrid(wells.get(), true);
    ChannelBranch branch;
    // The start at 20.5 steps to 21.5 on the first accepted centre.
    EXPECT_EQ(fluvial::growBranch(f.style.get(), f.centreAt(Vertex3(20.5, 20.5, 5)), branch, f.helper, true), c.grown);
    if (c.grown) {
        ASSERT_GE(branch.centres.size(), 2u);
        EXPECT_DOUBLE_EQ(branch.centres[0].floatCell3.x, 21.5);
        // The second kept centre lies past the blocked columns, at 22.5 + blocked.
        EXPECT_NEAR(branch.centres[1].floatCell3.x, 22.5 + c.blockedColumns, 1e-9);  // two steps apart and more
    } else {
        EXPECT_TRUE(branch.centres.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelContinuationTest,
                         ::testing::Values(ChannelContinuationCase{"fifth continuation accepted", 4, true},
                                           ChannelContinuationCase{"five refused", 5, false}),
                         fixtures::CaseName());

TEST(ChannelBranchTest, ReverseTranslateAndAge) {
    ChannelBranch branch;
    for (double i : {1.0, 2.0}) {
        ChannelCenter c;
        c.floatCell3 = Vertex3(i, 0, 0);
        branch.centres.push_back(c);
    }
    // Reversing [1, 2] gives [2, 1]; adding (1, 2, 3) puts the first at (3, 2, 3); every centre
    // then gets age 9.
    fluvial::reverseBranch(branch);
    fluvial::translateBranch(branch, Vertex3(1, 2, 3));
    fluvial::setBranchAge(9, branch);
    EXPECT_EQ(branch.centres[0].floatCell3, Vertex3(3, 2, 3));
    EXPECT_EQ(branch.centres[1].age, 9);
}

TEST(ChannelBranchTest, SourceStartCell) {
    ChannelFixture f;
    // With no source points, the passed start cell is returned unchanged.
    EXPECT_EQ(fluvial::getSourceStartCell(f.style.get(), f.helper, Index2()), Index2());
    shared::Ptr<Points3> points = Points3::create();
    points->push_back(Vertex3(125, 275, 0));
    f.style->setSourcePoints(points.get());
    // The point (125, 275) with 50 m cells falls in column (2, 5).
    EXPECT_EQ(fluvial::getSourceStartCell(f.style.get(), f.helper, Index2()), Index2(2, 5));
    points->push_back(Vertex3(1e6, 1e6, 0));
    // With two points and the closest chosen, the point nearest the default position (1000, 1000)
    // is (125, 275), giving (2, 5) instead of the passed (3, 3).
    f.style->useClosestSource(true);
    EXPECT_EQ(fluvial::getSourceStartCell(f.style.get(), f.helper, Index2(3, 3)), Index2(2, 5));
    f.helper.defaultPosition = Vertex2(2e6, 2e6);  // closest is the point in no column
    // Near (2e6, 2e6) the nearest point lies outside the grid, so the result is Index2(), not the
    // passed cell.
    EXPECT_EQ(fluvial::getSourceStartCell(f.style.get(), f.helper, Index2(3, 3)), Index2());
}

// ---- channels outside wells ----

TEST(ChannelOutsideWellsTest, InsertsOneChannelAcrossTheGrid) {
    RandomSeedSetter seed(8);
    ChannelFixture f;
    // One run places one channel body; the test expects more cells than the grid's 40 columns.
    ASSERT_TRUE(FaciesObjectAlgTestAccess::insertChannelOutside(*f.alg, f.style.get(), f.helper, f.status));
    const int cells = f.countCode(kChannelCode);
    EXPECT_GT(cells, f.size.i);
    EXPECT_EQ(f.status.getNoBodies(), 1);
    // After the run, both centres the helper tracks are reset to default.
    EXPECT_EQ(f.helper.currentCenter, Vertex3());
    EXPECT_EQ(f.helper.previousCenter, Vertex3());
}

TEST(ChannelOutsideWellsTest, RandomStartLiesOnTheUpstreamSide) {
    RandomSeedSetter seed(2);
    ChannelFixture f;
    for (int n = 0; n < 20; ++n) {
        // An azimuth of 90 with no margin keeps every start inside the cell range 0 to 39 in x and
        // y.
        const Vertex2 start = FaciesObjectAlgTestAccess::randomStartCell(*f.alg, 90.0, 0.0, 0.0);
        ASSERT_TRUE(isDef(start.x));
        EXPECT_GE(start.x, 0.0);
        EXPECT_LE(start.x, f.size.i - 1.0);
        EXPECT_GE(start.y, 0.0);
        EXPECT_LE(start.y, f.size.j - 1.0);
    }
    // A wide margin can put the start beside the grid, in the lattice frame.
    bool outside = false;
    for (int n = 0; n < 50 && !outside; ++n) {
        // A 2000 m margin with azimuth 0 lets a start fall outside the columns in x.
        const Vertex2 start = FaciesObjectAlgTestAccess::randomStartCell(*f.alg, 0.0, 0.0, 2000.0);
        outside = start.x < 0.0 || start.x > f.size.i;
    }
    EXPECT_TRUE(outside);
}

// ---- channels in wells ----

// A vertical well of the channel code in column (20, 20), layers top .. top + layers - 1 (5..6 unless told).
struct ChannelWellFixture : ChannelFixture {
    // Marks well cells; the helper checks profiles against them.
    shared::Ptr<DefGrid3> wells = DefGrid3::create(size);
    // Marks well cells of channel or levee code not yet crossed; a successful run is expected to
    // clear them all.
    shared::Ptr<DefGrid3> unmatched = DefGrid3::create(size);

    explicit ChannelWellFixture(int top = 5, int layers = 2) {
        wells->setAllCellDefs(false);
        unmatched->setAllCellDefs(false);
        helper.setUpscaleGrid(wells.get(), true);
        helper.setUpscaleGrid(unmatched.get(), false);
        // The records are cleared, so only cells added by addWellCell describe the well.
        Cell3InfoArray& records = FaciesObjectAlgTestAccess::records(*alg);
        records.clear();
        for (int k = top; k < top + layers; ++k) addWellCell(k, kChannelCode);
        // The status is initialized from those records; the body index pointer is set again
        // afterwards.
        status.initialize(style.get(), records, 2000, false, false);
        status.setIndexInBodyProperty(&bodyIndex);
    }
    void addWellCell(int k, int code) {
        Cell3Info r;
        r.setCell(Index3(20, 20, k));
        // x and y 1025 are the centre of column 20 at 50 m per cell; z is −k.
        r.setCenter(Vertex3(1025, 1025, -k));
        r.setValue(code);
        r.setWellIndex(0);
        FaciesObjectAlgTestAccess::records(*alg).push_back(r);
        facies->setIntAt(Index3(20, 20, k), code);
        wells->setCellDefAt(Index3(20, 20, k), true);
        // Cells of other codes are well cells but need no match; they only bound the interval.
        unmatched->setCellDefAt(Index3(20, 20, k), code == kChannelCode || code == kLeveeCode);
    }
    bool run() { return FaciesObjectAlgTestAccess::insertChannelsInWells(*alg, style.get(), helper, status); }
};

TEST(ChannelInWellsTest, ChannelCrossesTheWellInterval) {
    const RandomSeedSetter seed(4);
    ChannelWellFixture f;
    EXPECT_TRUE(f.run());
    // Every channel-coded well cell has been crossed.
    EXPECT_EQ(f.unmatched->getNoDefCells(), 0);
    EXPECT_GE(f.status.getNoBodies(), 1);
    for (int k = 5; k <= 6; ++k) EXPECT_EQ(f.facies->getIntAt(Index3(20, 20, k)), kChannelCode) << k;
    EXPECT_GT(f.countCode(kChannelCode), f.size.i);
}

// The trial piece once had its top in the middle of its box, which cut off its base: an interval as deep as the
// channel's deepest column never matched unsplit, while the real grid received the full depth.
TEST(ChannelInWellsTest, IntervalAsDeepAsTheChannelIsCrossedUnsplit) {
    const RandomSeedSetter seed(4);
    ChannelWellFixture f(5, 5);
    // Code-0 well cells at layers 4 and 10 bound the 5-layer interval 5 to 9.
    f.addWellCell(4, 0);
    f.addWellCell(10, 0);
    // A straight channel of 6 layers without drift: its deepest columns hold 5 layers below the top.
    setChannelConstant(f.style->getThickness(), 12.0);
    for (DistValue* d : {&f.style->getThickness(), &f.style->getWidth(), &f.style->getDirection()})
        d->getDriftFraction() = Variable<double>(0.0);
    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    EXPECT_TRUE(f.run());
    EXPECT_EQ(f.unmatched->getNoDefCells(), 0);
    const std::vector<std::string> reports = sink.texts("progressText");
    ASSERT_FALSE(reports.empty());
    // No progress text may mention splitting, so the interval is crossed in one piece.
    for (const std::string& line : reports) EXPECT_EQ(line.find("Splitting"), std::string::npos) << line;
    EXPECT_EQ(f.facies->getIntAt(Index3(20, 20, 4)), 0);
    // The bounding cells keep code 0, so the channel did not spread above or below the interval.
    EXPECT_EQ(f.facies->getIntAt(Index3(20, 20, 10)), 0);
}

// With a source point the channel runs from the well to it: a piece whose forward end points away from the source
// is refused, so a source upstream of the straight eastward channel leaves the well unmatched and nothing written.
struct ChannelSourceSideCase {
    const char* name;
    int sourceColumn;
    bool crossed;
};

class ChannelSourceSideTest : public ::testing::TestWithParam<ChannelSourceSideCase> {};

TEST_P(ChannelSourceSideTest, PieceMustPointTowardsTheSource) {
    const ChannelSourceSideCase& c = GetParam();
    const RandomSeedSetter seed(4);
    ChannelWellFixture f;
    makeChannelStraight(*f.style);
    shared::Ptr<Points3> points = Points3::create();
    // The source sits at the centre of the given column in row 20.
    points->push_back(Vertex3(c.sourceColumn * 50 + 25, 20 * 50 + 25, 0));
    f.style->setSourcePoints(points.get());
    f.style->useSourcePoints(true);
    EXPECT_EQ(f.run(), c.crossed);
    // Without a crossing, both well cells stay unmatched.
    EXPECT_EQ(f.unmatched->getNoDefCells(), c.crossed ? 0 : 2);
    if (c.crossed) {
        // The forward branch ends at the source column; the backward one leaves the grid.
        EXPECT_EQ(f.facies->getIntAt(Index3(c.sourceColumn - 1, 20, 5)), kChannelCode);
        // The forward branch reaches the source column and does not continue two columns past it.
        EXPECT_NE(f.facies->getIntAt(Index3(c.sourceColumn + 2, 20, 5)), kChannelCode);
        EXPECT_EQ(f.facies->getIntAt(Index3(0, 20, 5)), kChannelCode);
    } else {
        // Without a crossing, only the two well cells hold the channel code and no body is
        // counted.
        EXPECT_EQ(f.countCode(kChannelCode), 2);
        EXPECT_EQ(f.status.getNoBodies(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelSourceSideTest,
                         ::testing::Values(ChannelSourceSideCase{"source downstream", 32, true},
                                           ChannelSourceSideCase{"source upstream", 6, false}),
                         fixtures::CaseName());

// On a flow grid the trial piece reads the nodes around the well, not those at the start of the grid: only a band
// of rows about the well is defined, and a channel still crosses the well along it.
TEST(ChannelInWellsTest, FlowGridAroundTheWellGuidesTheTrialPiece) {
    const RandomSeedSetter seed(4);
    ChannelWellFixture f;
    shared::Ptr<RegValGrid2> flow = RegValGrid2::createMatrix(Index2(f.size.i, f.size.j));
    for (int i = 0; i < f.size.i; ++i)
        for (int j = 0; j < f.size.j; ++j) {
            flow->setValueAt(Index2(i, j), 90.0);
            // Only rows 17 to 23, around the well's row 20, have defined flow nodes, all pointing
            // to 90 degrees.
            flow->setNodeDefAt(Index2(i, j), j >= 17 && j <= 23);
        }
    f.helper.flowDirection = flow.get();
    EXPECT_TRUE(f.run());
    EXPECT_EQ(f.unmatched->getNoDefCells(), 0);
    EXPECT_GE(f.status.getNoBodies(), 1);
    for (int c = 0; c < f.facies->getNoCells(); ++c)
        if (f.facies->getIntAt(c) == kChannelCode) {
            const Index3 cell = f.facies->getCellFromCellIndex(c);
            // Every channel cell lies inside the defined band of rows.
            EXPECT_TRUE(cell.j >= 17 && cell.j <= 23) << cell.i << " " << cell.j << " " << cell.k;
        }
    EXPECT_GT(f.countCode(kChannelCode), f.size.i);
}

TEST(ChannelInWellsTest, TrialPieceKeepsItsAgesOutOfTheRun) {
    const RandomSeedSetter seed(4);
    ChannelWellFixture f;
    // The trial piece is written at the small box's indices; ages there belong to other bodies.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 5; ++k) f.helper.setAgeAt(Index3(i, j, k), 3);
    EXPECT_TRUE(f.run());
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 5; ++k) EXPECT_EQ(f.helper.getAgeAt(Index3(i, j, k)), 3) << i << " " << j << " " << k;
}

TEST(ChannelInWellsTest, ProgressIsAskedEveryTenIterationsAndACancelEndsTheCall) {
    ChannelWellFixture f;
    // A 12 m channel is 6 layers, too thick to fit the 2-layer interval.
    setChannelConstant(f.style->getThickness(), 12.0);  // no trial piece fits the two layers
    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    EXPECT_FALSE(f.run());
    // Two passes (unsplit, then limit 1) of 200 tries, asked at 0, 10, ...; one status line per pass.
    EXPECT_EQ(sink.progressReports(), 40 + 2);

    ChannelWellFixture g;
    setChannelConstant(g.style->getThickness(), 12.0);
    ms::RecordingSink cancelling;
    // The sink requests a cancel after five reports.
    cancelling.cancelAfter(5);
    ms::ScopedSink cancelScope(cancelling);
    EXPECT_FALSE(g.run());
    // The run stops within one report of the cancel.
    EXPECT_LE(cancelling.progressReports(), 6);
}

TEST(ChannelBranchTest, ParameterOffItsSurfaceRefusesTheAttempt) {
    ChannelFixture f;
    ChannelCenter start = f.centreAt(Vertex3(20, 20, 5));
    // A 2×2 surface with spacing 10 placed far from the grid, with no values set.
    shared::Ptr<Surface> surface = Surface::create(Vertex2(-1e6, -1e6), 10, 10, 2, 2);
    f.style->getWaveLength().set(mathEnums::DIST_SURFACE, 0, 0, 0);
    f.style->getWaveLength().setSurface(surface.get());  // undefined everywhere
    ChannelBranch branch;
    // The wave length drawn from the surface is undefined at every attempt, so growth fails and
    // keeps no centres.
    EXPECT_FALSE(fluvial::growBranch(f.style.get(), start, branch, f.helper, true));
    EXPECT_TRUE(branch.centres.empty());
}

TEST(ChannelInWellsTest, NoIntervalGivesTrueAtOnce) {
    ChannelWellFixture f;
    // With no unmatched well cells left, the run returns true and places no body.
    f.unmatched->setAllCellDefs(false);
    EXPECT_TRUE(f.run());
    EXPECT_EQ(f.status.getNoBodies(), 0);
}

}  // namespace
