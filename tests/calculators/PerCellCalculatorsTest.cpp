// What each per-cell calculator writes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "celloria/calculators/MakePropertyAlg_ValueCellAngle.h"
#include "celloria/calculators/MakePropertyAlg_ValueCellHeight.h"
#include "celloria/calculators/MakePropertyAlg_ValueContact.h"
#include "celloria/calculators/MakePropertyAlg_ValueInsideOut.h"
#include "celloria/calculators/MakePropertyAlg_ValueNormal.h"
#include "celloria/calculators/MakePropertyAlg_ValueRandom.h"
#include "celloria/calculators/MakePropertyAlg_ValueSegments.h"
#include "celloria/calculators/MakePropertyAlg_ValueVolume.h"
#include "celloria/calculators/MakePropertyAlg_ValueZones.h"
#include "host/math/MathFunctions.h"
#include "host/math/Random.h"
#include "host/pillargrid/ContactGrid.h"
#include "host/util/RecordingSink.h"
#include "tests/calculators/CalculatorTestSupport.h"
#include "tests/fixtures/CountingSimHolder.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

using calctest::run;

namespace {

// Fill value placed in float properties before a run; a cell that still holds it afterwards was
// not written by the calculator.
constexpr float OLD_CELL_VALUE = -5.0f;

// ---- random values ----

struct Moments {
    double mean = 0.0;
    double std = 0.0;
};

// Gives the population mean and standard deviation, dividing by n rather than n - 1. The second
// loop needs the finished mean, so the values are walked twice.
Moments momentsOf(const std::vector<float>& values) {
    Moments m;
    for (float v : values) m.mean += v;
    m.mean /= double(values.size());
    for (float v : values) m.std += (v - m.mean) * (v - m.mean);
    m.std = std::sqrt(m.std / double(values.size()));
    return m;
}

class RandomValues : public ::testing::Test {
protected:
    // 100 x 100 x 10 gives 100000 cells, enough draws for the tight statistical tolerances in the
    // tests below.
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(100, 100, 10), Vertex3(10, 10, 1));
    shared::Ptr<MakePropertyStyle> settings = MakePropertyStyle::create();
};

// Bounds 0.7 and 3.9 are truncated to 0 and 3, giving four codes. Over 100000 cells each code
// expects about 25000 draws, so a floor of 20000 each still allows for chance.
TEST_F(RandomValues, DiscreteUniformDrawsIntegersBetweenTruncatedBounds) {
    settings->minValue.set(0.7f);
    settings->maxValue.set(3.9f);
    // The fill value 99 lies outside 0..3, so finding exactly four distinct keys also shows that
    // every cell was overwritten.
    auto property = calctest::intProperty(*grid, 99);
    MakePropertyAlg_ValueRandom calc(*grid);
    ASSERT_TRUE(run(calc, settings.get(), property.get()));
    std::map<int, int> counts;
    for (int n = 0; n < property->getSize(); ++n) ++counts[property->getIntAt(n)];
    EXPECT_EQ(counts.size(), 4u);
    for (int code = 0; code <= 3; ++code) EXPECT_GT(counts[code], 20000) << code;
}

TEST_F(RandomValues, ContinuousUniformStaysInRangeWithItsMean) {
    settings->minValue.set(2.0f);
    settings->maxValue.set(5.0f);
    auto property = calctest::floatProperty(*grid);
    MakePropertyAlg_ValueRandom calc(*grid);
    ASSERT_TRUE(run(calc, settings.get(), property.get()));
    const std::vector<float> values = calctest::valuesOf(*property);
    // The upper bound is exclusive: a draw equal to 5 fails here.
    for (float v : values) ASSERT_TRUE(v >= 2.0f && v < 5.0f) << v;
    // A uniform draw over a width of 3 has a deviation of 3 / sqrt(12) = 0.866. Its mean over
    // 100000 cells therefore has an error near 0.0027, and the 0.02 tolerance is about seven times
    // that.
    EXPECT_NEAR(momentsOf(values).mean, 3.5, 0.02);
}

TEST_F(RandomValues, NormalHasItsMeanAndDeviation) {
    settings->meanValue.set(10.0f);
    settings->stdDevValue.set(2.0f);
    auto property = calctest::floatProperty(*grid);
    MakePropertyAlg_ValueNormal calc(*grid);
    ASSERT_TRUE(run(calc, settings.get(), property.get()));
    const Moments m = momentsOf(calctest::valuesOf(*property));
    // The error of the mean is about 2 / sqrt(100000) = 0.0063, well inside the 0.05 tolerance.
    EXPECT_NEAR(m.mean, 10.0, 0.05);
    EXPECT_NEAR(m.std, 2.0, 0.05);
}

TEST_F(RandomValues, DiscreteNormalTruncatesTowardZeroAndRaisesNegativesToZero) {
    calctest::MarkerFolder markers;
    markers.add("VALUE_NORMAL.lock");
    auto small = fixtures::makeBoxGrid(Index3(2, 1, 1), Vertex3(10, 10, 1));
    auto property = calctest::intProperty(*small, 9);
    MakePropertyAlg_ValueNormal calc(*small);
    // Draws are taken in cell order. Cell 0 gets -2.6, which truncates to -2 and is raised to 0;
    // cell 1 gets 2.6, which truncates to 2.
    rnd::scriptDraws({-2.6, 2.6});
    ASSERT_TRUE(run(calc, settings.get(), property.get()));
    // Cleared after the run so that later draws in the process are not scripted.
    rnd::clearScriptedDraws();
    EXPECT_EQ(property->getIntAt(0), 0);
    EXPECT_EQ(property->getIntAt(1), 2);
}

TEST_F(RandomValues, SeededRunsRepeatAndDifferentSeedsDiffer) {
    settings->minValue.set(0.0f);
    settings->maxValue.set(1.0f);
    MakePropertyAlg_ValueRandom calc(*grid);
    // The seed setter stays alive for the whole run, and every call fills a fresh property, so two
    // calls with the same seed are compared value by value.
    auto runWithSeed = [&](unsigned seed) {
        const RandomSeedSetter setter(seed);
        auto property = calctest::floatProperty(*grid);
        EXPECT_TRUE(run(calc, settings.get(), property.get()));
        return calctest::valuesOf(*property);
    };
    const std::vector<float> first = runWithSeed(7);
    EXPECT_EQ(runWithSeed(7), first);
    // Equal vectors would mean the seed does not reach the generator.
    EXPECT_NE(runWithSeed(8), first);
}

// ---- zones and segments ----

class ZonesAndSegments : public ::testing::Test {
protected:
    void SetUp() override {
        // The two segment tags are then reshaped: column (0, 1) gets tag 3, and column (1, 1) gets
        // an empty tag, meaning no segment.
        grid = fixtures::makeFaultedGrid(Index3(4, 2, 4), Vertex3(10, 10, 1), 2, 3.0);  // segments 0 | 1
        grid->setSegmentAt(Index2(0, 1), KidTag(3));
        grid->setSegmentAt(Index2(1, 1), KidTag());
    }
    shared::Ptr<PillarGrid2> grid;
    // One zone per layer: layers 0 and 1 are zone 0, layer 2 is zone 1 and layer 3 is zone 2. Its
    // length matches the grid's four layers.
    const IntVector zones{0, 0, 1, 2};
};

TEST_F(ZonesAndSegments, ZoneTimesLargestTagPlusOnePlusSegment) {
    auto property = calctest::floatProperty(*grid, OLD_CELL_VALUE);
    // The largest tag used is 3, so each zone is scaled by 4 before the cell's segment tag is
    // added.
    MakePropertyAlg_ValueZones calc(*grid, true, zones);
    ASSERT_TRUE(run(calc, nullptr, property.get()));
    EXPECT_EQ(property->getFloatAt(Index3(3, 0, 3)), 9.0f);   // layer 3 (zone 2), segment 1: 2 * 4 + 1
    // Zone 1 times 4, plus segment 0, gives 4.
    EXPECT_EQ(property->getFloatAt(Index3(0, 0, 2)), 4.0f);   // zone 1, segment 0
    // Zone 2 times 4, plus segment 3, gives 11.
    EXPECT_EQ(property->getFloatAt(Index3(0, 1, 3)), 11.0f);  // zone 2, segment 3
    for (int k = 0; k < 4; ++k) EXPECT_EQ(property->getFloatAt(Index3(1, 1, k)), OLD_CELL_VALUE) << "undefined segment";
}

TEST_F(ZonesAndSegments, ZonesWithoutSegmentsWriteTheZoneOfTheLayer) {
    auto property = calctest::intProperty(*grid, 7);
    MakePropertyAlg_ValueZones calc(*grid, false, zones);
    ASSERT_TRUE(run(calc, nullptr, property.get()));
    // Without segments, even column (1, 1), whose segment is undefined, is written with the zone
    // of each layer.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(property->getIntAt(Index3(1, 1, k)), zones[size_t(k)]);
}

// The zone vector is read at every layer: one entry short used to read past its end.
TEST_F(ZonesAndSegments, RegressionZoneVectorShorterThanTheLayersIsRefused) {
    auto property = calctest::floatProperty(*grid, OLD_CELL_VALUE);
    const IntVector shortZones{0, 0, 1};
    const IntVector none;
    // A vector three entries long and an empty one are both refused. The same property is used for
    // both runs, so the check below covers both.
    for (const IntVector* z : {&shortZones, &none}) {
        MakePropertyAlg_ValueZones calc(*grid, true, *z);
        EXPECT_FALSE(run(calc, nullptr, property.get()));
    }
    for (float v : calctest::valuesOf(*property)) EXPECT_EQ(v, OLD_CELL_VALUE);
}

TEST_F(ZonesAndSegments, SegmentPositionInTheListOrMinusOne) {
    auto property = calctest::floatProperty(*grid, OLD_CELL_VALUE);
    // Tag 1 is listed twice, at positions 0 and 2. A tag's value is its position in this list.
    const KidTagVector tags{KidTag(1), KidTag(3), KidTag(1)};
    MakePropertyAlg_ValueSegments calc(*grid, tags);
    ASSERT_TRUE(run(calc, nullptr, property.get()));
    EXPECT_EQ(property->getFloatAt(Index3(3, 0, 0)), 2.0f);            // last position of tag 1
    EXPECT_EQ(property->getFloatAt(Index3(0, 1, 0)), 1.0f);            // tag 3
    EXPECT_EQ(property->getFloatAt(Index3(0, 0, 0)), -1.0f);           // tag 0 is not listed
    EXPECT_EQ(property->getFloatAt(Index3(1, 1, 0)), OLD_CELL_VALUE);  // no segment
}

// ---- above contact ----

class AboveContact : public ::testing::Test {
protected:
    shared::Ptr<MakePropertyStyle> settings = MakePropertyStyle::create();
    // Default parent query. In the tests that use it, the grid itself is also passed as the parent
    // grid.
    MakePropertyAlg_ValueContact::ParentQuery noParent;
};

TEST_F(AboveContact, ConstantLevelWithAndWithoutTheWholeCell) {
    // One cell from -1000.5 to -999.5 against the default level -1000.
    auto grid = fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(10, 10, 1), Vertex3(0, 0, -999.5));
    const KidTagVector tags{KidTag(0)};
    MakePropertyAlg_ValueContact calc(*grid, tags, *grid, noParent);
    auto property = calctest::floatProperty(*grid, OLD_CELL_VALUE);
    // In the default whole-cell mode the cell centre, -1000, sits exactly on the level, which
    // gives 0.
    ASSERT_TRUE(run(calc, settings.get(), property.get()));
    EXPECT_FLOAT_EQ(property->getFloatAt(0), 0.0f);
    settings->useWholeCell(false);
    // The same property is run again, so 0.25 overwrites the 0 written by the first run.
    ASSERT_TRUE(run(calc, settings.get(), property.get()));
    EXPECT_FLOAT_EQ(property->getFloatAt(0), 0.25f);
}

TEST_F(AboveContact, MissingContactGridOrZoneTagsAreRefused) {
    auto grid = fixtures::makeBoxGrid(Index3(2, 1, 3), Vertex3(10, 10, 1));
    ContactGrid contacts;
    const KidTagVector empty;
    const KidTagVector shortTags{KidTag(0), KidTag(0)};
    const KidTagVector tags(3, KidTag(0));
    settings->useContact(true);
    auto property = calctest::floatProperty(*grid, OLD_CELL_VALUE);
    {
        // The three zone tags are valid here, so this refusal comes only from the contact grid
        // being missing.
        MakePropertyAlg_ValueContact calc(*grid, tags, *grid, noParent);
        EXPECT_FALSE(run(calc, settings.get(), property.get())) << "no contact grid";
    }
    settings->setContact(&contacts);
    // Both vectors are shorter than the three layers. Every refused run must leave the shared
    // property at its fill value.
    for (const KidTagVector* zoneTags : {&empty, &shortTags}) {
        MakePropertyAlg_ValueContact calc(*grid, *zoneTags, *grid, noParent);
        EXPECT_FALSE(run(calc, settings.get(), property.get())) << zoneTags->size() << " zone tags";
    }
    for (float v : calctest::valuesOf(*property)) EXPECT_EQ(v, OLD_CELL_VALUE);
}

TEST_F(AboveContact, HorizonCornersConstantSegmentsAndUndefinedCorners) {
    // Three columns in a row; segment 0 holds corner elevations, segment 1 (column 2) a constant level.
    auto grid = fixtures::makeBoxGrid(Index3(3, 1, 2), Vertex3(10, 10, 1), Vertex3(0, 0, -1000));
    grid->setSegmentAt(Index2(2, 0), KidTag(1));
    ContactHorizon horizon(Index2(3, 1));
    // Cell centres lie at -1000.5 and -1001.5, and the value is the centre's height above the mean
    // corner depth.
    const double corners[4] = {-1003.0, -1001.0, -1002.0, -1002.0};  // mean -1002
    for (int c = 0; c < 4; ++c) horizon.setCornerDepth(KidTag(0), Index2(0, 0), c, corners[c]);
    for (int c = 0; c < 3; ++c) horizon.setCornerDepth(KidTag(0), Index2(1, 0), c, -1002.0);  // corner 3 unset
    horizon.setConstantZ(KidTag(1), -1010.0f);
    ContactGrid contacts;
    // The horizon is registered under zone tag 0 and contact tag 5, so a run finds it only when
    // the settings select tag 5.
    contacts.setHorizon(KidTag(0), KidTag(5), horizon);
    settings->useContact(true);
    settings->setContact(&contacts);
    settings->setContactKidTag(KidTag(5));
    const KidTagVector tags(2, KidTag(0));
    MakePropertyAlg_ValueContact calc(*grid, tags, *grid, noParent);
    auto property = calctest::floatProperty(*grid, OLD_CELL_VALUE);
    ASSERT_TRUE(run(calc, settings.get(), property.get()));
    EXPECT_FLOAT_EQ(property->getFloatAt(Index3(0, 0, 0)), 1.5f);      // centre -1000.5 above -1002
    EXPECT_FLOAT_EQ(property->getFloatAt(Index3(0, 0, 1)), 0.5f);      // centre -1001.5
    EXPECT_EQ(property->getFloatAt(Index3(1, 0, 0)), OLD_CELL_VALUE);  // one corner undefined
    EXPECT_EQ(property->getFloatAt(Index3(1, 0, 1)), OLD_CELL_VALUE);
    // Segment 1 uses the constant level: -1000.5 - (-1010) = 9.5.
    EXPECT_FLOAT_EQ(property->getFloatAt(Index3(2, 0, 0)), 9.5f);  // constant -1010
    // Another contact tag finds no horizon: the level is undefined and the cells keep their values.
    settings->setContactKidTag(KidTag(6));
    auto untouched = calctest::floatProperty(*grid, OLD_CELL_VALUE);
    // The run still succeeds; only the cells are left unwritten.
    ASSERT_TRUE(run(calc, settings.get(), untouched.get()));
    for (float v : calctest::valuesOf(*untouched)) EXPECT_EQ(v, OLD_CELL_VALUE);
}

// Local cells (i, j, k) of a 4 x 4 grid map onto parent cell (i / 2, j / 2, k) of a 2 x 2 parent; the
// local cell (3, 3, 0) maps to an index outside the parent.
struct HalvingParentQuery : Qmk::Trov::SimGrid::ISimParentQuery {
    int getParentCellIndex(int local) const override {
        // Each layer of the 4 x 4 grid holds 16 cells. The parent index is 4k + 2(j / 2) + i / 2;
        // for example, local 13 (i = 1, j = 3, k = 0) maps to parent cell 2.
        const int i = local % 4, j = (local / 4) % 4, k = local / 16;
        // Local cell 15 returns 99, beyond the parent's eight cells.
        if (i == 3 && j == 3 && k == 0) return 99;
        return (2 * k + j / 2) * 2 + i / 2;
    }
    // Reports that no parent cell has source cells.
    int getNoSourceCells(int) const override { return 0; }
    int getSourceCellIndex(int, int) const override { return -1; }
};

TEST_F(AboveContact, ParentModeTakesTheParentColumnsContact) {
    auto grid = fixtures::makeBoxGrid(Index3(4, 4, 2), Vertex3(10, 10, 1), Vertex3(0, 0, -1000));
    auto parent = fixtures::makeBoxGrid(Index3(2, 2, 2), Vertex3(20, 20, 1), Vertex3(0, 0, -1000));
    ContactHorizon horizon(Index2(2, 2));
    for (int pj = 0; pj < 2; ++pj)
        for (int pi = 0; pi < 2; ++pi)
            for (int c = 0; c < 4; ++c)
                horizon.setCornerDepth(KidTag(0), Index2(pi, pj), c, -1010.0 - 10 * (pi + 2 * pj));
    ContactGrid contacts;
    // Stored under an empty contact tag; the settings here never choose a contact tag.
    contacts.setHorizon(KidTag(0), KidTag(), horizon);
    settings->useContact(true);
    settings->setContact(&contacts);
    const KidTagVector tags(2, KidTag(0));
    HalvingParentQuery query;
    fixtures::CountingSimHolder holder;
    auto property = calctest::floatProperty(*grid, OLD_CELL_VALUE);
    {
        const MakePropertyAlg_ValueContact::ParentQuery handle(&query, &holder);
        MakePropertyAlg_ValueContact calc(*grid, tags, *parent, handle);
        // Both the handle and the calculator hold a reference to the holder.
        EXPECT_EQ(holder.refs, 2);
        {
            MakePropertyAlg_ValueContact copy(calc);
            // Copying the calculator adds one reference, and the copy's destruction returns it.
            EXPECT_EQ(holder.refs, 3);
        }
        EXPECT_EQ(holder.refs, 2);
        ASSERT_TRUE(run(calc, settings.get(), property.get()));
    }
    // Once the handle and the calculator are gone, every reference has been released.
    EXPECT_EQ(holder.refs, 0);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const float expected =
                (i == 3 && j == 3) ? OLD_CELL_VALUE : float(-1000.5 + 1010.0 + 10 * (i / 2 + 2 * (j / 2)));
            EXPECT_FLOAT_EQ(property->getFloatAt(Index3(i, j, 0)), expected) << i << "," << j;
        }
}

// ---- cell measures ----

TEST(CellAngle, DeviationPairCombinedByType) {
    // Deviations of 0.2 and -0.4 radians. Type 0 gives the first (11.459 degrees), type 2 the
    // second (-22.918 degrees), and type 1 their mean, -0.1 radians (-5.7296 degrees).
    const std::pair<int, double> cases[] = {{0, 11.459}, {1, -5.7296}, {2, -22.918}};
    for (const auto& [type, degrees] : cases)
        EXPECT_NEAR(math::radToDeg(MakePropertyAlg_ValueCellAngle::combine(type, 0.2, -0.4)), degrees, 1e-3) << type;
    // With type 1, one undefined deviation makes the combined result undefined.
    EXPECT_EQ(MakePropertyAlg_ValueCellAngle::combine(1, UNDEF_DOUBLE, 0.1), UNDEF_DOUBLE);
}

TEST(CellAngle, BoxCellsHaveRightAnglesAndShearedCellsDeviate) {
    auto box = fixtures::makeBoxGrid(Index3(2, 2, 1), Vertex3(10, 10, 10));
    fixtures::GridSpec sheared;
    sheared.cells = Index3(1, 1, 1);
    sheared.cellSize = Vertex3(10, 10, 10);
    sheared.tilt = Vertex2(1.0, 0.0);  // pillars lean 45 degrees along I
    auto tilted = fixtures::makeGrid(sheared);
    auto settings = MakePropertyStyle::create();
    // The IK plane contains the lean along I, so the tilt shows in the measured angle.
    settings->setCellAnglePlane(compass::PLANE_IK);
    auto angleOf = [&](const PillarGrid2& grid, int type) {
        // The one shared settings object is retyped on each call, so every result reflects only
        // the type passed in.
        settings->setCellAngleType(static_cast<MakePropertyStyle::AngleType>(type));
        MakePropertyAlg_ValueCellAngle calc(grid);
        auto property = calctest::floatProperty(grid, OLD_CELL_VALUE);
        EXPECT_TRUE(run(calc, settings.get(), property.get()));
        return property->getFloatAt(0);
    };
    // Type 3 gives the corner angle itself, while types 0 to 2 give deviations from a right angle,
    // which are 0 for a box.
    EXPECT_NEAR(angleOf(*box, 3), 90.0f, 1e-4);
    for (int type = 0; type <= 2; ++type) EXPECT_NEAR(angleOf(*box, type), 0.0f, 1e-4) << type;
    EXPECT_NEAR(angleOf(*tilted, 3), 135.0f, 1e-3);  // I edges horizontal, K edges leaning back 45 degrees
    EXPECT_NEAR(std::fabs(angleOf(*tilted, 2)), 45.0f, 1e-3);
    EXPECT_NEAR(angleOf(*tilted, 1), 0.0f, 1e-3);  // a parallelogram: +45 and -45 at alternate corners
}

class InsideOut : public ::testing::Test {
protected:
    void SetUp() override {
        grid = fixtures::makeBoxGrid(Index3(3, 1, 1), Vertex3(10, 10, 1), Vertex3(0, 0, -1000));
        // Cell 1 turned inside out: its top below its bottom.
        const double flipped[8] = {-1000, -1000, -1000, -1000, -1001, -1001, -1001, -1001};
        grid->setCellCorners(Index3(1, 0, 0), flipped);
        // Cell 2 cannot be resolved.
        const double broken[8] = {-1001, -1001, -1001, UNDEF_DOUBLE, -1000, -1000, -1000, -1000};
        grid->setCellCorners(Index3(2, 0, 0), broken);
    }
    shared::Ptr<PillarGrid2> grid;
};

TEST_F(InsideOut, StepCountsBelowOneOrNoSettingsRunOneStep) {
    auto settings = MakePropertyStyle::create();
    MakePropertyAlg_ValueInsideOut calc(*grid);
    auto valueAt1 = [&](const MakePropertyStyle* s) {
        auto property = calctest::floatProperty(*grid, OLD_CELL_VALUE);
        EXPECT_TRUE(run(calc, s, property.get()));
        // Cell 0 is an ordinary cell and has no inside-out samples.
        EXPECT_EQ(property->getFloatAt(0), 0.0f);
        return property->getFloatAt(1);
    };
    settings->insideOutSteps.set(2);
    // Two steps sample 2³ = 8 points in cell 1, and all of them are inside out.
    EXPECT_EQ(valueAt1(settings.get()), 8.0f);
    for (int steps : {0, -3, UNDEF_INT}) {
        settings->insideOutSteps.set(steps);
        // Zero, negative and undefined counts, like the absent settings below, all fall back to a
        // single sample.
        EXPECT_EQ(valueAt1(settings.get()), 1.0f) << steps;
    }
    EXPECT_EQ(valueAt1(nullptr), 1.0f);
}

// A step count above the bound (set, from an expression, or loaded as stored) samples steps³ points in every
// cell: 2560 steps took 1.7e10 points a cell. The run is refused with a message naming the count; the bound runs.
TEST_F(InsideOut, RegressionUnboundedStepCountHungTheRun) {
    auto settings = MakePropertyStyle::create();
    MakePropertyAlg_ValueInsideOut calc(*grid);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    for (int steps : {2560, MakePropertyStyle::MAX_INSIDE_OUT_STEPS + 1}) {
        settings->insideOutSteps.set(steps);
        // The settings as a project holds them: stored and loaded again.
        const Bytes stored = storeToBytes([&](CArchive& ar) { settings->Serialize(ar); });
        // Replaced on each pass, so every pass starts from fresh settings holding only the loaded
        // count.
        settings = MakePropertyStyle::create();
        loadFromBytes(stored, [&](CArchive& ar) { settings->Serialize(ar); });
        auto property = calctest::floatProperty(*grid, OLD_CELL_VALUE);
        EXPECT_FALSE(run(calc, settings.get(), property.get())) << steps;
        EXPECT_EQ(property->getFloatAt(1), OLD_CELL_VALUE);
    }
    EXPECT_EQ(sink.texts("error"),
              (std::vector<std::string>{"The inside-out step count 2560 is above 20, the largest taken.",
                                        "The inside-out step count 21 is above 20, the largest taken."}));
    // The last loaded settings are reused at the bound, 20 steps, which samples 20³ = 8000 points
    // in cell 1.
    settings->insideOutSteps.set(MakePropertyStyle::MAX_INSIDE_OUT_STEPS);
    auto property = calctest::floatProperty(*grid, OLD_CELL_VALUE);
    EXPECT_TRUE(run(calc, settings.get(), property.get()));
    EXPECT_EQ(property->getFloatAt(1), 8000.0f);
}

// An unresolved cell used to get 2147483648.0, which a float property keeps as a measured value.
TEST_F(InsideOut, RegressionUnresolvedCellBecomesUndefinedInEitherKind) {
    MakePropertyAlg_ValueInsideOut calc(*grid);
    auto floats = calctest::floatProperty(*grid, OLD_CELL_VALUE);
    auto ints = calctest::intProperty(*grid, 4);
    // Absent settings mean one step, so the int property gets 1 in the flipped cell.
    ASSERT_TRUE(run(calc, nullptr, floats.get()));
    ASSERT_TRUE(run(calc, nullptr, ints.get()));
    // The unresolved cell is written as undefined and does not keep its fill value.
    EXPECT_EQ(floats->getFloatAt(2), UNDEF_FLOAT);
    EXPECT_EQ(ints->getIntAt(2), UNDEF_INT);
    EXPECT_EQ(ints->getIntAt(1), 1);
}

TEST(Volume, UnitsAndUnresolvedCells) {
    auto grid = fixtures::makeBoxGrid(Index3(2, 1, 1), Vertex3(10, 10, 2));
    const double broken[8] = {UNDEF_DOUBLE, -1002, -1002, -1002, -1000, -1000, -1000, -1000};
    // The first corner is undefined, so the cell cannot be resolved.
    grid->setCellCorners(Index3(1, 0, 0), broken);
    auto settings = MakePropertyStyle::create();
    MakePropertyAlg_ValueVolume calc(*grid);
    auto property = calctest::floatProperty(*grid, OLD_CELL_VALUE);
    ASSERT_TRUE(run(calc, settings.get(), property.get()));
    // 10 x 10 x 2 gives 200. The unresolved cell keeps its old value here, unlike the inside-out
    // calculator, which writes undefined.
    EXPECT_FLOAT_EQ(property->getFloatAt(0), 200.0f);
    EXPECT_EQ(property->getFloatAt(1), OLD_CELL_VALUE);
    settings->setUnitXY(unitsKit::DEPTH_FEET);
    settings->setUnitZ(unitsKit::DEPTH_FEET);
    settings->setUnitV(unitsKit::VOLUME_CUBIC_METER);
    ASSERT_TRUE(run(calc, settings.get(), property.get()));
    // Read as feet, 200 cubic feet is written in cubic metres: 200 x 0.3048³ ≈ 5.663.
    EXPECT_FLOAT_EQ(property->getFloatAt(0), float(200.0 * 0.3048 * 0.3048 * 0.3048));
}

TEST(CellHeight, AlongEachDirectionAndInTheHeightUnit) {
    fixtures::GridSpec spec;
    spec.cells = Index3(1, 1, 1);
    spec.cellSize = Vertex3(10, 10, 2);
    spec.tilt = Vertex2(1.0, 0.0);
    auto grid = fixtures::makeGrid(spec);
    auto settings = MakePropertyStyle::create();
    MakePropertyAlg_ValueCellHeight calc(*grid);
    auto heightAlong = [&](geoEnums::HeightAlong along) {
        settings->setCellHeightAlong(along);
        auto property = calctest::floatProperty(*grid, OLD_CELL_VALUE);
        EXPECT_TRUE(run(calc, settings.get(), property.get()));
        return property->getFloatAt(0);
    };
    EXPECT_FLOAT_EQ(heightAlong(geoEnums::HEIGHT_ALONG_Z), 2.0f);
    // Along a pillar leaning 45 degrees, the vertical 2 becomes 2 x sqrt(2) ≈ 2.828.
    EXPECT_FLOAT_EQ(heightAlong(geoEnums::HEIGHT_ALONG_PILLAR), float(2.0 * std::sqrt(2.0)));
    // The layers are horizontal, so the normal is vertical and gives the plain thickness.
    EXPECT_FLOAT_EQ(heightAlong(geoEnums::HEIGHT_ALONG_NORMAL), 2.0f);
    settings->setUnitZ(unitsKit::DEPTH_FEET);  // 2 ft of z, given in metres
    EXPECT_FLOAT_EQ(heightAlong(geoEnums::HEIGHT_ALONG_Z), float(2.0 * 0.3048));
    settings->setUnitH(unitsKit::DEPTH_FEET);
    // With the height unit also in feet, no conversion applies and the value is 2 again.
    EXPECT_FLOAT_EQ(heightAlong(geoEnums::HEIGHT_ALONG_Z), 2.0f);
}

}  // namespace
