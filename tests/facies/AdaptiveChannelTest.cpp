/*
 * These tests exercise the adaptive channel model of facies simulation on a small box grid.
 * AdaptiveFixture wires a facies property, well and unmatched masks and a body style into a
 * FaciesHelper. AdaptiveChannel::initialize turns the style's constant distances into cell and
 * layer units, and most tests start from the geometry that step derives. The tests then cover the
 * channel's helpers for planes, projections, transforms, bias tables and random draws. Next come
 * the in-process and external simulations of the fairway field, and writing that field into the
 * facies property. Finally FaciesObjectAlg's single-channel, outside-well and in-well routines are
 * driven through the test-access class.
 */
#include "celloria/facies/AdaptiveChannel.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesIntervals.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"
#include "host/shapes/Points3.h"
#include "host/util/Messages.h"
#include "host/util/RecordingSink.h"
#include "host/util/ApplicationFolder.h"
#include "tests/facies/FaciesObjectAlgTestAccess.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/ScopedProcessState.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using fluvial::AdaptiveChannel;
using AdaptiveAccess = FaciesObjectAlgTestAccess;

// Facies codes written for the channel and for its levee, and a different code placed in wells to
// check that other facies are kept.
constexpr int kAdaptiveCode = 3;
constexpr int kAdaptiveLeveeCode = 4;
constexpr int kAdaptiveOtherCode = 9;

// Makes the distribution constant at value in all three of its parameters. The style then has
// fixed geometry, and initialize's derived numbers can be checked exactly.
void setAdaptiveConstant(DistValue& dist, double value) { dist.set(mathEnums::DIST_CONSTANT, value, value, value); }

struct AdaptiveParams {
    // Distances are in metres and sinuosity has no unit. With 50 m cells and 2 m layers they give
    // 20 amplitude and wave-length cells, a half width of 1 cell and 3 layers.
    double direction = 0, amplitude = 500, waveLength = 1000, width = 100, thickness = 6, sinuosity = 0.5;
};

// A 40 x 30 x 10 zone of 50 m x 50 m x 2 m cells with a facies property, well masks and an adaptive style.
struct AdaptiveFixture {
    // Members initialize in declaration order, and size comes first. The mem-initializer
    // size(cells) overrides the {40, 30, 10} default, so the grid, properties and masks below are
    // all built with the requested size.
    Index3 size{40, 30, 10};
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(size, Vertex3(50, 50, 2));
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(size);
    shared::Ptr<DefGrid3> wells = DefGrid3::create(size);
    shared::Ptr<DefGrid3> unmatched = DefGrid3::create(size);
    shared::Ptr<IntProperty> bodyIn = IntProperty::createByCellSize(size);
    shared::Ptr<DefGrid3> bodyCells = DefGrid3::create(size);
    shared::Ptr<FaciesBodyStyle> style = FaciesBodyStyle::create(geoEnums::BODY_ADAPTIVE_CHANNEL);
    shared::Ptr<FaciesObjectAlg> alg = FaciesObjectAlg::create();
    FaciesStatus status;
    FaciesHelper helper{grid.get(), PropertyFilter()};
    FloatVector ages;

    explicit AdaptiveFixture(const AdaptiveParams& p = AdaptiveParams(), const Index3& cells = Index3(40, 30, 10))
        : size(cells) {
        // All three masks start empty, so only cells that tests mark explicitly count as well or
        // body cells.
        wells->setAllCellDefs(false);
        unmatched->setAllCellDefs(false);
        bodyCells->setAllCellDefs(false);
        helper.status = &status;
        helper.faciesProperty = facies.get();
        helper.faciesCode = kAdaptiveCode;
        helper.leveeCode = kAdaptiveLeveeCode;
        helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(size.i - 1, size.j - 1, size.k - 1)};
        helper.cellSize = Vertex3(50, 50, 2);
        // The wells mask is registered with the flag true and the unmatched mask with false. Tests
        // later read the unmatched mask to see which well cells the channel matched.
        helper.setUpscaleGrid(wells.get(), true);
        helper.setUpscaleGrid(unmatched.get(), false);
        setParams(p);
    }
    void setParams(const AdaptiveParams& p) {
        setAdaptiveConstant(style->getDirection(), p.direction);
        setAdaptiveConstant(style->getAmplitude(), p.amplitude);
        setAdaptiveConstant(style->getWaveLength(), p.waveLength);
        setAdaptiveConstant(style->getWidth(), p.width);
        setAdaptiveConstant(style->getThickness(), p.thickness);
        setAdaptiveConstant(style->getSinuosity(), p.sinuosity);
    }
    // Puts a facies code in a well cell and marks it both as a well cell and as still unmatched. A
    // cell the channel honours is then cleared from the unmatched mask.
    void well(const Index3& cell, int code) {
        facies->setIntAt(cell, code);
        wells->setCellDefAt(cell, true);
        unmatched->setCellDefAt(cell, true);
    }
    int countCode(int code) const {
        int n = 0;
        // Counts cells by linear index across the whole property.
        for (int c = 0; c < facies->getNoCells(); ++c) n += facies->getIntAt(c) == code;
        return n;
    }
    AdaptiveChannel channel() {
        AdaptiveChannel c;
        // Any initialize failure fails the calling test. The channel is returned by value, so
        // later changes to the fixture's style do not reach it.
        EXPECT_TRUE(c.initialize(style.get(), helper, grid.get()));
        return c;
    }
};

// ---- parameters ----

TEST(AdaptiveChannelTest, InitializeDerivesTheExampleGeometry) {
    AdaptiveFixture f;
    const AdaptiveChannel c = f.channel();
    // Amplitude 500 m and wave length 1000 m over 50 m cells give 20 cells each. A 100 m width
    // gives a 50 m half width, that is 1 cell, and 6 m over 2 m layers gives 3 layers.
    EXPECT_DOUBLE_EQ(c.amplitudeCells, 20.0);
    EXPECT_DOUBLE_EQ(c.waveLengthCells, 20.0);
    EXPECT_DOUBLE_EQ(c.halfWidthCells, 1.0);
    EXPECT_DOUBLE_EQ(c.thicknessLayers, 3.0);
    // rangeAlong is 20 cells times 0.707. rangeAcross is 20 x 0.3535 / 0.5² = 28.28, and the
    // spread is 10 for the 20 amplitude cells.
    EXPECT_NEAR(c.rangeAlong, 14.14, 1e-9);
    EXPECT_NEAR(c.rangeAcross, 28.28, 1e-9);
    EXPECT_NEAR(c.fairwayStd, 10.0, 1e-9);
    // One over 0.707 half widths (one cell), less the fairway spread per cell across: 1.4144 - 0.3536.
    EXPECT_NEAR(c.planeSlope, 1.0 / 0.707 - 10.0 / 28.28, 1e-9);
    EXPECT_EQ(c.grid, f.grid.get());

    AdaptiveParams wide;
    wide.sinuosity = 1.2;
    wide.width = 40;  // half a cell: raised to one
    f.setParams(wide);
    const AdaptiveChannel s = f.channel();
    // 20 amplitude cells times a quarter root of two (0.3535) over the sinuosity squared.
    EXPECT_NEAR(s.rangeAcross, 20.0 * 0.3535 / (1.2 * 1.2), 1e-9);
    // The spread is 10 again, and 1 / 0.707 - 10 / 4.91 is below 0: the plane is flat.
    EXPECT_DOUBLE_EQ(s.planeSlope, 0.0);
    EXPECT_DOUBLE_EQ(s.halfWidthCells, 1.0);
}

TEST(AdaptiveChannelTest, InitializeScalesRelativeLevees) {
    AdaptiveFixture f;
    f.helper.useLevee = true;
    f.helper.leveeWidthRelative = true;
    setAdaptiveConstant(f.style->getLeveeWidth(), 2.0);
    setAdaptiveConstant(f.style->getLeveeThickness(), 0.1);
    const AdaptiveChannel c = f.channel();
    // A relative levee width multiplies the 50 m half width: 2 x 50 = 100. The thickness
    // multiplies the 6 m channel thickness: 0.1 x 6 = 0.6 m.
    EXPECT_DOUBLE_EQ(c.leveeWidth, 100.0);
    EXPECT_NEAR(c.leveeThickness, 0.6, 1e-12);
    EXPECT_DOUBLE_EQ(c.leveeThicknessLayers, 1.0);  // 0.3 layers raised to one
}

struct AdaptiveInitCase {
    std::string name;
    std::function<void(AdaptiveParams&)> change;
    bool ok;
};

class AdaptiveInitTest : public ::testing::TestWithParam<AdaptiveInitCase> {};

// In these cases initialize rejects a zero width, thickness, wave length or sinuosity and a
// negative amplitude. It accepts an amplitude of exactly 0.
TEST_P(AdaptiveInitTest, UnusableDrawFails) {
    AdaptiveParams p;
    GetParam().change(p);
    AdaptiveFixture f(p);
    AdaptiveChannel c;
    EXPECT_EQ(c.initialize(f.style.get(), f.helper, f.grid.get()), GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, AdaptiveInitTest,
    ::testing::Values(AdaptiveInitCase{"WidthZero", [](AdaptiveParams& p) { p.width = 0; }, false},
                      AdaptiveInitCase{"ThicknessZero", [](AdaptiveParams& p) { p.thickness = 0; }, false},
                      AdaptiveInitCase{"AmplitudeNegative", [](AdaptiveParams& p) { p.amplitude = -1; }, false},
                      AdaptiveInitCase{"WaveLengthZero", [](AdaptiveParams& p) { p.waveLength = 0; }, false},
                      AdaptiveInitCase{"SinuosityZero", [](AdaptiveParams& p) { p.sinuosity = 0; }, false},
                      AdaptiveInitCase{"AmplitudeZero", [](AdaptiveParams& p) { p.amplitude = 0; }, true}),
    fixtures::CaseName());

// ---- geometry ----

TEST(AdaptiveChannelTest, PlaneTruncatesAndProjectionsNeedDefinedPoints) {
    AdaptiveChannel c;
    c.planeA = 2.0, c.planeB = 3.0, c.planeC = 1.0;
    // The plane is taken at truncated coordinates. (1.9, 2.7) becomes (1, 2), giving 2 + 6 + 1.
    // (-1.9, 0.5) truncates toward zero to (-1, 0), giving -2 + 1, not floored to -2.
    EXPECT_DOUBLE_EQ(c.modPlaneVal(Vertex3(1.9, 2.7, 0)), 2.0 + 6.0 + 1.0);
    EXPECT_DOUBLE_EQ(c.modPlaneVal(Vertex3(-1.9, 0.5, 0)), -2.0 + 1.0);

    shared::Ptr<Points3> points = Points3::create();
    // A set whose only point has an undefined z gives no range. All three outputs are set to
    // UNDEF_DOUBLE rather than left at 0.
    points->push_back(Vertex3(1, 1, UNDEF_DOUBLE));
    double lo = 0, hi = 0, range = 0;
    EXPECT_FALSE(c.getProjectedRange(points.get(), lo, hi, range));
    EXPECT_EQ(lo, UNDEF_DOUBLE);
    EXPECT_EQ(hi, UNDEF_DOUBLE);
    EXPECT_EQ(range, UNDEF_DOUBLE);

    // The four defined points run from (0, 0) to (3, 3), and the undefined first point is ignored.
    // That gives a direction of 45 degrees, a length of 3√2 along and 0 across.
    for (int n = 0; n <= 3; ++n) points->push_back(Vertex3(n, n, 1));
    double direction = 0, along = 0, across = 0;
    ASSERT_TRUE(c.pointSetGeom(points.get(), direction, along, across));
    EXPECT_NEAR(direction, M_PI / 4, 1e-7);
    EXPECT_NEAR(along, 3 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(across, 0.0, 1e-12);
}

TEST(AdaptiveChannelTest, CentreInWellsReachesEveryPoint) {
    AdaptiveFixture f;
    AdaptiveChannel c = f.channel();
    // Half the amplitude, 10 cells, is the furthest any defined control point may lie from the
    // centre in projection.
    const double h = c.amplitudeCells / 2;
    shared::Ptr<Points3> narrow = Points3::create();
    for (double x : {10.0, 14.0, 17.0}) narrow->push_back(Vertex3(x, 5, 2));
    // This point's undefined z keeps it out of the centring, which is why its x = 40 may lie
    // beyond the others.
    narrow->push_back(Vertex3(40, 5, UNDEF_DOUBLE));  // not taken into account
    for (int draw = 0; draw < 20; ++draw) {
        // Repeated random draws must each keep all three defined points within the half amplitude.
        // Each draw must also put the centre's z on the requested layer 4.
        ASSERT_TRUE(c.setCenterFromControl(f.helper, narrow.get(), 4, true, 0.2));
        for (int n = 0; n < 3; ++n)
            EXPECT_LE(std::fabs(c.getProjection(narrow->getAt(n)) - c.getProjection(c.centre)), h + 1e-9);
        EXPECT_EQ(c.centre.z, 4);
    }
    shared::Ptr<Points3> wide = Points3::create();
    for (double x : {0.0, 30.0}) wide->push_back(Vertex3(x, 5, 2));
    // Points 0 and 30 lie 30 cells apart, beyond what any centre can cover within 10 cells. The
    // centre is then placed at the midpoint, 15.
    ASSERT_TRUE(c.setCenterFromControl(f.helper, wide.get(), 4, true, 0.2));
    EXPECT_NEAR(c.getProjection(c.centre), 15.0, 1e-9);
}

// ---- transforms ----

TEST(AdaptiveChannelTest, FairwayGaussRoundTrip) {
    // The map fixes -1, 0 and 1 and passes UNDEF_DOUBLE through unchanged. gaussToFairway inverts
    // it across [-5, 5] to 1e-12.
    EXPECT_DOUBLE_EQ(AdaptiveChannel::fairwayToGauss(1.0), 1);
    EXPECT_DOUBLE_EQ(AdaptiveChannel::fairwayToGauss(-1.0), -1);
    EXPECT_DOUBLE_EQ(AdaptiveChannel::fairwayToGauss(0.0), 0);
    EXPECT_EQ(AdaptiveChannel::fairwayToGauss(UNDEF_DOUBLE), UNDEF_DOUBLE);
    EXPECT_DOUBLE_EQ(AdaptiveChannel::gaussToFairway(1.0), 1);
    for (double v = -5; v <= 5; v += 0.125)
        EXPECT_NEAR(AdaptiveChannel::gaussToFairway(AdaptiveChannel::fairwayToGauss(v)), v, 1e-12) << v;
}

TEST(AdaptiveChannelTest, BiasTablesInvertEachOther) {
    const std::vector<float> t{0.0f, 2.0f};
    // With table {0, 2} on [0, 1], antiBias scales linearly: 0.25 maps to 0.5, and bias maps 0.5
    // back to 0.25.
    EXPECT_DOUBLE_EQ(AdaptiveChannel::antiBias(0.25, t, 0, 1), 0.5);
    EXPECT_DOUBLE_EQ(AdaptiveChannel::bias(0.5, t, 0, 1), 0.25);
    // Inputs at or beyond the interval ends, or at or beyond the table ends for bias, come back
    // unchanged.
    for (double x : {-1.0, 0.0, 1.0, 3.0}) EXPECT_EQ(AdaptiveChannel::antiBias(x, t, 0, 1), x);
    for (double y : {-1.0, 0.0, 2.0, 3.0}) EXPECT_EQ(AdaptiveChannel::bias(y, t, 0, 1), y);
    // A one-entry table or an empty interval (lo = hi) yields UNDEF_DOUBLE. The point-set forms
    // fail on an empty set or a null input.
    EXPECT_EQ(AdaptiveChannel::antiBias(0.5, {1.0f}, 0, 1), UNDEF_DOUBLE);
    EXPECT_EQ(AdaptiveChannel::bias(0.5, t, 1, 1), UNDEF_DOUBLE);
    AdaptiveChannel c;
    shared::Ptr<Points3> points = Points3::create();
    EXPECT_FALSE(c.antiBias(points.get(), nullptr, 0, 1));
    EXPECT_FALSE(c.bias(nullptr, nullptr, 0, 1));
}

TEST(AdaptiveChannelTest, AntiBiasJustBelowTheUpperEndStaysInTheTable) {
    // (x - lo) / s can round up to n - 1 just below hi; the last step must then be used, not T[n].
    const std::vector<float> t{0.0f, 1.0f, 5.0f};
    // The step is (0.7 - 0.1) / 2 = 0.3. An x just below 0.7 lands at the top of the last step, so
    // the result must come out near its end value 5.
    const float lo = 0.1f, hi = 0.7f;
    const double x = std::nextafter(static_cast<double>(hi), 0.0);
    const double v = AdaptiveChannel::antiBias(x, t, lo, hi);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, 5.0, 1e-6);
}

TEST(AdaptiveChannelTest, GridCellsMapBothWays) {
    AdaptiveFixture f;
    AdaptiveChannel c = f.channel();
    // An 11 x 21 node grid laid over the 40 x 30 columns. Node (5, 10) maps to column (20, 15),
    // and node j = 40 lies past the grid, so it fails.
    shared::Ptr<RegValGrid2> biasGrid = RegValGrid2::createMatrix(Index2(11, 21));
    Index2 node, column;
    ASSERT_TRUE(c.getFairCell(biasGrid.get(), Vertex2(20, 15), &node));
    EXPECT_EQ(node, Index2(6, 11));  // halves round away from zero
    EXPECT_TRUE(c.getGridCell(biasGrid.get(), Index2(5, 10), &column));
    EXPECT_EQ(column, Index2(20, 15));
    EXPECT_FALSE(c.getGridCell(biasGrid.get(), Index2(5, 40), &column));
    // Points outside the area are clamped to the nearest edge node, here (0, 20), rather than
    // rejected.
    ASSERT_TRUE(c.getFairCell(biasGrid.get(), Vertex2(-100, 500), &node));  // clamped
    EXPECT_EQ(node, Index2(0, 20));
}

TEST(AdaptiveChannelTest, CalculateAdaptiveWritesTheSimulationSettings) {
    AdaptiveFixture f;
    const AdaptiveChannel c = f.channel();
    shared::Ptr<Interpolate3Style> s = Interpolate3Style::create();
    int seed = 77;
    int expected = 0;
    {
        // Seeding with 77 and taking one draw gives the number calculateAdaptive must leave in
        // seed and write into the settings.
        RandomSeedSetter seeding(77u);
        expected = rnd::getRandom();
    }
    ASSERT_TRUE(c.calculateAdaptive(seed, s.get()));
    EXPECT_EQ(seed, expected);
    EXPECT_EQ(s->getSeed().getSeed().get(), expected);
    // Method 8 and variogram type 2 are what calculateAdaptive writes. The x range takes the
    // across range 28.28 and the y range the along range 14.14, at azimuth 90. The normal
    // distribution has mean 0 and the fairway spread 10 as its deviation.
    EXPECT_EQ(static_cast<int>(s->getMethod()), 8);
    EXPECT_EQ(s->getVariogram().getType(), 2);
    EXPECT_DOUBLE_EQ(s->getVariogram().getNugget().get(), 0.0001);
    EXPECT_NEAR(s->getVariogram().getRange().x, 28.28, 1e-9);
    EXPECT_NEAR(s->getVariogram().getRange().y, 14.14, 1e-9);
    EXPECT_NEAR(s->getVariogram().getAzimuth().get(), 90.0, 1e-9);
    EXPECT_EQ(s->getDistrType(), InterpolateStyle::DISTR_SPECIFIED_NORMAL);
    EXPECT_DOUBLE_EQ(s->getMean().get(), 0.0);
    EXPECT_NEAR(s->getStdDev().get(), 10.0, 1e-9);
}

// ---- conditioning ----

TEST(AdaptiveChannelTest, RanSeqIsOneFixedPermutation) {
    std::vector<int> a(50), b(50);
    AdaptiveChannel::ranSeq(1234, 50, a.data());
    // Reseeding and drawing from the global generator between the two calls must not change the
    // sequence, so ranSeq depends only on its own seed.
    std::srand(99);
    (void)rnd::getRandom();
    AdaptiveChannel::ranSeq(1234, 50, b.data());
    EXPECT_EQ(a, b);
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, the order holds each of 0..49 exactly once, and a single point gets order 0.
    for (int n = 0; n < 50; ++n) EXPECT_EQ(sorted[n], n);
    int one = 7;
    AdaptiveChannel::ranSeq(1234, 1, &one);
    EXPECT_EQ(one, 0);
}

TEST(AdaptiveChannelTest, RanSeqOfManyPointsStaysInside) {
    // A generator reaching past 32767 would let k pass n and the swap write outside the order.
    std::vector<int> order(70000 + 1, -1);
    AdaptiveChannel::ranSeq(1234, 70000, order.data());
    EXPECT_EQ(order.back(), -1);
    std::vector<int> sorted(order.begin(), order.end() - 1);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.front(), 0);
    EXPECT_EQ(sorted.back(), 69999);
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST(AdaptiveChannelTest, ExclusiveNormalNeverLandsInside) {
    RandomSeedSetter seeding(5u);
    for (int n = 0; n < 10000; ++n) {
        const double v = AdaptiveChannel::getRandomExclusiveNormal(0, 1, -0.5, 0.5);
        // Over 10000 seeded draws, no value falls strictly between the excluded bounds -0.5 and
        // 0.5.
        ASSERT_TRUE(v <= -0.5 || v >= 0.5) << v;
    }
}

TEST(AdaptiveChannelTest, ExclusiveNormalWithAUniformDrawOfOneStaysFinite) {
    // The next uniform draw is forced to exactly 1, the end of its range. The result must still be
    // finite and on the upper side.
    rnd::scriptDraws({1.0});
    const double v = AdaptiveChannel::getRandomExclusiveNormal(0, 0.01, -0.5, 0.5);
    rnd::clearScriptedDraws();
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(v, 0.5);
}

TEST(AdaptiveChannelTest, InProcessSimulationKeepsOutsideTheChannel) {
    AdaptiveFixture f;
    AdaptiveChannel c = f.channel();
    // Centre at projection 20 with direction 0, so the channel axis runs along y through column x
    // = 20.
    ASSERT_TRUE(c.setCenterFromProj(20, 0));
    shared::Ptr<Points3> points = Points3::create();
    points->push_back(Vertex3(3, 3, 0.4));
    for (int n = 0; n < 8; ++n) points->push_back(Vertex3(5 + 4 * n, 2 + 3 * n, UNDEF_DOUBLE));
    int seed = 1;
    ASSERT_TRUE(c.assignBySgsim(f.helper, f.status, seed, nullptr, points.get()));
    // A point with a defined z is conditioning data and keeps its value.
    EXPECT_DOUBLE_EQ(points->getAt(0).z, 0.4);
    // The channel runs along y (direction 0) through x = 20: the fairway plane at a column is the plane's slope
    // times trunc(x) - 20. A simulated value stays outside the band of the plane +- 1.1, taken into Gaussian
    // units (v / 2 + v^2 / 2 above 0, v / 2 - v^2 / 2 below) and over the spread of 10.
    const double slope = 1.0 / 0.707 - 10.0 / 28.28;
    const auto toGauss = [](double v) { return v / 2.0 + (v > 0.0 ? 1.0 : -1.0) * v * v / 2.0; };
    for (int n = 1; n < points->getSize(); ++n) {
        const Vertex3 p = points->getAt(n);
        // std::trunc gives the column index that the plane uses, the same truncation modPlaneVal
        // applies.
        const double plane = slope * (std::trunc(p.x) - 20.0);
        const double lo = toGauss(plane - 1.1) / 10.0;
        const double hi = toGauss(plane + 1.1) / 10.0;
        EXPECT_TRUE(p.z <= lo || p.z >= hi) << n;
    }
    // Nothing to simulate: false, nothing changes.
    const Vertex3 before = points->getAt(3);
    // On the second call every point is already defined, so there is nothing to simulate.
    EXPECT_FALSE(c.assignBySgsim(f.helper, f.status, seed, nullptr, points.get()));
    EXPECT_EQ(points->getAt(3).z, before.z);
}

TEST(AdaptiveChannelTest, SingularSystemLeavesThePointsUndefined) {
    AdaptiveFixture f;
    AdaptiveChannel c = f.channel();
    ASSERT_TRUE(c.setCenterFromProj(20, 0));
    shared::Ptr<Points3> points = Points3::create();
    points->push_back(Vertex3(3, 3, 0.4));
    // Two data in one column make the kriging system singular. The call fails and the point to
    // simulate stays undefined.
    points->push_back(Vertex3(3, 3, 0.5));  // two data on one column
    points->push_back(Vertex3(8, 3, UNDEF_DOUBLE));
    int seed = 1;
    EXPECT_FALSE(c.assignBySgsim(f.helper, f.status, seed, nullptr, points.get()));
    EXPECT_EQ(points->getAt(2).z, UNDEF_DOUBLE);
}

// ---- writing the channel ----

// A field whose fairway value is `value(i, j)` with no plane.
shared::Ptr<RegValGrid2> adaptiveField(const Index3& size, const std::function<double(int, int)>& value) {
    // One node per unit from 0 to size, so each column index i, j has its own node with no
    // interpolation.
    shared::Ptr<RegValGrid2> field =
        RegValGrid2::create(Index2(size.i + 1, size.j + 1), Window2(Vertex2(0, 0), Vertex2(size.i, size.j)), Angle());
    for (int i = 0; i <= size.i; ++i)
        for (int j = 0; j <= size.j; ++j) field->setValueAt(Index2(i, j), value(i, j));
    return field;
}

AdaptiveChannel adaptiveFlatChannel(AdaptiveFixture& f, int age) {
    AdaptiveChannel c = f.channel();
    // A zero plane makes the fairway value the field value alone. The centre's z is the top layer,
    // so it names the age layer the channel is written from.
    c.centre = Vertex3(0, 0, age);
    c.planeA = c.planeB = c.planeC = 0.0;
    return c;
}

TEST(AdaptiveChannelTest, AssignWritesThicknessByFairwayValue) {
    AdaptiveFixture f;
    AdaptiveChannel c = adaptiveFlatChannel(f, 2);
    // Columns i = 10 lie on the axis (full 3 layers), i = 11 at 0.6 (round(0.64 x 3) = 2), others outside.
    shared::Ptr<RegValGrid2> field = adaptiveField(f.size, [](int i, int) {
        return i == 10 ? 0.0 : i == 11 ? 0.6 : 5;
    });
    f.well(Index3(10, 4, 3), kAdaptiveOtherCode);  // another facies in a well: kept
    f.well(Index3(10, 5, 3), kAdaptiveCode);       // the channel code in a well: only matched
    ASSERT_TRUE(c.assignAdaptive(f.helper, f.status, field.get(), nullptr, f.ages, nullptr, 2, 0, 0));
    EXPECT_EQ(f.facies->getIntAt(Index3(10, 4, 3)), kAdaptiveOtherCode);
    EXPECT_FALSE(f.unmatched->isCellDefAt(Index3(10, 5, 3)));
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(f.facies->getIntAt(Index3(10, 0, k)), kAdaptiveCode) << k;
    EXPECT_NE(f.facies->getIntAt(Index3(10, 0, 5)), kAdaptiveCode);
    EXPECT_NE(f.facies->getIntAt(Index3(10, 0, 1)), kAdaptiveCode);
    EXPECT_EQ(f.facies->getIntAt(Index3(11, 0, 3)), kAdaptiveCode);
    EXPECT_NE(f.facies->getIntAt(Index3(11, 0, 4)), kAdaptiveCode);
    // Column 10 gives 3 layers in each of the 30 rows, minus the 2 well cells: one keeps its other
    // facies and one already had the code. Column 11 gives 2 layers per row: 88 + 60 = 148.
    const int expected = f.size.j * 3 - 2 + f.size.j * 2;
    EXPECT_EQ(f.helper.changedCells, expected);
    EXPECT_EQ(f.status.getNoBodies(), 1);
    EXPECT_EQ(f.status.getCellsInserted(), expected);
    EXPECT_EQ(c.assignCount, 1);
}

TEST(AdaptiveChannelTest, SteepFieldGivesTheNearerColumnTheFullThickness) {
    AdaptiveFixture f;
    AdaptiveChannel c = adaptiveFlatChannel(f, 0);
    // The field jumps from -2 at node 10 to 3 at node 11, so it crosses zero two fifths of the way
    // along, nearer column 10.
    shared::Ptr<RegValGrid2> field = adaptiveField(f.size, [](int i, int) { return i <= 10 ? -2.0 : 3.0; });
    ASSERT_TRUE(c.assignAdaptive(f.helper, f.status, field.get(), nullptr, f.ages, nullptr, 0, 0, 0));
    for (int k = 0; k <= 2; ++k) EXPECT_EQ(f.facies->getIntAt(Index3(10, 7, k)), kAdaptiveCode);
    EXPECT_NE(f.facies->getIntAt(Index3(11, 7, 0)), kAdaptiveCode);
    EXPECT_NE(f.facies->getIntAt(Index3(9, 7, 0)), kAdaptiveCode);
}

TEST(AdaptiveChannelTest, AssignOutsideTheGridStillCountsTheCall) {
    AdaptiveFixture f;
    AdaptiveChannel c = adaptiveFlatChannel(f, 0);
    shared::Ptr<RegValGrid2> field = adaptiveField(f.size, [](int, int) { return 9.0; });
    // An undefined node is skipped, never an overflowing layer count.
    field->setValueAt(Index2(3, 3), UNDEF_DOUBLE);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(c.assignAdaptive(f.helper, f.status, field.get(), nullptr, f.ages, nullptr, 0, 0, 0));
    EXPECT_EQ(f.helper.changedCells, 0);
    EXPECT_EQ(f.status.getNoBodies(), 0);
    EXPECT_EQ(c.assignCount, 1);
}

// ---- the external simulation ----

class AdaptiveRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The working directory is saved because a run may change it. The application folder
        // points at the build tree to find the simulation program, and GeoEAS temporary files go
        // into the test's own work folder.
        original_ = std::filesystem::current_path();
        sys::setApplicationFolder(CString(BUILD_DIR));
        GeoEASKit::setTempDir(CString(temp_.path().string()));
    }
    void TearDown() override {
        std::filesystem::current_path(original_);
        GeoEASKit::setTempDir(CString());
        sys::setApplicationFolder(CString());
    }
    int runFolders() const {
        int n = 0;
        // Counts subdirectories left in the temporary folder, one per run that kept its files.
        for (const auto& entry : std::filesystem::directory_iterator(temp_.path())) n += entry.is_directory();
        return n;
    }
    WorkFolder temp_;
    std::filesystem::path original_;
};

TEST_F(AdaptiveRunTest, ChannelFieldHonoursItsControlPointsAndLeavesNoFolder) {
    AdaptiveFixture f;
    AdaptiveChannel c = f.channel();
    c.setCenterFromProj(20, 0);
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    int seed = 11;
    ASSERT_TRUE(c.calculateAdaptive(seed, settings.get()));
    shared::Ptr<Points3> points = Points3::create();
    points->push_back(Vertex3(5.7, 4.2, 1.5));
    points->push_back(Vertex3(30.1, 20.9, -2.0));
    shared::Ptr<RegValGrid2> field = adaptiveField(f.size, [](int, int) { return 0.0; });
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(c.executeAdaptive(f.helper, f.status, seed, settings.get(), points.get(), field.get()));
    // Control values land on the truncated columns: (5.7, 4.2) writes node (5, 4) and (30.1, 20.9)
    // writes node (30, 20).
    EXPECT_DOUBLE_EQ(field->getValueAt(Index2(5, 4)), 1.5);
    EXPECT_DOUBLE_EQ(field->getValueAt(Index2(30, 20)), -2.0);
    EXPECT_FALSE(f.status.getModelingError());
    EXPECT_EQ(runFolders(), 0);
    // Unconditioned: the program reads no data file.
    ASSERT_TRUE(c.executeAdaptive(f.helper, f.status, seed, settings.get(), nullptr, field.get()));
}

TEST_F(AdaptiveRunTest, LeveeRouteKeepsItsFilesAndDividesTheRanges) {
    AdaptiveFixture f;
    f.helper.useLevee = true;
    setAdaptiveConstant(f.style->getLeveeWidth(), 50);
    setAdaptiveConstant(f.style->getLeveeThickness(), 0.5);
    AdaptiveChannel c = f.channel();
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    int seed = 11;
    ASSERT_TRUE(c.calculateAdaptive(seed, settings.get()));
    const Vertex3 before = settings->getVariogram().getRange();
    shared::Ptr<Points3> points = Points3::create();
    points->push_back(Vertex3(5, 4, 0.5));
    shared::Ptr<RegValGrid2> field = adaptiveField(f.size, [](int, int) { return 0.0; });
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(c.executeAdaptiveLevee(f.helper, f.status, seed, settings.get(), points.get(), 0.0f, field.get()));
    // The levee route divides the x and y ranges by 0.01, leaves z as it was and keeps its run
    // folder. Without useLevee it refuses to run.
    EXPECT_NEAR(settings->getVariogram().getRange().x, before.x / 0.01, 1e-6);
    EXPECT_NEAR(settings->getVariogram().getRange().y, before.y / 0.01, 1e-6);
    EXPECT_DOUBLE_EQ(settings->getVariogram().getRange().z, before.z);
    EXPECT_DOUBLE_EQ(field->getValueAt(Index2(5, 4)), 0.5);
    EXPECT_EQ(runFolders(), 1);
    f.helper.useLevee = false;
    EXPECT_FALSE(c.executeAdaptiveLevee(f.helper, f.status, seed, settings.get(), points.get(), 0.0f, field.get()));
}

struct AdaptiveFailCase {
    std::string name;
    const char* hooks;  // stand-in hooks; null: the program is missing
    bool levee;
    std::string message;
};

class AdaptiveRunFailTest : public AdaptiveRunTest, public ::testing::WithParamInterface<AdaptiveFailCase> {};

// Setting CELLORIA_STANDIN changes how the run behaves. With no hooks, the application folder
// points at an empty folder so the program cannot be found. Each case must return false, set the
// modelling error and log the listed errorLog line.
TEST_P(AdaptiveRunFailTest, FailureIsLoggedAndMarked) {
    const AdaptiveFailCase& tc = GetParam();
    AdaptiveFixture f;
    f.helper.useLevee = tc.levee;
    if (tc.levee) {
        setAdaptiveConstant(f.style->getLeveeWidth(), 50);
        setAdaptiveConstant(f.style->getLeveeThickness(), 0.5);
    }
    AdaptiveChannel c = f.channel();
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    int seed = 11;
    ASSERT_TRUE(c.calculateAdaptive(seed, settings.get()));
    shared::Ptr<Points3> points = Points3::create();
    points->push_back(Vertex3(5, 4, 0.5));
    shared::Ptr<RegValGrid2> field = adaptiveField(f.size, [](int, int) { return 0.0; });
    std::unique_ptr<ScopedEnvironment> hooks;
    if (tc.hooks) hooks = std::make_unique<ScopedEnvironment>("CELLORIA_STANDIN", tc.hooks);
    WorkFolder emptyApp;
    if (!tc.hooks) sys::setApplicationFolder(CString(emptyApp.path().string()));
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    const bool ok =
        tc.levee ? c.executeAdaptiveLevee(f.helper, f.status, seed, settings.get(), points.get(), 0.1f, field.get())
                 : c.executeAdaptive(f.helper, f.status, seed, settings.get(), points.get(), field.get());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(f.status.getModelingError());
    const std::vector<std::string> lines = sink.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "errorLog: " + tc.message), lines.end())
        << ::testing::PrintToString(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, AdaptiveRunFailTest,
    ::testing::Values(AdaptiveFailCase{"ChannelMissingProgram", nullptr, false,
                                       "ERROR: Unable to start sgsim.exe for adaptive channel modeling"},
                      AdaptiveFailCase{"ChannelNoResult", "no-result", false,
                                       "ERROR: running sgsim.exe for adaptive channel modeling"},
                      AdaptiveFailCase{"ChannelExitStatus", "exit=3", false,
                                       "ERROR: Unable to start sgsim.exe for adaptive channel modeling"},
                      AdaptiveFailCase{"LeveeMissingProgram", nullptr, true,
                                       "ERROR: Unable to start sgsim.exe in adaptive levee modeling"},
                      AdaptiveFailCase{"LeveeNoResult", "no-result", true,
                                       "ERROR: running sgsim.exe in adaptive levee modeling"}),
    fixtures::CaseName());

// ---- one channel ----

TEST_F(AdaptiveRunTest, ZeroAmplitudeChannelReportsAnInitializingError) {
    AdaptiveParams p;
    p.amplitude = 0;
    AdaptiveFixture f(p);
    AdaptiveChannel c = f.channel();
    c.setCenterFromProj(10, 0);
    shared::Ptr<Points3> points = Points3::create();
    IntVector levees;
    int seed = 3;
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    // A zero amplitude passes initialize, but modelOneAdaptive still fails and logs an
    // initialization error.
    EXPECT_FALSE(AdaptiveAccess::modelOneAdaptive(*f.alg, f.style.get(), f.helper, f.status, seed, points.get(), levees,
                                                  c, f.ages, 0));
    const std::vector<std::string> lines = sink.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "error: Error initializing adaptive channel"), lines.end());
}

TEST_F(AdaptiveRunTest, OneChannelHonoursItsWells) {
    AdaptiveFixture f;
    // Well at (12, 10) shows 3 channel layers from layer 2; well at (30, 10) no channel at that age.
    for (int k = 2; k <= 4; ++k) f.well(Index3(12, 10, k), kAdaptiveCode);
    f.well(Index3(30, 10, 2), kAdaptiveOtherCode);
    AdaptiveChannel c = f.channel();
    shared::Ptr<Points3> points = Points3::create();
    points->push_back(Vertex3(12, 10, 3));
    points->push_back(Vertex3(30, 10, -1));
    ASSERT_TRUE(c.setCenterFromControl(f.helper, points.get(), 2, true, 0.2));
    IntVector levees{0, 0};
    int seed = 21;
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(AdaptiveAccess::modelOneAdaptive(*f.alg, f.style.get(), f.helper, f.status, seed, points.get(), levees,
                                                 c, f.ages, 2))
        << ::testing::PrintToString(sink.lines());
    // Honouring the well clears its three cells from the unmatched mask. The other well keeps its
    // facies, and exactly one assignment writes more than those three cells.
    for (int k = 2; k <= 4; ++k) EXPECT_FALSE(f.unmatched->isCellDefAt(Index3(12, 10, k))) << k;
    EXPECT_EQ(f.facies->getIntAt(Index3(30, 10, 2)), kAdaptiveOtherCode);
    EXPECT_GT(f.countCode(kAdaptiveCode), 3);
    EXPECT_EQ(c.assignCount, 1);
}

TEST_F(AdaptiveRunTest, BiasedChannelStillHonoursItsWell) {
    AdaptiveFixture f;
    for (int k = 2; k <= 4; ++k) f.well(Index3(12, 10, k), kAdaptiveCode);
    shared::Ptr<FloatProperty> probability = FloatProperty::createByCellSize(f.size);
    for (int n = 0; n < probability->getNoCells(); ++n)
        probability->setFloatAt(n, probability->getCellFromCellIndex(n).j < 15 ? 0.9f : 0.1f);
    f.style->useBiasing(true);
    f.style->useProbProperty(true);
    f.style->setProbProperty(probability.get());
    for (double weight : {0.0, 0.3, 0.8}) {
        f.style->getBiasWeight().set(weight);
        AdaptiveChannel c = f.channel();
        shared::Ptr<Points3> points = Points3::create();
        points->push_back(Vertex3(12, 10, 3));
        ASSERT_TRUE(c.setCenterFromControl(f.helper, points.get(), 2, true, 0.2));
        IntVector levees{0};
        int seed = 21;
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        ASSERT_TRUE(AdaptiveAccess::modelOneAdaptive(*f.alg, f.style.get(), f.helper, f.status, seed, points.get(),
                                                     levees, c, f.ages, 2))
            << weight << ::testing::PrintToString(sink.lines());
        for (int k = 2; k <= 4; ++k) EXPECT_FALSE(f.unmatched->isCellDefAt(Index3(12, 10, k))) << weight << " " << k;
        // The three well cells are marked unmatched again so the next weight is checked afresh.
        for (int k = 2; k <= 4; ++k) f.unmatched->setCellDefAt(Index3(12, 10, k), true);
    }
}

TEST_F(AdaptiveRunTest, OutsideWellsChannelKeepsWellFacies) {
    AdaptiveFixture f;
    f.well(Index3(20, 15, 4), kAdaptiveOtherCode);
    int seed = 5;
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    // With a fixed seed, three channels placed away from wells must add channel cells but leave
    // the other facies in the well at (20, 15).
    RandomSeedSetter seeding(9u);
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(AdaptiveAccess::insertAdaptiveOutside(*f.alg, f.style.get(), f.helper, f.status, seed, f.ages))
            << ::testing::PrintToString(sink.lines());
    EXPECT_EQ(f.facies->getIntAt(Index3(20, 15, 4)), kAdaptiveOtherCode);
    EXPECT_GT(f.countCode(kAdaptiveCode), 0);
}

// ---- in wells ----

// Well records of the channel code at the column's layers top..bottom, with the body id in the input body
// property (0: none).
void adaptiveWell(AdaptiveFixture& f, Cell3InfoArray& records, const Index2& column, int top, int bottom, int id,
                  int well) {
    // One well record per layer from top to bottom, centred on its column. An id above 0 is also
    // written to the input body property, and every cell is marked in the body mask.
    for (int k = top; k <= bottom; ++k) {
        const Index3 cell(column.i, column.j, k);
        f.well(cell, kAdaptiveCode);
        Cell3Info r;
        r.setCell(cell);
        r.setCenter(Vertex3(column.i * 50.0 + 25, column.j * 50.0 + 25, 0));
        r.setValue(kAdaptiveCode);
        r.setWellIndex(well);
        records.push_back(r);
        if (id > 0) f.bodyIn->setIntAt(cell, id);
        f.bodyCells->setCellDefAt(cell, true);
    }
}

TEST(AdaptiveEstimateTest, TwoChannelsOnOneLayer) {
    // A single layer of 100 x 100 columns holds two wells carrying different body ids, 1 and 2.
    AdaptiveFixture f(AdaptiveParams(), Index3(100, 100, 1));
    f.alg->setPillarGrid(f.grid.get(), nullptr);
    f.helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(99, 99, 0)};
    Cell3InfoArray& records = AdaptiveAccess::records(*f.alg);
    adaptiveWell(f, records, Index2(10, 10), 0, 0, 1, 0);
    adaptiveWell(f, records, Index2(80, 80), 0, 0, 2, 1);
    f.helper.bodyInProperty = f.bodyIn.get();
    f.helper.setUpscaledBodyGrid(f.bodyCells.get());
    FaciesIntervals intervals;
    intervals.build(kAdaptiveCode, UNDEF_INT, records, nullptr, 100, nullptr);
    f.status.initialize(f.style.get(), records, 10000, false, false);
    int channels = 0, cells = 0;
    AdaptiveAccess::estimateAdaptive(*f.alg, f.style.get(), f.helper, f.status, intervals, channels, cells);
    // Distinct ids give one channel each. For these settings the estimate is 874 cells.
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(cells, 874);
    // A wave length of 0 gives no estimate rather than an overflowing one.
    setAdaptiveConstant(f.style->getWaveLength(), 0.0);
    AdaptiveAccess::estimateAdaptive(*f.alg, f.style.get(), f.helper, f.status, intervals, channels, cells);
    EXPECT_EQ(cells, 0);
}

TEST_F(AdaptiveRunTest, TwoWellsOfOneBodyGiveOneChannel) {
    AdaptiveFixture f;
    f.alg->setPillarGrid(f.grid.get(), nullptr);
    Cell3InfoArray& records = AdaptiveAccess::records(*f.alg);
    records.clear();
    // Both wells carry body id 7, so they must be honoured by one channel. Afterwards bodyId has
    // moved on to 8.
    adaptiveWell(f, records, Index2(10, 10), 2, 4, 7, 0);
    adaptiveWell(f, records, Index2(13, 12), 2, 4, 7, 1);
    f.helper.bodyInProperty = f.bodyIn.get();
    f.helper.setUpscaledBodyGrid(f.bodyCells.get());
    f.style->getFraction().set(20.0);
    f.status.initialize(f.style.get(), records, f.size.i * f.size.j * f.size.k, false, true);
    FaciesIntervals intervals;
    FloatVector intervalAges;
    int seed = 17, bodyId = 0;
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(AdaptiveAccess::insertAdaptiveInWells(*f.alg, f.style.get(), f.helper, f.status, seed, intervals,
                                                      f.ages, intervalAges, bodyId))
        << ::testing::PrintToString(sink.lines());
    for (int k = 2; k <= 4; ++k) {
        EXPECT_FALSE(f.unmatched->isCellDefAt(Index3(10, 10, k))) << k;
        EXPECT_FALSE(f.unmatched->isCellDefAt(Index3(13, 12, k))) << k;
    }
    EXPECT_EQ(f.status.getNoBodies(), 1);
    EXPECT_EQ(bodyId, 8);
}

TEST(AdaptiveEstimateTest, ThicknessUnderHalfALayerFails) {
    AdaptiveFixture f;
    // 0.9 m over 2 m layers is 0.45 layers, under half a layer, so insertion in wells fails.
    setAdaptiveConstant(f.style->getThickness(), 0.9);  // 0.45 layers
    FaciesIntervals intervals;
    FloatVector intervalAges;
    int seed = 1, bodyId = 0;
    EXPECT_FALSE(AdaptiveAccess::insertAdaptiveInWells(*f.alg, f.style.get(), f.helper, f.status, seed, intervals,
                                                       f.ages, intervalAges, bodyId));
}

}  // namespace
