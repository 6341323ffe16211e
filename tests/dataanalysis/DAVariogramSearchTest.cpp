// The variogram pair searches against brute force, the search body, zone narrowing, the factory, the
// cell-centre buffers, progress and cancel.
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include <typeinfo>

#include "celloria/dataanalysis/DACellCenterBuffer.h"
#include "celloria/dataanalysis/DAVariogramAlg.h"
#include "celloria/dataanalysis/DAVariogramAlgWells.h"
#include "host/math/Undef.h"
#include "host/util/RecordingSink.h"
#include "host/util/Str.h"
#include "tests/dataanalysis/DAVariogramTestSupport.h"
#include "tests/fixtures/CaseNames.h"

using namespace vartest;

namespace {

// ---- search body ----

struct BodyCase {
    const char* name;
    // Half-angle of the opening cone in degrees, as makeBody takes it; 90 makes the body a half
    // space.
    double tolerance;
    // Dip of the body's axis in degrees; 90 points the axis straight up.
    double dip;
    Vertex3 offset;  // found - current
    // Whether the body must contain the found point.
    bool contained;
};

using fixtures::PrintTo;

class SearchBodyContains : public ::testing::TestWithParam<BodyCase> {};

TEST_P(SearchBodyContains, MatchesTheBodyShape) {
    const BodyCase& c = GetParam();
    // With these arguments the body reaches 100 along its axis, 10 to either side in y and 5 in z,
    // the extents the limit box test checks. With tolerance 45, a cone of length 10 leads from the
    // datum into that pipe.
    const DAVariogramSearchBody body = makeBody(10.0, 100.0, 0.0, c.dip, c.tolerance, 5.0);
    const Vertex3 current(1e6, 2e6, -1500.0);
    EXPECT_EQ(body.contains(current + c.offset, current), c.contained);
}

// The cases trace that shape. y = 9 at x = 50 is inside the pipe, and z = 5 lies on its face and
// is outside. (5, 4) is within the 45-degree cone, whose half-width at x = 5 is 5, while (5, 6) is
// not. x = 100 is kept and 100.1 is not. The datum itself lies outside the cone but inside the
// half space of tolerance 90.
INSTANTIATE_TEST_SUITE_P(Cases, SearchBodyContains,
                         ::testing::Values(BodyCase{"PipeEdgeInY", 45, 0, Vertex3(50, 9, 0), true},
                                           BodyCase{"PipeInsideInZ", 45, 0, Vertex3(50, 0, 4.9), true},
                                           BodyCase{"ConeInside", 45, 0, Vertex3(5, 4, 0), true},
                                           BodyCase{"AtRange", 45, 0, Vertex3(100, 0, 0), true},
                                           BodyCase{"PipeBoundaryInZIsOutside", 45, 0, Vertex3(50, 0, 5), false},
                                           BodyCase{"ConeOutside", 45, 0, Vertex3(5, 6, 0), false},
                                           BodyCase{"Behind", 45, 0, Vertex3(-1, 0, 0), false},
                                           BodyCase{"BeyondRange", 45, 0, Vertex3(100.1, 0, 0), false},
                                           BodyCase{"DatumItselfWithCone", 45, 0, Vertex3(0, 0, 0), false},
                                           BodyCase{"DatumItselfWithoutCone", 90, 0, Vertex3(0, 0, 0), true},
                                           BodyCase{"VerticalUp", 45, 90, Vertex3(0, 0, 50), true},
                                           BodyCase{"VerticalDown", 45, 90, Vertex3(0, 0, -50), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With tolerance 90 the body is the half space x >= 0: of a separation on its boundary plane and its
// reverse exactly one is contained (y > 0, or y = 0 and z > 0), and a zero separation at the earlier datum.
// Regression: the boundary plane was contained from both ends.
TEST(SearchBody, RegressionHalfSpaceBoundaryWasMetFromBothEnds) {
    const DAVariogramSearchBody body = makeBody(10.0, 100.0, 0.0, 0.0, 90.0, 5.0);
    const Vertex3 current(1e6, 2e6, -1500.0);
    // Separations on the plane x = 0 with each sign of y and z, including y = 0 with z > 0.
    for (const Vertex3& h : {Vertex3(0, 5, 0), Vertex3(0, 5, -3), Vertex3(0, 0, 3), Vertex3(0, -2, 4)}) {
        SCOPED_TRACE(testing::Message() << h.x << " " << h.y << " " << h.z);
        EXPECT_NE(body.contains(current + h, current), body.contains(current - h, current));
    }
    EXPECT_TRUE(body.contains(current + Vertex3(0, 5, 0), current));
    // For a zero separation only the third argument decides, true giving containment.
    EXPECT_TRUE(body.contains(current, current, true));
    EXPECT_FALSE(body.contains(current, current, false));
    // Within a cone the plane x = 0 stays outside at both ends.
    const DAVariogramSearchBody cone = makeBody(10.0, 100.0, 0.0, 0.0, 45.0, 5.0);
    EXPECT_FALSE(cone.contains(current + Vertex3(0, 1, 0), current));
    EXPECT_FALSE(cone.contains(current - Vertex3(0, 1, 0), current));
}

// Runs each of the six searches with the body: every one must refuse it before the finder's clear with one error.
// The errors, one per search.
std::vector<std::string> refusalsOfEverySearch(const DAVariogramSearchBody& body) {
    auto grid = makeSearchGrid();
    auto property = makeProperty(*grid, 5);
    auto logs = makeWells(*grid, 5, 6);
    PropertyFilter all;
    CCriticalSection lock;
    bool cancel = false;
    std::vector<std::string> errors;
    // kind picks the search: bit 0 is simbox, kinds 0 and 1 search the property, 4 and 5 the
    // upscaled data, and 2 and 3 the logs, all with logs supplied.
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        RecordingVariogramFinder finder;
        std::unique_ptr<DAVariogramAlg> alg(
            DAVariogramAlg::createDAVariogramAlg(kind & 1, kind < 2, kind >= 4, true, &finder, &body, &all,
                                                 property.get(), grid.get(), logs.get(), zonesOf(*grid), false));
        EXPECT_FALSE(alg->execute(&lock, &cancel));
        // No clear means the run never reached the finder, so nothing already in it is wiped.
        EXPECT_EQ(finder.getNoClears(), 0);
        const std::vector<std::string> texts = sink.texts("error");
        EXPECT_EQ(texts.size(), 1U);
        // An empty string stands in when no error is reported, so the returned vector always has
        // six entries.
        errors.push_back(texts.empty() ? std::string() : texts[0]);
    }
    return errors;
}

// A tolerance outside [0, 90] degrees makes an invalid body; every search refuses it before the finder's
// clear with the settings' message naming the value. Regression: a negative tolerance acted as 90 and one
// above 90 selected a wedge about the opposite direction, silently.
TEST(DAVariogramAlg, RegressionToleranceOutsideZeroToNinetyWasUsed) {
    DAVariogramSearchBody body;
    // Angles here are radians made from degrees with kDeg, unlike makeBody's degree arguments.
    // Tolerances 0 and 90 degrees, the ends of the range, are both accepted.
    EXPECT_TRUE(body.initialize(10.0, 100.0, Angle(0.0), Angle(0.0), Angle(0.0), 5.0));
    EXPECT_TRUE(body.initialize(10.0, 100.0, Angle(0.0), Angle(0.0), Angle(90.0 * kDeg), 5.0));
    // 90 degrees a rounding step too wide is still the half space.
    EXPECT_TRUE(body.initialize(10.0, 100.0, Angle(0.0), Angle(0.0), Angle(std::nextafter(kDeg * 90.0, 4.0)), 5.0));
    // One rounding step above 90 still gives cone length 0, as tolerance 90 does.
    EXPECT_EQ(body.getStartConeLength(), 0.0);
    EXPECT_FALSE(body.initialize(10.0, 100.0, Angle(0.0), Angle(0.0), Angle(95.0 * kDeg), 5.0));
    EXPECT_FALSE(body.initialize(10.0, 100.0, Angle(0.0), Angle(0.0), Angle(-5.0 * kDeg), 5.0));
    // The failed initialize leaves the body invalid although earlier calls succeeded, and the
    // refusal message names -5, the last value given.
    EXPECT_FALSE(body.isValid());
    EXPECT_EQ(refusalsOfEverySearch(body),
              std::vector<std::string>(6, "Angle tolerance -5 is outside 0 to 90 degrees (90 is the half plane)"));
}

// A search range of 0, a negative one or NaN searched nothing and answered a run without pairs; an infinite one
// boxes every datum. Every search refuses such a body before the finder's clear with a message naming the range,
// as the sample variogram refuses its range.
TEST(DAVariogramAlg, RegressionRangeNotPositiveAnsweredARunWithoutPairs) {
    // Zero, negative, NaN and infinite ranges are each refused by initialize and then by all six
    // searches.
    for (const double range : {0.0, -100.0, std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(range);
        DAVariogramSearchBody body;
        EXPECT_FALSE(body.initialize(10.0, range, Angle(0.0), Angle(0.0), Angle(45.0 * kDeg), 5.0));
        EXPECT_FALSE(body.isValid());
        const std::vector<std::string> errors = refusalsOfEverySearch(body);
        // The expected text formats the range through str::getNice with 6 digits, so NaN and
        // infinity appear however that helper writes them.
        const std::string text =
            "Search range " + std::string(str::getNice(range, 6).GetString()) + " is not a positive distance";
        EXPECT_EQ(errors, std::vector<std::string>(6, text));
    }
}

TEST(SearchBody, ConeLengthAxesAndLimit) {
    // The cone ends where it reaches the half-width: 10 / tan 45 = 10.
    EXPECT_DOUBLE_EQ(makeBody(10, 100, 0, 0, 45, 5).getStartConeLength(), 10.0);
    // At 90 the cone has no length and the body starts at the datum as a half space.
    EXPECT_EQ(makeBody(10, 100, 0, 0, 90, 5).getStartConeLength(), 0.0);
    // Dip 90 turns the body's first axis to +z.
    const Vertex3 axis = makeBody(10, 100, 0, 90, 45, 5).getRotation().getAxis(0);
    EXPECT_TRUE(axis.isAlmostEqual(Vertex3(0, 0, 1), 1e-12));

    const DAVariogramSearchBody body = makeBody(10, 100, 0, 0, 45, 5);
    Window3 box;
    body.findLimit(box, Vertex3(1e6, 2e6, -1500));
    // With the axis along +x, the box runs from the datum to datum + 100 in x, ±10 in y and ±5 in
    // z.
    EXPECT_NEAR(box.lo.x, 1e6, 1e-6);
    EXPECT_NEAR(box.hi.x, 1e6 + 100, 1e-6);
    EXPECT_NEAR(box.lo.y, 2e6 - 10, 1e-6);
    EXPECT_NEAR(box.hi.y, 2e6 + 10, 1e-6);
    EXPECT_NEAR(box.lo.z, -1505, 1e-9);
    EXPECT_NEAR(box.hi.z, -1495, 1e-9);
    Window2 box2;
    body.findLimit(box2, Vertex3(1e6, 2e6, -1500));
    // The 2D limit matches the 3D one in x and y.
    EXPECT_NEAR(box2.lo.x, box.lo.x, 1e-9);
    EXPECT_NEAR(box2.hi.y, box.hi.y, 1e-9);
}

TEST(SearchBody, RotationTurnsAreInverse) {
    // Uneven angles make all three turns count; turning into the body frame and back returns p
    // within 1e-12.
    const DAVariogramSearchBody body = makeBody(10, 100, 37, 12, 30, 5);
    const Vertex3 p(3.0, -7.0, 11.0);
    EXPECT_TRUE(body.getRotation().getWorld(body.getRotation().getRotated(p)).isAlmostEqual(p, 1e-12));
}

// ---- zones and factory ----

TEST(DAVariogramAlg, ForceInsideZoneNarrowsToTheRunOfTheLayersZone) {
    RecordingVariogramFinder finder;
    // Layers 0 and 1 are zone 1, layers 2 to 4 zone 2, and layer 5 zone 3.
    const IntVector zones = {1, 1, 2, 2, 2, 3};
    DAVariogramAlg_Property inside(&finder, nullptr, nullptr, nullptr, nullptr, zones, true);
    DAVariogramAlg_Property outside(&finder, nullptr, nullptr, nullptr, nullptr, zones, false);
    int lo = 0, hi = 5;
    // Layer 3 is in zone 2, so [0, 5] narrows to that zone's run, [2, 4].
    inside.forceInsideZone(3, lo, hi);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 4);
    lo = 2, hi = 5;
    // A bottom already at the run's start stays, and only the top is cut.
    inside.forceInsideZone(3, lo, hi);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 4);
    lo = 0, hi = 5;
    // Without insideZone the bounds are left as given.
    outside.forceInsideZone(3, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 5);
}

TEST(DAVariogramAlg, FactoryChoosesByItsFourFlags) {
    RecordingVariogramFinder finder;
    for (int flags = 0; flags < 16; ++flags) {
        // Bit 0 picks simbox, bit 1 property, bit 2 upscaled and bit 3 logs.
        const bool simbox = flags & 1, property = flags & 2, upscaled = flags & 4, logs = flags & 8;
        std::unique_ptr<DAVariogramAlg> alg(DAVariogramAlg::createDAVariogramAlg(simbox, property, upscaled, logs,
                                                                                 &finder, nullptr, nullptr, nullptr,
                                                                                 nullptr, nullptr, IntVector(), false));
        SCOPED_TRACE(flags);
        // With no data source set, the factory answers null, whatever simbox says.
        if (!property && !upscaled && !logs) {
            EXPECT_EQ(alg, nullptr);
            continue;
        }
        ASSERT_NE(alg, nullptr);
        const std::type_info& type = typeid(*alg);
        // Property wins over upscaled, and upscaled over logs; simbox picks the simbox variant of
        // the chosen class.
        if (property)
            EXPECT_EQ(type, simbox ? typeid(DAVariogramAlg_PropertySimbox) : typeid(DAVariogramAlg_Property));
        else if (upscaled)
            EXPECT_EQ(type, simbox ? typeid(DAVariogramAlg_UpscaledSimbox) : typeid(DAVariogramAlg_Upscaled));
        else
            EXPECT_EQ(type, simbox ? typeid(DAVariogramAlg_LogsSimbox) : typeid(DAVariogramAlg_Logs));
    }
}

// ---- buffers ----

TEST(CellCenterBuffer, ChooserSwitchesAtOneMillionCells) {
    PropertyFilter filter;
    filter.setInsideZone(0, 0);  // keeps the small buffer's filling to one layer
    // 99 * 101 * 100 = 999,900 cells takes the small buffer and 100 * 100 * 100 = 1,000,000 the
    // big one, so the big buffer starts at exactly one million cells.
    auto small = fixtures::makeBoxGrid(Index3(99, 101, 100), Vertex3(1, 1, 1));
    auto big = fixtures::makeBoxGrid(Index3(100, 100, 100), Vertex3(1, 1, 1));
    EXPECT_NE(
        dynamic_cast<DACellCenterBuffer_Small*>(chooseCellCenterBuffer(small.get(), &filter, nullptr, nullptr).get()),
        nullptr);
    EXPECT_NE(dynamic_cast<DACellCenterBuffer_Big*>(chooseCellCenterBuffer(big.get(), &filter, nullptr, nullptr).get()),
              nullptr);
}

// A grid call of the cache shows as an answer in its scratch point; a cached answer lies in its maps.
TEST(CellCenterBuffer, CacheCarriesAtMostTenThousandCentresOverOneReset) {
    // 101 * 100 = 10,100 cells, more than the 10,000 centres the cache carries.
    auto grid = fixtures::makeBoxGrid(Index3(101, 100, 1), Vertex3(10, 10, 1));
    const Grid3& g = grid->getGrid3();
    DACellCenterBuffer_Big buffer;
    const Vertex3* scratch = buffer.getCenter(0, g.getCellFromCellIndex(0), grid.get());
    // Before any reset nothing is cached, so each of these 10,001 calls is answered in the same
    // scratch point.
    for (int n = 1; n <= 10000; ++n) EXPECT_EQ(buffer.getCenter(n, g.getCellFromCellIndex(n), grid.get()), scratch);
    // After this one reset, the first 10,000 of those centres come from the maps and only cell
    // 10,000 is computed again.
    buffer.reset();
    int computed = 0;
    for (int n = 0; n <= 10000; ++n) {
        const Vertex3* p = buffer.getCenter(n, g.getCellFromCellIndex(n), grid.get());
        // Cached or computed, each answer equals the grid's own centre.
        EXPECT_EQ(*p, grid->getCellCenter(g.getCellFromCellIndex(n)));
        if (p == scratch) {
            ++computed;
            EXPECT_EQ(n, 10000);
        }
    }
    EXPECT_EQ(computed, 1);

    DACellCenterBuffer_Big fresh;
    // Cell 77 is not asked for before the reset below, so both calls for it after the reset land
    // in the scratch point.
    const Index3 cell = g.getCellFromCellIndex(77);
    const Vertex3* first = fresh.getCenter(5, g.getCellFromCellIndex(5), grid.get());
    fresh.reset();
    EXPECT_EQ(fresh.getCenter(77, cell, grid.get()), first);  // computed
    EXPECT_EQ(fresh.getCenter(77, cell, grid.get()), first);  // computed again: the current generation lacks it
}

TEST(CellCenterBuffer, CancelBeforeFillingLeavesEveryEntryUndefined) {
    auto grid = makeSearchGrid();
    CCriticalSection lock;
    // Cancel is set before the buffer is built, so filling stops at once.
    const bool cancel = true;
    DACellCenterBuffer_Small buffer(grid.get(), &PropertyFilter::null(), &lock, &cancel);
    // The buffer is still sized to every cell of the grid; only the filling is skipped.
    ASSERT_EQ(buffer.getCenters().size(), static_cast<size_t>(grid->getNoCells3()));
    for (const Vertex3& p : buffer.getCenters()) EXPECT_FALSE(anyDef(p));
}

TEST(CellCenterBuffer, SimboxWithoutZoneGridsAnswersUndefinedPoints) {
    auto grid = makeSearchGrid();
    DACellCenterBuffer_Simbox buffer(grid.get(), IntVector{0, 0});  // lacks layers
    // With too few zones no regular zone grids are made, and a centre asked for then comes back
    // undefined instead of failing.
    EXPECT_EQ(buffer.getRegZoneGrids(), nullptr);
    EXPECT_FALSE(anyDef(*buffer.getCenter(0, Index3(0, 0, 0), grid.get())));
}

// ---- property searches against brute force ----

struct PropertyCase {
    const char* name;
    int kFirst;  // UNDEF_INT: no layer range
    int kLast;
    // Whether pairs are kept within one zone.
    bool insideZone;
    // Whether the simbox class is made.
    bool simbox;
};

class PropertySearch : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(PropertySearch, EqualsBruteForce) {
    const PropertyCase& c = GetParam();
    auto grid = makeSearchGrid();
    const IntVector zones = zonesOf(*grid);
    auto property = makeProperty(*grid, 11);
    auto mask = makeMask(*grid, 12);
    PropertyFilter filter(mask.get());
    filter.setInsideZone(c.kFirst, c.kLast);
    const DAVariogramSearchBody body = makeBody(45.0, 160.0, 30.0, -4.0, 35.0, 6.0);
    RecordingVariogramFinder finder;
    std::unique_ptr<DAVariogramAlg> alg(DAVariogramAlg::createDAVariogramAlg(c.simbox, true, false, false, &finder,
                                                                             &body, &filter, property.get(), grid.get(),
                                                                             nullptr, zones, c.insideZone));
    // Discrete mode makes the search also hand the finder each datum's value, which is checked at
    // the end.
    alg->isDiscrete(true);
    CCriticalSection lock;
    bool cancel = false;
    ASSERT_TRUE(alg->execute(&lock, &cancel));
    // A successful run clears the finder exactly once.
    EXPECT_EQ(finder.getNoClears(), 1);
    const std::vector<Pair> expected = bruteForceCells(*grid, *property, filter, body, zones, c.insideZone, c.simbox);
    // More than 50 expected pairs keep the match from passing on a near-empty result.
    EXPECT_GT(expected.size(), 50u);
    expectSamePairs(finder.getPairs(), expected);

    // Discrete: one value per defined filtered cell of the searched layers.
    std::vector<float> values;
    const int nk = grid->getNoCellsK();
    // Undefined bounds mean all layers, and bounds outside the grid are clamped, so -2 to 100
    // covers layers 0 to nk - 1.
    const int kmin = std::clamp(c.kFirst == UNDEF_INT ? 0 : c.kFirst, 0, nk - 1);
    const int kmax = std::clamp(c.kLast == UNDEF_INT ? nk - 1 : c.kLast, 0, nk - 1);
    for (int e = 0; e < grid->getNoCells3(); ++e) {
        const int k = grid->getGrid3().getCellFromCellIndex(e).k;
        if (k >= kmin && k <= kmax && filter.isFilterDef(e) && isDef(property->getVirtualAt(e)))
            values.push_back(property->getVirtualAt(e));
    }
    // The values must match in this cell order as well as in content.
    EXPECT_EQ(finder.getValues(), values);
}

INSTANTIATE_TEST_SUITE_P(Cases, PropertySearch,
                         ::testing::Values(PropertyCase{"LayerRangeInsideZone", 1, 4, true, false},
                                           PropertyCase{"NoLayerRange", UNDEF_INT, UNDEF_INT, false, false},
                                           PropertyCase{"RangeOutsideTheGrid", -2, 100, true, false},
                                           PropertyCase{"SimboxLayerRangeInsideZone", 1, 4, true, true},
                                           PropertyCase{"SimboxNoLayerRange", UNDEF_INT, UNDEF_INT, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PropertySearch, RefusesMismatchedInputsBeforeClear) {
    auto grid = makeSearchGrid();
    auto other = makeSearchGrid(Index3(7, 6, 5));
    auto property = makeProperty(*grid, 1);
    auto otherMask = DefGrid3::create(Index3(7, 6, 5));
    const DAVariogramSearchBody body = makeBody(45.0, 160.0, 30.0, 0.0, 35.0, 6.0);
    PropertyFilter all;
    PropertyFilter wrongSize(otherMask.get());
    RecordingVariogramFinder finder;
    CCriticalSection lock;
    bool cancel = false;
    const IntVector zones = zonesOf(*grid);
    // The four runs give, in turn, a grid other than the property's, a filter mask of another
    // size, too few zones for insideZone, and no body; each must fail.
    EXPECT_FALSE(DAVariogramAlg_Property(&finder, &body, property.get(), &all, other.get(), zones, false)
                     .execute(&lock, &cancel));
    EXPECT_FALSE(DAVariogramAlg_Property(&finder, &body, property.get(), &wrongSize, grid.get(), zones, false)
                     .execute(&lock, &cancel));
    EXPECT_FALSE(DAVariogramAlg_Property(&finder, &body, property.get(), &all, grid.get(), IntVector{0, 0}, true)
                     .execute(&lock, &cancel));
    EXPECT_FALSE(DAVariogramAlg_Property(&finder, nullptr, property.get(), &all, grid.get(), zones, false)
                     .execute(&lock, &cancel));
    // None of them may reach the finder's clear.
    EXPECT_EQ(finder.getNoClears(), 0);
}

// ---- well-data searches against brute force ----

struct WellCase {
    const char* name;
    WellMode mode;
    bool insideZone;
};

class WellSearch : public ::testing::TestWithParam<WellCase> {};

TEST_P(WellSearch, EqualsBruteForce) {
    const WellCase& c = GetParam();
    auto grid = makeSearchGrid();
    const IntVector zones = zonesOf(*grid);
    auto property = makeProperty(*grid, 21);
    auto mask = makeMask(*grid, 22);
    PropertyFilter filter(mask.get());
    // The filter restricts the search to layers 0 to 4.
    filter.setInsideZone(0, 4);
    // Four sets of wells from different seeds, each checked against brute force with its own
    // finder.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        auto logs = makeWells(*grid, seed, 9);
        const DAVariogramSearchBody body = makeBody(60.0, 180.0, 80.0, -3.0, 40.0, 6.0);
        RecordingVariogramFinder finder;
        // The mode fixes the simbox and upscaled flags; property is off and logs on, so the
        // factory makes the matching well class.
        const bool simbox = c.mode == WellMode::LOGS_SIMBOX || c.mode == WellMode::UPSCALED_SIMBOX;
        const bool upscaled = c.mode == WellMode::UPSCALED || c.mode == WellMode::UPSCALED_SIMBOX;
        std::unique_ptr<DAVariogramAlg> alg(
            DAVariogramAlg::createDAVariogramAlg(simbox, false, upscaled, true, &finder, &body, &filter, property.get(),
                                                 grid.get(), logs.get(), zones, c.insideZone));
        CCriticalSection lock;
        bool cancel = false;
        ASSERT_TRUE(alg->execute(&lock, &cancel));
        EXPECT_EQ(finder.getNoClears(), 1);
        const std::vector<Pair> expected =
            bruteForceWells(c.mode, *grid, *property, filter, *logs, body, zones, c.insideZone);
        // Each seed must give more than 5 pairs so the match is not vacuous.
        EXPECT_GT(expected.size(), 5u) << seed;
        expectSamePairs(finder.getPairs(), expected);
    }
}

// UpscaledSimbox is listed only with insideZone.
INSTANTIATE_TEST_SUITE_P(Cases, WellSearch,
                         ::testing::Values(WellCase{"Logs", WellMode::LOGS, false},
                                           WellCase{"LogsInsideZone", WellMode::LOGS, true},
                                           WellCase{"LogsSimbox", WellMode::LOGS_SIMBOX, false},
                                           WellCase{"LogsSimboxInsideZone", WellMode::LOGS_SIMBOX, true},
                                           WellCase{"Upscaled", WellMode::UPSCALED, false},
                                           WellCase{"UpscaledInsideZone", WellMode::UPSCALED, true},
                                           WellCase{"UpscaledSimbox", WellMode::UPSCALED_SIMBOX, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One vertical well through a column of five cells, one sample at each centre, searched horizontally with
// tolerance 90: every pair lies on the boundary plane of the half space and is met once, by every class.
// Regression: each was met from both ends (20 pairs for 10).
TEST(WellSearch, RegressionPairsOfAVerticalWellWereMetTwice) {
    // One column of five cells 5 thick, so the samples sit 5 apart vertically and span at most 20.
    auto grid = fixtures::makeBoxGrid(Index3(1, 1, 5), Vertex3(50.0, 40.0, 5.0), Vertex3(1e6, 2e6, -1500.0));
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(grid->getCell3Size());
    auto logs = LogsInCells::create();
    auto well = LogInCells::create();
    for (int k = 0; k < 5; ++k) {
        property->setVirtualAt(k, static_cast<float>(k * k));
        LogInCell record;
        record.setLogValuesOld(grid->getCellCenter(Index3(0, 0, k)), FloatVector{static_cast<float>(10 + k)});
        record.setCell(Index3(0, 0, k));
        well->push_back(record);
    }
    logs->push_back(well.get());
    const IntVector zones(5, 0);
    // Tolerance 90 with dip 0 makes the body the half space of a horizontal axis. Its vertical
    // half-thickness of 60 covers the 20 the samples span, so every vertical separation lies on
    // the boundary plane.
    const DAVariogramSearchBody body = makeBody(60.0, 180.0, 30.0, 0.0, 90.0, 60.0);
    PropertyFilter all;
    CCriticalSection lock;
    bool cancel = false;
    // kind 0, 1: property (grid, simbox); 2, 3: logs; 4, 5: upscaled.
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        RecordingVariogramFinder finder;
        std::unique_ptr<DAVariogramAlg> alg(DAVariogramAlg::createDAVariogramAlg(kind & 1, kind < 2, kind >= 4, true,
                                                                                 &finder, &body, &all, property.get(),
                                                                                 grid.get(), logs.get(), zones, false));
        ASSERT_TRUE(alg->execute(&lock, &cancel));
        // Five samples make 5 * 4 / 2 = 10 pairs, each counted once.
        EXPECT_EQ(finder.getPairs().size(), 10U);
    }
}

TEST(WellSearch, WellsWithoutDefinedBoxGiveNoPairsAndATrueRun) {
    auto grid = makeSearchGrid();
    auto property = makeProperty(*grid, 3);
    auto logs = LogsInCells::create();
    auto well = LogInCells::create();
    well->push_back(LogInCell());  // no cell, no samples
    logs->push_back(well.get());
    // A null well in the list must be passed over as well.
    logs->push_back(nullptr);
    const DAVariogramSearchBody body = makeBody(60.0, 180.0, 0.0, 0.0, 40.0, 6.0);
    PropertyFilter all;
    CCriticalSection lock;
    bool cancel = false;
    // Bit 0 is simbox and bit 1 upscaled; property is off and logs on, covering the four well
    // classes.
    for (int flags = 0; flags < 4; ++flags) {
        RecordingVariogramFinder finder;
        std::unique_ptr<DAVariogramAlg> alg(
            DAVariogramAlg::createDAVariogramAlg(flags & 1, false, flags & 2, true, &finder, &body, &all,
                                                 property.get(), grid.get(), logs.get(), zonesOf(*grid), false));
        // Nothing to pair still counts as a successful run.
        EXPECT_TRUE(alg->execute(&lock, &cancel));
        EXPECT_TRUE(finder.getPairs().empty());
    }
}

TEST(WellSearch, SamplesAtOnePositionMakeNoPair) {
    auto grid = makeSearchGrid();
    auto property = makeProperty(*grid, 3);
    auto logs = LogsInCells::create();
    auto well = LogInCells::create();
    LogInCell record;
    // Three values at one point have zero separations, and no pair results.
    record.setLogValuesOld(grid->getCellCenter(Index3(1, 1, 1)), FloatVector{1.0f, 2.0f, 3.0f});
    record.setCell(Index3(1, 1, 1));
    well->push_back(record);
    logs->push_back(well.get());
    const DAVariogramSearchBody body = makeBody(60.0, 180.0, 0.0, 0.0, 90.0, 6.0);
    PropertyFilter all;
    RecordingVariogramFinder finder;
    // DAVariogramAlg_Logs takes the filter before the property and the logs before the grid, an
    // order unlike DAVariogramAlg_Property's.
    DAVariogramAlg_Logs alg(&finder, &body, &all, property.get(), logs.get(), grid.get(), zonesOf(*grid), false);
    CCriticalSection lock;
    bool cancel = false;
    EXPECT_TRUE(alg.execute(&lock, &cancel));
    EXPECT_TRUE(finder.getPairs().empty());
}

// ---- progress and cancel ----

// Samples the progress at every call (the finder lock is held, then the progress lock is taken).
class ProgressFinder : public RecordingVariogramFinder {
public:
    // Must be set before execute, since every clear and addPair reads its progress.
    const DAVariogramAlg* alg = nullptr;
    std::vector<double> seen;
    void clear() override {
        seen.push_back(alg->getProgress());
        RecordingVariogramFinder::clear();
    }
    void addPair(float found, float current, const double* distance) override {
        seen.push_back(alg->getProgress());
        RecordingVariogramFinder::addPair(found, current, distance);
    }
};

TEST(VariogramProgress, GrowsWithinARunAndIsNeverReset) {
    auto grid = makeSearchGrid();
    auto property = makeProperty(*grid, 5);
    auto logs = makeWells(*grid, 5, 6);
    const DAVariogramSearchBody body = makeBody(45.0, 160.0, 30.0, 0.0, 35.0, 6.0);
    PropertyFilter all;
    CCriticalSection lock;
    bool cancel = false;
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        ProgressFinder finder;
        const bool simbox = kind & 1;
        std::unique_ptr<DAVariogramAlg> alg(
            DAVariogramAlg::createDAVariogramAlg(simbox, kind < 2, kind >= 4, true, &finder, &body, &all,
                                                 property.get(), grid.get(), logs.get(), zonesOf(*grid), false));
        finder.alg = alg.get();
        // A new search starts at progress 0.
        EXPECT_EQ(alg->getProgress(), 0.0);
        ASSERT_TRUE(alg->execute(&lock, &cancel));
        ASSERT_GT(finder.seen.size(), 2u);
        // Progress, sampled at the clear and at each pair, never falls within a run.
        EXPECT_TRUE(std::is_sorted(finder.seen.begin(), finder.seen.end()));
        const double after = alg->getProgress();
        // After a run the value lies in (0, 1].
        EXPECT_GT(after, 0.0);
        EXPECT_LE(after, 1.0);
        // Computed in floating point: fractions between 0 and 1 are seen.
        EXPECT_TRUE(std::any_of(finder.seen.begin(), finder.seen.end(), [](double p) { return p > 0.0 && p < 1.0; }));
        finder.seen.clear();
        ASSERT_TRUE(alg->execute(&lock, &cancel));
        // A second execute starts where the first ended, since execute does not reset the
        // progress.
        EXPECT_EQ(finder.seen.front(), after);  // not reset by execute
    }
}

TEST(VariogramCancel, PropertyClassesClearThenStopBeforeTheFirstDatum) {
    auto grid = makeSearchGrid();
    auto property = makeProperty(*grid, 5);
    const DAVariogramSearchBody body = makeBody(45.0, 160.0, 30.0, 0.0, 35.0, 6.0);
    PropertyFilter all;
    CCriticalSection lock;
    // Cancel is set from the start.
    bool cancel = true;
    for (const bool simbox : {false, true}) {
        RecordingVariogramFinder finder;
        std::unique_ptr<DAVariogramAlg> alg(
            DAVariogramAlg::createDAVariogramAlg(simbox, true, false, false, &finder, &body, &all, property.get(),
                                                 grid.get(), nullptr, zonesOf(*grid), false));
        alg->isDiscrete(true);
        EXPECT_FALSE(alg->execute(&lock, &cancel));
        // Property classes clear the finder once and then stop with no pair.
        EXPECT_EQ(finder.getNoClears(), 1);
        EXPECT_TRUE(finder.getPairs().empty());
    }
}

// The large-grid cache polls nothing while it is made: the check before the first datum stops the run.
TEST(VariogramCancel, PropertySearchWithTheCacheClearsThenStops) {
    // 100 * 100 * 100 = 1,000,000 cells, enough for the big cell-centre buffer.
    auto grid = fixtures::makeBoxGrid(Index3(100, 100, 100), Vertex3(10, 10, 1));
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(grid->getCell3Size());
    for (int n = 0; n < grid->getNoCells3(); ++n) property->setVirtualAt(n, 1.0f);
    const DAVariogramSearchBody body = makeBody(5.0, 50.0, 0.0, 0.0, 45.0, 0.5);
    PropertyFilter all;
    CCriticalSection lock;
    bool cancel = true;
    RecordingVariogramFinder finder;
    // One zone entry per layer, all zone 0.
    DAVariogramAlg_Property alg(&finder, &body, property.get(), &all, grid.get(), IntVector(100, 0), false);
    EXPECT_FALSE(alg.execute(&lock, &cancel));
    EXPECT_EQ(finder.getNoClears(), 1);
    EXPECT_TRUE(finder.getPairs().empty());
}

TEST(VariogramCancel, WellClassesStopBeforeClear) {
    auto grid = makeSearchGrid();
    auto property = makeProperty(*grid, 5);
    auto logs = makeWells(*grid, 5, 6);
    const DAVariogramSearchBody body = makeBody(45.0, 160.0, 30.0, 0.0, 35.0, 6.0);
    PropertyFilter all;
    CCriticalSection lock;
    bool cancel = true;
    // Bit 0 is simbox and bit 1 upscaled, covering the four well classes.
    for (int kind = 0; kind < 4; ++kind) {
        RecordingVariogramFinder finder;
        std::unique_ptr<DAVariogramAlg> alg(
            DAVariogramAlg::createDAVariogramAlg(kind & 1, false, kind & 2, true, &finder, &body, &all, property.get(),
                                                 grid.get(), logs.get(), zonesOf(*grid), false));
        EXPECT_FALSE(alg->execute(&lock, &cancel));
        // Well classes check the cancel before they clear, unlike the property classes.
        EXPECT_EQ(finder.getNoClears(), 0);
    }
}

}  // namespace
