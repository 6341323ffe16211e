// The tensor upscaling driver: homogeneous blocks upscale exactly, the fault-block selection of the fine cells, the
// run's failures, cancel, out-of-memory warning, hole filling, and results that do not depend on the threads.
#include "tests/tensorupscaling/TensorUpscalerTestSupport.h"

#include "tests/upscaling/PressureSolverTestSupport.h"

#include "host/util/AllocationGuard.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <string>

namespace {

using tensortest::TensorSetup;

constexpr double TENSOR_TOLERANCE = 1e-10;

TensorSetup uniformBoxSetup() {
    return TensorSetup(fixtures::makeBoxGrid(Index3(12, 12, 6), Vertex3(10.0, 10.0, 2.0)),
                       fixtures::makeBoxGrid(Index3(4, 4, 2), Vertex3(30.0, 30.0, 6.0)));
}

bool allUndefined(const shared::Ptr<FloatProperty>& p) {
    for (float v : tensortest::tensorValues(p))
        if (isDef(v)) return false;
    return true;
}

void expectEverywhere(const shared::Ptr<FloatProperty>& p, double expected) {
    ASSERT_TRUE(p);
    for (float v : tensortest::tensorValues(p)) EXPECT_NEAR(v, expected, TENSOR_TOLERANCE);
}

TEST(TensorUpscaler, UniformBlockGivesItsPermeabilityForEverySolutionTypeAndLayerSelection) {
    TensorSetup setup = uniformBoxSetup();
    for (bool allLayers : {false, true})
        for (int type = 0; type <= 5; ++type) {
            SCOPED_TRACE("type " + std::to_string(type) + (allLayers ? " all mapping layers" : " continuous volume"));
            setup.style->setSolutionType(ScaleUpPropStyle::TensorSolutionType(type));
            setup.style->allMappingLayers(allLayers);
            TensorUpscalerPsk diagonal = setup.driver(false);
            ASSERT_TRUE(diagonal.findUpscaledPermeabilities(false));
            for (const auto* r : {&diagonal.getKxx(), &diagonal.getKyy(), &diagonal.getKzz()})
                expectEverywhere(*r, 5.0);
            EXPECT_FALSE(diagonal.getKxy() || diagonal.getKxz() || diagonal.getKyz());

            TensorUpscalerPsk full = setup.driver(true);
            ASSERT_TRUE(full.findUpscaledPermeabilities(false));
            if (type <= 1) {
                for (const auto* r : {&full.getKxx(), &full.getKyy(), &full.getKzz()}) expectEverywhere(*r, 5.0);
                for (const auto* r : {&full.getKxy(), &full.getKxz(), &full.getKyz()}) expectEverywhere(*r, 0.0);
            } else {
                // The directional averages have no cross terms: the full tensor stays undefined.
                for (const auto* r :
                     {&full.getKxx(), &full.getKyy(), &full.getKzz(), &full.getKxy(), &full.getKxz(), &full.getKyz()})
                    EXPECT_TRUE(allUndefined(*r));
            }
        }
}

TEST(TensorUpscaler, CoarseWeightATwoHalvesTheSolvedResults) {
    TensorSetup setup = uniformBoxSetup();
    setup.coarseA = tensortest::tensorConstant(setup.coarse->getCell3Size(), 2.0);
    for (int type : {0, 1})
        for (bool full : {false, true}) {
            SCOPED_TRACE("type " + std::to_string(type) + (full ? " full" : " diagonal"));
            setup.style->setSolutionType(ScaleUpPropStyle::TensorSolutionType(type));
            TensorUpscalerPsk driver = setup.driver(full);
            ASSERT_TRUE(driver.findUpscaledPermeabilities(false));
            for (const auto* r : {&driver.getKxx(), &driver.getKyy(), &driver.getKzz()}) expectEverywhere(*r, 2.5);
        }
}

// ---- fault-block selection ----

struct FaultBlockCase {
    const char* name;
    std::vector<Index3> listed;
    std::vector<Index3> expected;
};

class TensorFaultBlock : public ::testing::TestWithParam<FaultBlockCase> {};

TEST_P(TensorFaultBlock, KeepsTheConnectedGroupOfTheDominantSegment) {
    // Nine columns in a row; the fault along pillar row 5 puts columns 5.. into segment 1.
    const auto fine = fixtures::makeFaultedGrid(Index3(9, 2, 1), Vertex3(10.0, 10.0, 2.0), 5, 1.0);
    const auto coarse = fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(90.0, 20.0, 2.0));
    TensorSetup setup(fine, coarse);
    TensorUpscalerPsk driver = setup.driver(false);
    IntVector listed;
    for (const Index3& c : GetParam().listed) listed.push_back(fine->getCellIndex(c));
    PressureSolverPsk::CellMap result;
    result[-1] = -1;
    driver.extractCellsInsideFaultBlock(listed, result);
    PressureSolverPsk::CellMap expected;
    for (const Index3& c : GetParam().expected) expected[fine->getCellIndex(c)] = fine->getCellIndex(c);
    EXPECT_EQ(result, expected);
}

// A pinched-out cell between two listed ones (left out of the list, as an inactive cell is) connects them.
TEST(TensorFaultBlockRegression, UnlistedPinchedCellConnectsTheCellsAboveAndBelow) {
    const auto fine = fixtures::makePinchedGrid(Index3(1, 1, 3), Vertex3(10.0, 10.0, 1.0), {1});
    TensorSetup setup(fine, fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(10.0, 10.0, 2.0)));
    TensorUpscalerPsk driver = setup.driver(false);
    PressureSolverPsk::CellMap result;
    driver.extractCellsInsideFaultBlock(IntVector{0, 2}, result);
    EXPECT_EQ(result, (PressureSolverPsk::CellMap{{0, 0}, {2, 2}}));
}

INSTANTIATE_TEST_SUITE_P(
    Tensor, TensorFaultBlock,
    ::testing::Values(
        // Four cells of segment 1 listed first, six of segment 0: segment 0's cells.
        FaultBlockCase{"six of segment 0 and four of segment 1 listed first",
                       {{5, 0, 0},
                        {6, 0, 0},
                        {5, 1, 0},
                        {6, 1, 0},
                        {0, 0, 0},
                        {1, 0, 0},
                        {2, 0, 0},
                        {0, 1, 0},
                        {1, 1, 0},
                        {2, 1, 0}},
                       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}},
        FaultBlockCase{"groups of three and five seeded in the three",
                       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {3, 1, 0}, {4, 1, 0}, {2, 1, 0}},
                       {{3, 0, 0}, {4, 0, 0}, {3, 1, 0}, {4, 1, 0}, {2, 1, 0}}},
        FaultBlockCase{"groups of three and five seeded in the five",
                       {{3, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {4, 0, 0}, {3, 1, 0}, {4, 1, 0}, {2, 1, 0}},
                       {{3, 0, 0}, {4, 0, 0}, {3, 1, 0}, {4, 1, 0}, {2, 1, 0}}},
        FaultBlockCase{"two groups of four keep the first built",
                       {{3, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {4, 0, 0}, {3, 1, 0}, {4, 1, 0}},
                       {{3, 0, 0}, {4, 0, 0}, {3, 1, 0}, {4, 1, 0}}},
        FaultBlockCase{"equal segment counts take the lower tag",
                       {{6, 0, 0}, {7, 0, 0}, {1, 0, 0}, {2, 0, 0}},
                       {{1, 0, 0}, {2, 0, 0}}},
        FaultBlockCase{"no cells", {}, {}}),
    [](const auto& info) { return fixtures::caseName(info.param.name); });

// ---- runs ----

TEST(TensorUpscalerRun, UndefinedCoarseWeightStaysUndefinedOrIsFilledFromItsOwnZone) {
    // Two coarse layers, each its own zone, of fine permeability 5 above and 20 below.
    TensorSetup setup = uniformBoxSetup();
    const Index3 fineCounts = setup.fine->getCell3Size();
    setup.permI = setup.permJ = setup.permK =
        tensortest::tensorProperty(fineCounts, [](const Index3& c) { return c.k < 3 ? 5.0 : 20.0; });
    setup.coarseA = tensortest::tensorProperty(setup.coarse->getCell3Size(), [](const Index3& c) {
        return c == Index3(1, 1, 0) || c == Index3(2, 2, 1) ? double(UNDEF_FLOAT) : 1.0;
    });
    for (bool ensure : {false, true}) {
        SCOPED_TRACE(ensure ? "hole filling" : "no hole filling");
        setup.style->doEnsureValues(ensure);
        TensorUpscalerPsk driver = setup.driver(false);
        ASSERT_TRUE(driver.findUpscaledPermeabilities(false));
        for (const auto* r : {&driver.getKxx(), &driver.getKzz()}) {
            const float upper = (*r)->getFloatAt(Index3(1, 1, 0)), lower = (*r)->getFloatAt(Index3(2, 2, 1));
            if (ensure) {
                EXPECT_NEAR(upper, 5.0, 1e-5);
                EXPECT_NEAR(lower, 20.0, 1e-4);
            } else {
                EXPECT_FALSE(isDef(upper));
                EXPECT_FALSE(isDef(lower));
            }
            EXPECT_NEAR((*r)->getFloatAt(Index3(0, 0, 1)), 20.0, 1e-4);
        }
    }
}

TEST(TensorUpscalerRun, FilterSkipsCellsOnlyWhenUsedOrForcedAndCellsWithoutVolumeEndUndefined) {
    // The middle coarse layer has no thickness; the mask leaves out coarse cell (0, 0, 0).
    const auto fine = fixtures::makeBoxGrid(Index3(6, 6, 4), Vertex3(10.0, 10.0, 2.0));
    const auto coarse = fixtures::makePinchedGrid(Index3(2, 2, 3), Vertex3(30.0, 30.0, 4.0), {1});
    TensorSetup setup(fine, coarse);
    setup.tops = {0, 2, 2};
    setup.bases = {2, 3, 4};
    setup.zoneTops = {0};
    setup.zoneBases = {2};
    setup.mask->setCellDefAt(Index3(0, 0, 0), false);
    struct FilterRow {
        bool useFilter, forceFilter, maskedOutDefined;
    };
    for (const FilterRow row : {FilterRow{false, false, true}, FilterRow{true, false, false},
                                FilterRow{false, true, false}, FilterRow{true, true, false}}) {
        SCOPED_TRACE(std::string("useFilter ") + (row.useFilter ? "set" : "clear") + ", forceFilter " +
                     (row.forceFilter ? "set" : "clear"));
        setup.style->useFilter(row.useFilter);
        TensorUpscalerPsk driver = setup.driver(false);
        ASSERT_TRUE(driver.findUpscaledPermeabilities(row.forceFilter));
        const auto& kxx = driver.getKxx();
        EXPECT_EQ(isDef(kxx->getFloatAt(Index3(0, 0, 0))), row.maskedOutDefined);
        EXPECT_NEAR(kxx->getFloatAt(Index3(1, 1, 0)), 5.0, 1e-5);
        EXPECT_NEAR(kxx->getFloatAt(Index3(1, 1, 2)), 5.0, 1e-5);
        // Hole filling reaches the pinched layer, which the consistency step clears again.
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) EXPECT_FALSE(isDef(kxx->getFloatAt(Index3(i, j, 1))));
    }
}

TEST(TensorUpscalerRun, SolverOutOfMemoryIsWarnedOnceNamingTheFirstCell) {
    TensorSetup setup = uniformBoxSetup();
    setup.style->doEnsureValues(false);
    TensorUpscalerPsk driver = setup.driver(true);
    driver.getSolver().setByteLimit(1);
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    ASSERT_TRUE(driver.findUpscaledPermeabilities(false));
    EXPECT_EQ(sink.texts("warning"),
              (std::vector<std::string>{"Too many fine cells inside coarse cell (0,0,0) for pressure solve - consider "
                                        "regridding with smaller coarse cells.",
                                        "Coarse cells without a tensor: 32 after a failed pressure solve; 0 filled "
                                        "from their neighbours, 32 left undefined (the first is (0,0,0))."}));
    EXPECT_TRUE(allUndefined(driver.getKxx()));
    EXPECT_TRUE(sink.isBalanced());
}

TEST(TensorUpscalerRun, CancelReleasesEveryResultAndClosesBothScopes) {
    TensorSetup setup = uniformBoxSetup();
    TensorUpscalerPsk driver = setup.driver(true);
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    // One thread, so that the calling thread reaches the second column, where the cancel shows.
    const int before = omp_get_max_threads();
    omp_set_num_threads(1);
    sink.cancelAfter(2);
    EXPECT_FALSE(driver.findUpscaledPermeabilities(false));
    omp_set_num_threads(before);
    EXPECT_EQ(sink.texts("progress"), (std::vector<std::string>{"0/16", "1/16"}));
    for (const auto* r :
         {&driver.getKxx(), &driver.getKyy(), &driver.getKzz(), &driver.getKxy(), &driver.getKxz(), &driver.getKyz()})
        EXPECT_FALSE(*r);
    EXPECT_TRUE(sink.isBalanced());
    EXPECT_EQ(sink.count("pushProgress"), 1);
    EXPECT_EQ(sink.count("pushCancel"), 1);
}

TEST(TensorUpscalerRun, MissingInputsOrFineCellsWithVolumeFail) {
    TensorSetup setup = uniformBoxSetup();
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    {
        TensorUpscalerPsk driver = setup.driver(false);
        driver.setStyle(nullptr);
        EXPECT_FALSE(driver.pointersAreOk());
        EXPECT_FALSE(driver.findUpscaledPermeabilities(false));
        EXPECT_FALSE(driver.getKxx());
    }
    {
        TensorUpscalerPsk driver(false);
        driver.initialize(setup.fine.get(), setup.coarse.get(), setup.permI.get(), setup.permJ.get(), setup.permK.get(),
                          setup.fineB.get(), setup.fineA.get(), setup.coarseA.get(), nullptr, setup.mask.get());
        driver.setStyle(setup.style.get());
        EXPECT_FALSE(driver.pointersAreOk());
        EXPECT_FALSE(driver.findUpscaledPermeabilities(false));
        EXPECT_FALSE(driver.getKxx());
    }
    {
        std::vector<Index3> all;
        const Index3 f = setup.fine->getCell3Size();
        for (int n = 0; n < f.i * f.j * f.k; ++n) all.push_back(setup.fine->getGrid3().getCellFromCellIndex(n));
        TensorSetup inactive(fixtures::makeGridWithInactiveCells(f, Vertex3(10.0, 10.0, 2.0), all), setup.coarse);
        TensorUpscalerPsk driver = inactive.driver(false);
        EXPECT_TRUE(driver.pointersAreOk());
        EXPECT_FALSE(driver.findUpscaledPermeabilities(false));
        EXPECT_TRUE(allUndefined(driver.getKxx()));
    }
    EXPECT_TRUE(sink.isBalanced());
}

TEST(TensorUpscalerRun, SettersReportOnlyChanges) {
    TensorUpscalerPsk driver(false);
    EXPECT_FALSE(driver.setUnitXY(unitsKit::DEPTH_METER));
    EXPECT_TRUE(driver.setUnitXY(unitsKit::DEPTH_FEET));
    EXPECT_FALSE(driver.setUnitXY(unitsKit::DEPTH_FEET));
    EXPECT_TRUE(driver.setUnitZ(unitsKit::DEPTH_FEET));
    EXPECT_EQ(driver.getUnitZ(), unitsKit::DEPTH_FEET);
    const IntVector tops{0, 3};
    EXPECT_TRUE(driver.setTopHorizonIndices(tops));
    EXPECT_FALSE(driver.setTopHorizonIndices(tops));
    EXPECT_TRUE(driver.setBaseHorizonIndices(IntVector{3, 6}));
    EXPECT_FALSE(driver.setBaseHorizonIndices(IntVector{3, 6}));
    EXPECT_EQ(driver.getBaseHorizonIndices(), (IntVector{3, 6}));
}

TEST(TensorUpscalerRun, CopyOwnsItsSolverAndRunsAlone) {
    TensorSetup setup = uniformBoxSetup();
    auto original = std::make_unique<TensorUpscalerPsk>(setup.driver(true));
    original->getSolver().setByteLimit(1);
    const TensorUpscalerPsk copy(*original);
    original.reset();
    TensorUpscalerPsk run(copy);
    run.getSolver().setByteLimit(PressureSolverPsk::DEFAULT_BYTE_LIMIT);
    ASSERT_TRUE(run.findUpscaledPermeabilities(false));
    expectEverywhere(run.getKxx(), 5.0);
}

// ---- mended faults ----

TEST(TensorUpscalerRegression, ShortHorizonAndZoneListsLeaveTheLayersWithoutIndicesUndefined) {
    TensorSetup setup = uniformBoxSetup();
    setup.tops = {0, 3};
    setup.bases = {3};
    setup.zoneTops = {0, 1};
    setup.zoneBases = {0};
    TensorUpscalerPsk driver = setup.driver(false);
    ASSERT_TRUE(driver.findUpscaledPermeabilities(false));
    const auto& kxx = driver.getKxx();
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(kxx->getFloatAt(Index3(i, j, 0)), 5.0, 1e-5);
            EXPECT_FALSE(isDef(kxx->getFloatAt(Index3(i, j, 1))));
        }
}

// One coarse cell over a 2 x 2 column grid of 10 m cells whose layers have the permeabilities of `perm` (by fine
// layer), boundaries sealed, finite differences or harmonic averaging: the tensor's diagonal and cross terms.
struct ColumnTensor {
    double k[6];
};
ColumnTensor runOneCoarseCell(const shared::Ptr<PillarGrid2>& fine, const shared::Ptr<PillarGrid2>& coarse,
                              const std::vector<double>& perm, bool full, int type) {
    TensorSetup setup(fine, coarse);
    setup.permI = setup.permJ = setup.permK =
        tensortest::tensorProperty(fine->getCell3Size(), [&](const Index3& c) { return perm[size_t(c.k)]; });
    setup.style->setBoundaryType(ScaleUpPropStyle::BoundaryType(0));
    setup.style->setSolutionType(ScaleUpPropStyle::TensorSolutionType(type));
    TensorUpscalerPsk driver = setup.driver(full);
    EXPECT_TRUE(driver.findUpscaledPermeabilities(false));
    ColumnTensor t{};
    const shared::Ptr<FloatProperty>* results[6] = {&driver.getKxx(), &driver.getKyy(), &driver.getKzz(),
                                                    &driver.getKxy(), &driver.getKxz(), &driver.getKyz()};
    for (int n = 0; n < (full ? 6 : 3); ++n) t.k[n] = (*results[n])->getFloatAt(Index3(0, 0, 0));
    return t;
}

// Layers of 100, 1e-3 and 1 mD and 1 m: the middle one pinched out everywhere gives the grid without it (kxx 50.5,
// kzz 1.980), where the walk over the fine cells stopped at it; pinched over one column of two it lies between
// that and the grid where it is 1 m thick.
TEST(TensorUpscalerRegression, PinchedOutLayerLeavesTheLayersAboveAndBelowInTheCoarseCell) {
    const auto without = fixtures::makeBoxGrid(Index3(2, 2, 2), Vertex3(10.0, 10.0, 1.0));
    const auto pinched = fixtures::makePinchedGrid(Index3(2, 2, 3), Vertex3(10.0, 10.0, 1.0), {1});
    const auto barrier = fixtures::makeBoxGrid(Index3(2, 2, 3), Vertex3(10.0, 10.0, 1.0));
    const auto half = psktest::pillarLayerGrid(Index3(2, 2, 3), 10.0, 10.0,
                                               [](int pi, int, int k) { return k == 1 && pi <= 1 ? 0.0 : 1.0; });
    const auto two = fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(20.0, 20.0, 2.0));
    const auto three = fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(20.0, 20.0, 3.0));
    const auto halfCoarse =
        psktest::pillarLayerGrid(Index3(1, 1, 1), 20.0, 20.0, [](int pi, int, int) { return pi == 0 ? 2.0 : 3.0; });
    const std::vector<double> layers{100.0, 1e-3, 1.0};
    for (int type : {0, 1})
        for (bool full : {false, true}) {
            SCOPED_TRACE(std::string(full ? "full" : "diagonal") + " type " + std::to_string(type));
            const ColumnTensor expected = runOneCoarseCell(without, two, {100.0, 1.0}, full, type);
            const ColumnTensor got = runOneCoarseCell(pinched, two, layers, full, type);
            for (int n = 0; n < 6; ++n) EXPECT_NEAR(got.k[n], expected.k[n], 1e-5 * expected.k[0]) << n;
            EXPECT_NEAR(got.k[0], 50.5, 1e-4);
            EXPECT_NEAR(got.k[1], 50.5, 1e-4);
            EXPECT_NEAR(got.k[2], 2.0 / 1.01, 1e-5);
            const double kzzHalf = runOneCoarseCell(half, halfCoarse, layers, full, type).k[2];
            EXPECT_LT(runOneCoarseCell(barrier, three, layers, full, type).k[2], kzzHalf);
            EXPECT_LT(kzzHalf, got.k[2]);
        }
}

// A 4 x 4 x 5 box of 10 x 10 x 1 m cells of 100 mD whose third layer has no permeability: the coarse cell's full
// tensor has the zero eigenvalue of the seal, where it failed and took a neighbour's kzz.
TEST(TensorUpscalerRegression, SealingLayerGivesZeroKzzThroughBothSolvers) {
    const auto fine = fixtures::makeBoxGrid(Index3(4, 4, 5), Vertex3(10.0, 10.0, 1.0));
    const auto coarse = fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(40.0, 40.0, 5.0));
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "diagonal");
        const ColumnTensor t = runOneCoarseCell(fine, coarse, {100.0, 100.0, 0.0, 100.0, 100.0}, full, 1);
        EXPECT_NEAR(t.k[0], 80.0, 1e-4);
        EXPECT_NEAR(t.k[1], 80.0, 1e-4);
        EXPECT_NEAR(t.k[2], 0.0, 1e-9 * t.k[0]);
        for (int n = 3; n < 6; ++n) EXPECT_NEAR(t.k[n], 0.0, 1e-9 * t.k[0]) << n;
    }
}

// Beds that thin to nothing within the coarse cell: kyy stays the along-strike mean, where the thinned bed took its
// mean thickness over every column, zeros included, but kept only the width of the columns where it has rock.
TEST(TensorUpscalerRegression, BedThinningToNothingKeepsTheAlongStrikeMean) {
    psktest::expectKyyAlongStrike([](const psktest::StrikeBeds& beds, bool full) {
        TensorSetup setup(beds.fine, beds.coarse);
        setup.permI = setup.permJ = setup.permK = tensortest::tensorProperty(
            beds.fine->getCell3Size(), [&](const Index3& c) { return beds.perm[size_t(c.k)]; });
        TensorUpscalerPsk driver = setup.driver(full);
        EXPECT_TRUE(driver.findUpscaledPermeabilities(false));
        return double(driver.getKyy()->getFloatAt(Index3(0, 0, 0)));
    });
}

// The 3 x 3 x 3 block of permeabilities from 0.01 to 1e9 (no positive semi-definite full tensor) beside a uniform
// one: the failed coarse cell is counted once at the end of the run, filled or not.
TEST(TensorUpscalerRegression, FailedCoarseCellsAreCountedInOneWarning) {
    fixtures::GridSpec spec;
    spec.cells = Index3(6, 3, 3);
    spec.cellSize = Vertex3(1.0, 1.0, 1.0);
    const auto fine = fixtures::makeGrid(spec);
    spec.cells = Index3(2, 1, 1);
    spec.cellSize = Vertex3(3.0, 3.0, 3.0);
    TensorSetup setup(fine, fixtures::makeGrid(spec));
    std::mt19937 random(4);
    setup.permI = setup.permJ = setup.permK = tensortest::tensorProperty(fine->getCell3Size(), [&](const Index3& c) {
        return c.i < 3 ? std::pow(10.0, -2.0 + double(random() % 1101) / 100.0) : 100.0;
    });
    setup.style->setBoundaryType(ScaleUpPropStyle::BoundaryType(0));
    for (bool ensure : {true, false}) {
        setup.style->doEnsureValues(ensure);
        for (bool full : {false, true}) {
            ms::RecordingSink sink;
            ms::ScopedSink installed(sink);
            TensorUpscalerPsk driver = setup.driver(full);
            ASSERT_TRUE(driver.findUpscaledPermeabilities(false));
            std::vector<std::string> expected;
            if (full)
                expected.push_back(std::string("Coarse cells without a tensor: 1 after a failed pressure solve; ") +
                                   (ensure ? "1 filled from their neighbours (the first is (0,0,0)), 0 left undefined."
                                           : "0 filled from their neighbours, 1 left undefined (the first is "
                                             "(0,0,0))."));
            EXPECT_EQ(sink.texts("warning"), expected) << full << ensure;
            EXPECT_EQ(isDef(driver.getKxx()->getFloatAt(Index3(0, 0, 0))), !full || ensure) << full << ensure;
        }
    }
}

// The same block alone under one coarse cell: nothing to fill it from, where the warning said it was filled.
TEST(TensorUpscalerRegression, WarningSaysTheFailedCellWasLeftUndefinedWhenNothingFilledIt) {
    fixtures::GridSpec spec;
    spec.cells = Index3(3, 3, 3);
    spec.cellSize = Vertex3(1.0, 1.0, 1.0);
    const auto fine = fixtures::makeGrid(spec);
    spec.cells = Index3(1, 1, 1);
    spec.cellSize = Vertex3(3.0, 3.0, 3.0);
    TensorSetup setup(fine, fixtures::makeGrid(spec));
    std::mt19937 random(4);
    setup.permI = setup.permJ = setup.permK = tensortest::tensorProperty(
        fine->getCell3Size(), [&](const Index3&) { return std::pow(10.0, -2.0 + double(random() % 1101) / 100.0); });
    setup.style->setBoundaryType(ScaleUpPropStyle::BoundaryType(0));
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    TensorUpscalerPsk driver = setup.driver(true);
    ASSERT_TRUE(driver.findUpscaledPermeabilities(false));
    EXPECT_FALSE(isDef(driver.getKxx()->getFloatAt(Index3(0, 0, 0))));
    EXPECT_EQ(sink.texts("warning"), (std::vector<std::string>{"Coarse cells without a tensor: 1 after a failed "
                                                               "pressure solve; 0 filled from their neighbours, 1 "
                                                               "left undefined (the first is (0,0,0))."}));
}

// A 10 x 10 x 10 lognormal grid with a 4 x 4 x 4 block of inactive cells in its middle, one coarse cell over it:
// its centre lies in the block, where it got no tensor and no word. Beside it, coarse cells over inactive cells only
// hold no rock and are told in the run's warning, filled or not.
TEST(TensorUpscalerRegression, CoarseCellWhoseCentreLiesInInactiveCellsGetsATensor) {
    std::vector<Index3> block, half;
    for (int k = 0; k < 10; ++k)
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) {
                if (i >= 3 && i <= 6 && j >= 3 && j <= 6 && k >= 3 && k <= 6) block.push_back(Index3(i, j, k));
                if (i < 5) half.push_back(Index3(i, j, k));
            }
    const Index3 n(10, 10, 10);
    const auto fine = fixtures::makeGridWithInactiveCells(n, Vertex3(1.0, 1.0, 1.0), block);
    const auto lognormal = tensortest::tensorLognormal(n, 11);
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "diagonal");
        TensorSetup setup(fine, fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(10.0, 10.0, 10.0)));
        setup.permI = setup.permJ = setup.permK = lognormal;
        ms::RecordingSink sink;
        ms::ScopedSink installed(sink);
        TensorUpscalerPsk driver = setup.driver(full);
        ASSERT_TRUE(driver.findUpscaledPermeabilities(false));
        for (const auto* k : {&driver.getKxx(), &driver.getKyy(), &driver.getKzz()}) {
            const float v = (*k)->getFloatAt(Index3(0, 0, 0));
            EXPECT_TRUE(isDef(v));
            EXPECT_GT(v, 10.0f);
            EXPECT_LT(v, 500.0f);
        }
        EXPECT_TRUE(sink.texts("warning").empty());
    }
    const auto halfInactive = fixtures::makeGridWithInactiveCells(n, Vertex3(1.0, 1.0, 1.0), half);
    for (bool ensure : {true, false}) {
        TensorSetup setup(halfInactive, fixtures::makeBoxGrid(Index3(2, 1, 1), Vertex3(5.0, 10.0, 10.0)));
        setup.style->doEnsureValues(ensure);
        ms::RecordingSink sink;
        ms::ScopedSink installed(sink);
        TensorUpscalerPsk driver = setup.driver(false);
        ASSERT_TRUE(driver.findUpscaledPermeabilities(false));
        EXPECT_NEAR(driver.getKxx()->getFloatAt(Index3(1, 0, 0)), 5.0f, 1e-4f);
        EXPECT_EQ(isDef(driver.getKxx()->getFloatAt(Index3(0, 0, 0))), ensure);
        EXPECT_EQ(sink.texts("warning"),
                  std::vector<std::string>{std::string("Coarse cells without a tensor: 1 holding no active rock; ") +
                                           (ensure ? "1 filled from their neighbours (the first is (0,0,0)), 0 left "
                                                     "undefined."
                                                   : "0 filled from their neighbours, 1 left undefined (the first "
                                                     "is (0,0,0)).")})
            << ensure;
    }
}

// The driver finds the fine cells' volumes for each run: a grid whose layer is pinched out between two runs gives
// the second run the tensor of a fresh driver.
TEST(TensorUpscalerRegression, GridEditedBetweenRunsGivesFreshTensors) {
    const auto fine = fixtures::makeBoxGrid(Index3(2, 2, 3), Vertex3(10.0, 10.0, 1.0));
    TensorSetup setup(fine, fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(20.0, 20.0, 3.0)));
    setup.permI = setup.permJ = setup.permK =
        tensortest::tensorProperty(fine->getCell3Size(), [](const Index3& c) { return c.k == 1 ? 1e-3 : 100.0; });
    setup.style->setBoundaryType(ScaleUpPropStyle::BoundaryType(0));
    TensorUpscalerPsk driver = setup.driver(false);
    ASSERT_TRUE(driver.findUpscaledPermeabilities(false));
    const float before = driver.getKzz()->getFloatAt(Index3(0, 0, 0));
    // Layer 1 pinched to its top, layer 2 stretched over its place.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            double z[Cell3::NO_CORNERS];
            for (int c = 0; c < 4; ++c) { z[c] = z[c + 4] = -1001.0; }
            fine->setCellCorners(Index3(i, j, 1), z);
            for (int c = 0; c < 4; ++c) {
                z[c] = -1003.0;
                z[c + 4] = -1001.0;
            }
            fine->setCellCorners(Index3(i, j, 2), z);
        }
    fine->createSortGrid();
    ASSERT_TRUE(driver.findUpscaledPermeabilities(false));
    TensorUpscalerPsk fresh = setup.driver(false);
    ASSERT_TRUE(fresh.findUpscaledPermeabilities(false));
    EXPECT_LT(before, 1.0f);
    EXPECT_EQ(driver.getKzz()->getFloatAt(Index3(0, 0, 0)), fresh.getKzz()->getFloatAt(Index3(0, 0, 0)));
    EXPECT_NEAR(fresh.getKzz()->getFloatAt(Index3(0, 0, 0)), 100.0, 1e-3);
}

// An edit of the fine grid drops its search structure; the next run builds it again, where it found no fine cells
// and gave undefined tensors with success. Layers of 100 and 1 mD, 1 m each, the horizon between them lowered by
// 0.5 m: kxx 75.25, as from a fresh driver.
TEST(TensorUpscalerRegression, RunAfterAnEditOfTheFineGridFindsItsCellsInTheNewGeometry) {
    const auto fine = fixtures::makeBoxGrid(Index3(2, 2, 2), Vertex3(10.0, 10.0, 1.0));
    TensorSetup setup(fine, fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(20.0, 20.0, 2.0)));
    setup.permI = setup.permJ = setup.permK =
        tensortest::tensorProperty(fine->getCell3Size(), [](const Index3& c) { return c.k == 0 ? 100.0 : 1.0; });
    setup.style->setBoundaryType(ScaleUpPropStyle::BoundaryType(0));
    TensorUpscalerPsk driver = setup.driver(false);
    ASSERT_TRUE(driver.findUpscaledPermeabilities(false));
    EXPECT_NEAR(driver.getKxx()->getFloatAt(Index3(0, 0, 0)), 50.5, 1e-3);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            for (int c = 0; c < 4; ++c) ASSERT_TRUE(fine->setHorizonZ(Index2(i, j), c, 1, -1001.5));
    ASSERT_TRUE(driver.findUpscaledPermeabilities(false));
    EXPECT_NEAR(driver.getKxx()->getFloatAt(Index3(0, 0, 0)), 75.25, 1e-3);
    // A search structure dropped to save memory is not built behind the user's back: the run fails and says why.
    fine->saveMemory();
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    EXPECT_FALSE(driver.findUpscaledPermeabilities(false));
    EXPECT_EQ(sink.texts("warning"),
              std::vector<std::string>{
                  "Could not allocate search structure; try freeing memory or saving and reloading the project"});
}

// A run whose record of the fine cells without volume cannot be had says so (not "Too many fine cells") and its
// solves look at their own fine cells.
TEST(TensorUpscalerRegression, RecordOfCellsWithoutVolumeThatCannotBeHadIsNamedAndTheRunGoesOn) {
    TensorSetup setup(fixtures::makeBoxGrid(Index3(3, 3, 3), Vertex3(10.0, 10.0, 1.0)),
                      fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(30.0, 30.0, 3.0)));
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    bool named = false;
    // The injected failure moves past the run's earlier allocations until it meets the record's.
    for (int skip = 0; skip < 50 && !named; ++skip) {
        ms::RecordingSink sink;
        ms::ScopedSink installed(sink);
        TensorUpscalerPsk driver = setup.driver(true);
        bool ran = false;
        try {
            sys::AllocationFaultInjector failing(1, skip);
            ran = driver.findUpscaledPermeabilities(false);
        } catch (CMemoryException* e) { e->Delete(); }
        const std::vector<std::string> warnings = sink.texts("warning");
        named = warnings == std::vector<std::string>{
                                "Not enough memory to note which fine cells have no volume: "
                                "each coarse cell looks at its own."};
        if (named) {
            EXPECT_TRUE(ran);
            expectEverywhere(driver.getKzz(), 5.0);
        }
    }
    omp_set_num_threads(threads);
    EXPECT_TRUE(named);
}

// The run's record of the fine cells without volume (27 bytes) is counted once, when the run makes it, not in each
// thread's solves: a solve of 27 local cells succeeds under a limit of 27 local cells and fewer bytes than the record
// besides, for one thread and for four.
TEST(TensorUpscalerRegression, SharedRecordOfCellsWithoutVolumeIsNotCountedInEachSolve) {
    TensorSetup setup(fixtures::makePinchedGrid(Index3(3, 3, 3), Vertex3(10.0, 10.0, 1.0), {1}),
                      fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(30.0, 30.0, 2.0)));
    const int before = omp_get_max_threads();
    for (int threads : {1, 4}) {
        omp_set_num_threads(threads);
        ms::RecordingSink sink;
        ms::ScopedSink installed(sink);
        TensorUpscalerPsk driver = setup.driver(false);
        driver.getSolver().setByteLimit(27 * PressureSolverPsk::BYTES_PER_LOCAL_CELL + 20);
        ASSERT_TRUE(driver.findUpscaledPermeabilities(false)) << threads;
        expectEverywhere(driver.getKzz(), 5.0);
        EXPECT_TRUE(sink.texts("warning").empty()) << threads;
    }
    omp_set_num_threads(before);
}

// ---- threads ----

struct ThreadRunResult {
    std::vector<std::vector<float>> values;
    std::vector<std::string> warnings;
};

ThreadRunResult runFaultedWithThreads(const TensorSetup& setup, bool full, int threads) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    TensorUpscalerPsk driver = setup.driver(full);
    // Small enough that the skinned cells beside the fault run out of memory (the run's record of one byte per fine
    // cell fits it and is not counted in the solves).
    driver.getSolver().setByteLimit(PressureSolverPsk::BYTES_PER_LOCAL_CELL * 200);
    ThreadRunResult result;
    EXPECT_TRUE(driver.findUpscaledPermeabilities(false));
    for (const auto* r :
         {&driver.getKxx(), &driver.getKyy(), &driver.getKzz(), &driver.getKxy(), &driver.getKxz(), &driver.getKyz()})
        result.values.push_back(tensortest::tensorValues(*r));
    result.warnings = sink.texts("warning");
    omp_set_num_threads(before);
    return result;
}

TEST(TensorUpscalerThreads, FaultedGridGivesTheSameResultsAndWarningsForOneTwoAndFourThreads) {
    const auto fine = fixtures::makeFaultedGrid(Index3(20, 20, 8), Vertex3(10.0, 10.0, 2.0), 8, 5.0);
    const auto coarse = fixtures::makeFaultedGrid(Index3(5, 5, 2), Vertex3(40.0, 40.0, 8.0), 2, 5.0);
    TensorSetup setup(fine, coarse);
    const Index3 f = fine->getCell3Size();
    setup.permI = tensortest::tensorLognormal(f, 11);
    setup.permJ = tensortest::tensorLognormal(f, 12);
    setup.permK = tensortest::tensorLognormal(f, 13);
    setup.style->useSkin(true);
    setup.style->setSkinSizeI(2);
    setup.style->setSkinSizeJ(2);
    setup.style->setSkinSizeK(1);
    for (int skinType : {0, 1})
        for (bool full : {false, true}) {
            SCOPED_TRACE(std::string(skinType == 0 ? "minSkin" : "extraSkin") + (full ? " full" : " diagonal"));
            setup.style->setTensorSkinType(ScaleUpPropStyle::TensorSkinType(skinType));
            const ThreadRunResult one = runFaultedWithThreads(setup, full, 1);
            size_t defined = 0;
            for (float v : one.values[0]) defined += isDef(v);
            EXPECT_GT(defined, 0u);
            // The fixed skin makes the inner cells too large for the byte limit (a warning, and the count of the
            // failed cells); the minimum extent does not.
            EXPECT_EQ(one.warnings.size(), skinType == 0 ? 2u : 0u);
            for (int threads : {2, 4}) {
                const ThreadRunResult many = runFaultedWithThreads(setup, full, threads);
                EXPECT_EQ(many.warnings, one.warnings) << threads << " threads";
                ASSERT_EQ(many.values.size(), one.values.size());
                for (size_t r = 0; r < one.values.size(); ++r) {
                    ASSERT_EQ(many.values[r].size(), one.values[r].size());
                    if (one.values[r].empty()) continue;
                    EXPECT_EQ(
                        std::memcmp(many.values[r].data(), one.values[r].data(), one.values[r].size() * sizeof(float)),
                        0)
                        << threads << " threads, result " << r;
                }
            }
        }
}

}  // namespace
