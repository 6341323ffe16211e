// The flow-based upscaling algorithm: construction, region choice, inputs handed to the solver and the outputs.
#include "celloria/upscaling/CellsWithoutVolume.h"
#include "celloria/upscaling/FlowSimAlgorithm.h"
#include "host/grid3d/DefGrid3.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/upscaling/PressureSolverTestSupport.h"
#include "tests/upscaling/UpscalingCoordinatorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

using psktest::FlowOptions;

namespace {

// A 4 × 2 × 2 source grid under one target cell, lognormal permeabilities, six float targets.
struct FlowSimFixture {
    Index3 counts{4, 2, 2};
    shared::Ptr<PillarGrid2> source;
    shared::Ptr<PillarGrid2> target = upscalingtest::boxGrid(Index3(1, 1, 1), Vertex3(40.0, 20.0, 20.0));
    shared::Ptr<FloatProperty> kI = psktest::lognormalProperty(counts, 71), kJ = psktest::lognormalProperty(counts, 72),
                               kK = psktest::lognormalProperty(counts, 73);
    shared::Ptr<FloatProperty> out[6];
    shared::Ptr<PropertyUpscalingStyle> style;

    explicit FlowSimFixture(const FlowOptions& options, int faultI = -1)
        : source(faultI < 0 ? upscalingtest::boxGrid(counts, Vertex3(10.0, 10.0, 10.0))
                            : fixtures::makeFaultedGrid(counts, Vertex3(10.0, 10.0, 10.0), faultI, 3.0)),
          style(psktest::flowStyle(options)) {
        for (auto& o : out) o = psktest::constantProperty(Index3(1, 1, 1), -1.0);
    }
    FlowSimAlgorithm make(bool crossTargets = true) const {
        return FlowSimAlgorithm(source.get(), target.get(), kI.get(), kJ.get(), kK.get(), nullptr, nullptr, nullptr,
                                nullptr, out[0].get(), out[1].get(), out[2].get(),
                                crossTargets ? out[3].get() : nullptr, crossTargets ? out[4].get() : nullptr,
                                crossTargets ? out[5].get() : nullptr, unitsKit::DEPTH_METER, unitsKit::DEPTH_METER,
                                style.get(), upscalingtest::intVector({0}), upscalingtest::intVector({2}));
    }
    float value(int n) const { return out[n]->getAtCell(Index3(0, 0, 0)); }
    // The tensor of a direct solve of the given cells with unit weights.
    numeric::Matrix3x3 solveAlone(const Index3Vector& cells) const {
        PressureSolverFullTensor solver;
        solver.setStyle(style.get());
        PressureSolverPsk::CellMap map;
        for (const Index3& c : cells) {
            const int n = (counts.j * c.k + c.j) * counts.i + c.i;
            map[n] = n;
        }
        const auto one = psktest::constantProperty(counts, 1.0);
        numeric::Matrix3x3 k;
        k.clear();
        EXPECT_TRUE(solver.findRotatedPermeabilities(source.get(), map, kI.get(), kJ.get(), kK.get(), one.get(),
                                                     one.get(), 0, 1, unitsKit::DEPTH_METER, unitsKit::DEPTH_METER, k,
                                                     1.0f, 1.0f));
        return k;
    }
    Index3Vector box(const Index3& lo, const Index3& hi) const {
        Index3Vector cells;
        for (int k = lo.k; k <= hi.k; ++k)
            for (int j = lo.j; j <= hi.j; ++j)
                for (int i = lo.i; i <= hi.i; ++i) cells.push_back(Index3(i, j, k));
        return cells;
    }
};

struct FlowSimMissingCase {
    const char* name;
    int missing;  // 0..2 sources, 3..5 targets, 6 the settings
    const char* message;
};

class FlowSimConstruction : public ::testing::TestWithParam<FlowSimMissingCase> {};

TEST_P(FlowSimConstruction, ThrowsTheFirstMissingInputInOrder) {
    const FlowSimMissingCase& c = GetParam();
    FlowSimFixture f(FlowOptions{});
    const Property* s[3] = {f.kI.get(), f.kJ.get(), f.kK.get()};
    Property* t[3] = {f.out[0].get(), f.out[1].get(), f.out[2].get()};
    if (c.missing < 3) s[c.missing] = nullptr;
    if (c.missing >= 3 && c.missing < 6) t[c.missing - 3] = nullptr;
    const auto plain = PropertyUpscalingStyle::create();
    try {
        FlowSimAlgorithm(f.source.get(), f.target.get(), s[0], s[1], s[2], nullptr, nullptr, nullptr, nullptr, t[0],
                         t[1], t[2], nullptr, nullptr, nullptr, unitsKit::DEPTH_METER, unitsKit::DEPTH_METER,
                         c.missing == 6 ? plain.get() : f.style.get(), upscalingtest::intVector({0}),
                         upscalingtest::intVector({2}));
        FAIL() << "no exception";
    } catch (const std::exception& e) { EXPECT_EQ(std::string(e.what()), c.message); }
}

INSTANTIATE_TEST_SUITE_P(
    FlowSim, FlowSimConstruction,
    ::testing::Values(
        FlowSimMissingCase{"source I", 0,
                           "No source permeability I/X component defined for flow-based upscaling algorithm"},
        FlowSimMissingCase{"source J", 1,
                           "No source permeability J/Y component defined for flow-based upscaling algorithm"},
        FlowSimMissingCase{"source K", 2,
                           "No source permeability K/Z component defined for flow-based upscaling algorithm"},
        FlowSimMissingCase{"target I", 3,
                           "No target permeability I/X component defined for flow-based upscaling algorithm"},
        FlowSimMissingCase{"target J", 4,
                           "No target permeability J/Y component defined for flow-based upscaling algorithm"},
        FlowSimMissingCase{"target K", 5,
                           "No target permeability K/Z component defined for flow-based upscaling algorithm"},
        FlowSimMissingCase{"settings not flow based", 6,
                           "No flow-based settings defined for flow-based upscaling algorithm"}),
    fixtures::CaseName());

TEST(FlowSimRun, EmptySourceListAndLayerOutsideTheMappingLeaveTheTargets) {
    FlowSimFixture f(FlowOptions{.crossTerms = true});
    FlowSimAlgorithm alg = f.make();
    alg.upscaleToCell(Index3(0, 0, 0), Index3Vector());
    alg.upscaleToCell(Index3(0, 0, 1), f.box(Index3(0, 0, 0), Index3(3, 1, 1)));
    for (int n = 0; n < 6; ++n) EXPECT_EQ(f.value(n), -1.0f);
}

TEST(FlowSimRun, NullSharedPropertiesActAsUnitWeightsAndTheFullTensorIsWritten) {
    FlowSimFixture f(FlowOptions{.crossTerms = true});
    FlowSimAlgorithm alg = f.make();
    EXPECT_TRUE(alg.getSolver()->useCrossTerms());
    const Index3Vector all = f.box(Index3(0, 0, 0), Index3(3, 1, 1));
    alg.upscaleToCell(Index3(0, 0, 0), all);
    const numeric::Matrix3x3 k = f.solveAlone(all);
    const int entries[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    for (int n = 0; n < 6; ++n) EXPECT_EQ(f.value(n), float(k(entries[n][0], entries[n][1]))) << n;
}

TEST(FlowSimRun, OnlyTheLargerFaceConnectedGroupIsSolvedAndOfEqualGroupsTheFirstSeeds) {
    // Fault along pillar row 1: cells i = 0 form a group of 4, cells i >= 1 one of 12.
    FlowSimFixture f(FlowOptions{.crossTerms = true}, 1);
    FlowSimAlgorithm alg = f.make();
    const Index3Vector all = f.box(Index3(0, 0, 0), Index3(3, 1, 1));
    EXPECT_EQ(alg.findLargestRegion(all).size(), 12u);
    alg.upscaleToCell(Index3(0, 0, 0), all);
    EXPECT_EQ(f.value(0), float(f.solveAlone(f.box(Index3(1, 0, 0), Index3(3, 1, 1)))(0, 0)));

    // Two single cells without a shared face: the first listed wins.
    const Index3Vector apart{Index3(3, 1, 1), Index3(0, 0, 0)};
    const Index3Vector region = alg.findLargestRegion(apart);
    ASSERT_EQ(region.size(), 1u);
    EXPECT_EQ(region[0], Index3(3, 1, 1));
}

TEST(FlowSimRun, DiagonalSettingsMakeADiagonalSolverAndWriteZeroCrossTerms) {
    FlowSimFixture f(FlowOptions{});
    FlowSimAlgorithm alg = f.make();
    EXPECT_FALSE(alg.getSolver()->useCrossTerms());
    alg.upscaleToCell(Index3(0, 0, 0), f.box(Index3(0, 0, 0), Index3(3, 1, 1)));
    EXPECT_GT(f.value(0), 0.0f);
    for (int n = 3; n < 6; ++n) EXPECT_EQ(f.value(n), 0.0f) << n;
}

TEST(FlowSimRun, WithoutCrossTermTargetsOnlyTheDiagonalIsWritten) {
    FlowSimFixture f(FlowOptions{.crossTerms = true});
    FlowSimAlgorithm alg = f.make(false);
    alg.upscaleToCell(Index3(0, 0, 0), f.box(Index3(0, 0, 0), Index3(3, 1, 1)));
    EXPECT_GT(f.value(2), 0.0f);
    for (int n = 3; n < 6; ++n) EXPECT_EQ(f.value(n), -1.0f);
}

TEST(FlowSimRun, FailedSolveWritesUndefinedIntoEveryPresentTarget) {
    FlowSimFixture f(FlowOptions{.crossTerms = true});
    f.kI = psktest::constantProperty(f.counts, UNDEF_FLOAT);
    FlowSimAlgorithm alg = f.make();
    alg.upscaleToCell(Index3(0, 0, 0), f.box(Index3(0, 0, 0), Index3(3, 1, 1)));
    for (int n = 0; n < 6; ++n) EXPECT_EQ(f.value(n), UNDEF_FLOAT) << n;
}

TEST(FlowSimRun, CopyOwnsItsOwnSolver) {
    FlowSimFixture f(FlowOptions{.crossTerms = true});
    const FlowSimAlgorithm alg = f.make();
    const FlowSimAlgorithm copy(alg);
    EXPECT_NE(copy.getSolver(), alg.getSolver());
    EXPECT_TRUE(copy.getSolver()->useCrossTerms());
}

// 4 x 4 x 2 fine cells of 3 mD under 2 x 2 x 1 coarse cells, one flow algorithm through a coordinator. The fine
// cells under coarse cell (0, 0, 0) have no I permeability while `failing` is set: its solve fails.
struct FlowSimFailingCorner {
    const Index3 fine{4, 4, 2}, coarse{2, 2, 1};
    shared::Ptr<PillarGrid2> source = upscalingtest::boxGrid(fine, Vertex3(10.0, 10.0, 10.0));
    shared::Ptr<PillarGrid2> target = upscalingtest::boxGrid(coarse, Vertex3(20.0, 20.0, 20.0));
    shared::Ptr<FloatProperty> k = psktest::constantProperty(fine, 3.0), kI = psktest::constantProperty(fine, 3.0);
    shared::Ptr<FloatProperty> out[3];
    shared::Ptr<PropertyUpscalingStyle> style = psktest::flowStyle(FlowOptions{});
    PropertyUpscalingCoordinator coordinator{source.get(),
                                             target.get(),
                                             SAMPLE_ALL_INTERSECTING,
                                             upscalingtest::intVector({0}),
                                             upscalingtest::intVector({2}),
                                             nullptr};

    FlowSimFailingCorner() {
        for (auto& o : out) o = psktest::constantProperty(coarse, -1.0);
        setFailing(true);
        coordinator.addUpscale(boost::make_shared<FlowSimAlgorithm>(
            source.get(), target.get(), kI.get(), k.get(), k.get(), nullptr, nullptr, nullptr, nullptr, out[0].get(),
            out[1].get(), out[2].get(), nullptr, nullptr, nullptr, unitsKit::DEPTH_METER, unitsKit::DEPTH_METER,
            style.get(), upscalingtest::intVector({0}), upscalingtest::intVector({2})));
    }
    void setFailing(bool failing) {
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                for (int layer = 0; layer < 2; ++layer)
                    kI->setAtCell(Index3(i, j, layer), failing ? UNDEF_FLOAT : 3.0f);
    }
    // A run over the one coarse cell.
    void runCell(const Index3& cell) {
        const shared::Ptr<DefGrid3> mask = DefGrid3::create(coarse);
        mask->setAllCellDefs(false);
        mask->setCellDefAt(cell, true);
        coordinator.runAllUpscales(mask.get());
    }
};

const char* const kFlowSimCornerLeftUndefined =
    "Coarse cells without a tensor: 1 after a failed pressure solve; 0 filled from their neighbours, 1 left "
    "undefined (the first is (0,0,0)).";
const char* const kFlowSimCornerFilled =
    "Coarse cells without a tensor: 1 after a failed pressure solve; 1 filled from their neighbours (the first is "
    "(0,0,0)), 0 left undefined.";

TEST(FlowSimRun, RunsThroughTheCoordinatorAndEnsureFillsTheCellWhoseSolveFailed) {
    FlowSimFailingCorner f;
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    f.coordinator.runAllUpscales(nullptr);
    f.coordinator.ensureAllValues(nullptr);
    for (int n = 0; n < 4; ++n)
        for (const auto& o : f.out) EXPECT_NEAR(o->getAtCell(o->getCellFromCellIndex(n)), 3.0f, 1e-5f);
    // The run tells what it left undefined, the filling what it filled.
    EXPECT_EQ(sink.texts("warning"), (std::vector<std::string>{kFlowSimCornerLeftUndefined, kFlowSimCornerFilled}));
}

// A run per coarse cell (masks), then one filling: the cell that the first run failed is told of when that run
// ends and again when the filling fills it, where the later runs' clearing left no word at all. A cell that a later
// run solves is no longer one to tell of.
TEST(FlowSimRegression, RunPerCoarseCellThenOneFillingTellsOfTheFilledCell) {
    FlowSimFailingCorner f;
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    for (int n = 0; n < 4; ++n) f.runCell(f.out[0]->getCellFromCellIndex(n));
    EXPECT_EQ(sink.texts("warning"), std::vector<std::string>{kFlowSimCornerLeftUndefined});
    f.coordinator.ensureAllValues(nullptr);
    EXPECT_NEAR(f.out[0]->getAtCell(Index3(0, 0, 0)), 3.0f, 1e-5f);
    EXPECT_EQ(sink.texts("warning"), (std::vector<std::string>{kFlowSimCornerLeftUndefined, kFlowSimCornerFilled}));

    // Failed, then solved by a run after the edit: the filling has nothing to say.
    f.coordinator.runAllUpscales(nullptr);
    f.setFailing(false);
    f.runCell(Index3(0, 0, 0));
    f.coordinator.ensureAllValues(nullptr);
    EXPECT_EQ(sink.texts("warning").size(), 3u);
}

// One target cell whose full tensor fails (a 3 x 3 x 3 block of 0.01 to 1e9 mD): the filling has nothing to fill
// it from, where the warning said it was filled.
TEST(FlowSimRegression, WarningSaysTheFailedCellWasLeftUndefinedWhenNothingFilledIt) {
    const Index3 fine(3, 3, 3);
    const auto source = upscalingtest::boxGrid(fine, Vertex3(1.0, 1.0, 1.0));
    const auto target = upscalingtest::boxGrid(Index3(1, 1, 1), Vertex3(3.0, 3.0, 3.0));
    std::mt19937 random(4);
    const auto k = psktest::cellProperty(
        fine, [&](int, int, int) { return std::pow(10.0, -2.0 + double(random() % 1101) / 100.0); });
    shared::Ptr<FloatProperty> out[6];
    for (auto& o : out) o = psktest::constantProperty(Index3(1, 1, 1), -1.0);
    const auto style = psktest::flowStyle(FlowOptions{.algorithm = 0, .boundary = 0, .crossTerms = true});
    auto alg = boost::make_shared<FlowSimAlgorithm>(
        source.get(), target.get(), k.get(), k.get(), k.get(), nullptr, nullptr, nullptr, nullptr, out[0].get(),
        out[1].get(), out[2].get(), out[3].get(), out[4].get(), out[5].get(), unitsKit::DEPTH_METER,
        unitsKit::DEPTH_METER, style.get(), upscalingtest::intVector({0}), upscalingtest::intVector({3}));
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    // Two runs before the filling: each tells its failed cell, and the filling counts that cell once.
    PropertyUpscalingCoordinator coordinator(source.get(), target.get(), SAMPLE_ALL_INTERSECTING,
                                             upscalingtest::intVector({0}), upscalingtest::intVector({3}), nullptr);
    coordinator.addUpscale(alg);
    coordinator.runAllUpscales(nullptr);
    coordinator.runAllUpscales(nullptr);
    coordinator.ensureAllValues(nullptr);
    EXPECT_FALSE(isDef(out[0]->getAtCell(Index3(0, 0, 0))));
    const std::string leftUndefined =
        "Coarse cells without a tensor: 1 after a failed pressure solve; 0 filled from "
        "their neighbours, 1 left undefined (the first is (0,0,0)).";
    EXPECT_EQ(sink.texts("warning"), std::vector<std::string>(3, leftUndefined));
}

// The tensor (kxx, kyy, kzz, kxy, kxz, kyz) of one target cell over the source cells of the fine layers whose
// permeabilities `perm` gives, from the listed sources, sealed sides, finite differences.
std::vector<float> flowSimOneCell(const shared::Ptr<PillarGrid2>& source, const shared::Ptr<PillarGrid2>& target,
                                  const std::vector<double>& perm, const Index3Vector& sources, bool full) {
    const Index3 counts = source->getCell3Size();
    const auto k = psktest::cellProperty(counts, [&](int, int, int layer) { return perm[size_t(layer)]; });
    shared::Ptr<FloatProperty> out[6];
    for (auto& o : out) o = psktest::constantProperty(Index3(1, 1, 1), -1.0);
    const auto style = psktest::flowStyle(FlowOptions{.boundary = 0, .crossTerms = full});
    FlowSimAlgorithm alg(source.get(), target.get(), k.get(), k.get(), k.get(), nullptr, nullptr, nullptr, nullptr,
                         out[0].get(), out[1].get(), out[2].get(), out[3].get(), out[4].get(), out[5].get(),
                         unitsKit::DEPTH_METER, unitsKit::DEPTH_METER, style.get(), upscalingtest::intVector({0}),
                         upscalingtest::intVector({counts.k}));
    alg.upscaleToCell(Index3(0, 0, 0), sources);
    std::vector<float> t;
    for (const auto& o : out) t.push_back(o->getAtCell(Index3(0, 0, 0)));
    return t;
}

Index3Vector flowSimLayers(const Index3& counts, std::initializer_list<int> layers) {
    Index3Vector cells;
    for (int k : layers)
        for (int j = 0; j < counts.j; ++j)
            for (int i = 0; i < counts.i; ++i) cells.push_back(Index3(i, j, k));
    return cells;
}

// Layers of 100, 1e-3 and 1 mD and 1 m, the middle one pinched out and not among the sources (as it shares no
// volume): the layers above and below are one group, as in the grid without it (kxx 50.5, kzz 1.980); a 4 x 4 x 5
// box of 100 mD whose third layer has no permeability gives kxx = kyy = 80 and kzz = 0, also as a full tensor.
TEST(FlowSimRegression, PinchedOutLayerConnectsAndSealingLayerGivesZeroKzzForBothSolvers) {
    const auto without = upscalingtest::boxGrid(Index3(2, 2, 2), Vertex3(10.0, 10.0, 1.0));
    const auto pinched = fixtures::makePinchedGrid(Index3(2, 2, 3), Vertex3(10.0, 10.0, 1.0), {1});
    const auto two = upscalingtest::boxGrid(Index3(1, 1, 1), Vertex3(20.0, 20.0, 2.0));
    const auto sealed = upscalingtest::boxGrid(Index3(4, 4, 5), Vertex3(10.0, 10.0, 1.0));
    const auto five = upscalingtest::boxGrid(Index3(1, 1, 1), Vertex3(40.0, 40.0, 5.0));
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "diagonal");
        const std::vector<float> expected =
            flowSimOneCell(without, two, {100.0, 1.0}, flowSimLayers(Index3(2, 2, 2), {0, 1}), full);
        const std::vector<float> got =
            flowSimOneCell(pinched, two, {100.0, 1e-3, 1.0}, flowSimLayers(Index3(2, 2, 3), {0, 2}), full);
        for (int n = 0; n < (full ? 6 : 3); ++n) EXPECT_NEAR(got[size_t(n)], expected[size_t(n)], 1e-5 * expected[0]);
        EXPECT_NEAR(got[0], 50.5, 1e-4);
        EXPECT_NEAR(got[2], 2.0 / 1.01, 1e-5);
        const std::vector<float> seal = flowSimOneCell(sealed, five, {100.0, 100.0, 0.0, 100.0, 100.0},
                                                       flowSimLayers(Index3(4, 4, 5), {0, 1, 2, 3, 4}), full);
        EXPECT_NEAR(seal[0], 80.0, 1e-4);
        EXPECT_NEAR(seal[1], 80.0, 1e-4);
        for (int n = 2; n < (full ? 6 : 3); ++n) EXPECT_NEAR(seal[size_t(n)], 0.0, 1e-9 * seal[0]) << n;
    }
}


// One flow-based upscaling kept in a coordinator over 2 x 2 x 3 cells of 10 x 10 x 1 m (layers of 100, 1e-3 and 1 mD)
// under one coarse cell, sealed sides: the tensor (kxx, kyy, kzz) of each run.
struct FlowSimKeptRun {
    shared::Ptr<PillarGrid2> source, target;
    shared::Ptr<FloatProperty> perm = psktest::cellProperty(Index3(2, 2, 3), [](int, int, int k) {
        return k == 0 ? 100.0 : k == 1 ? 1e-3 : 1.0;
    });
    shared::Ptr<PropertyUpscalingStyle> style = psktest::flowStyle(FlowOptions{.boundary = 0});
    shared::Ptr<FloatProperty> out[3];
    std::unique_ptr<PropertyUpscalingCoordinator> coordinator;
    IntVector tops = upscalingtest::intVector({0}), bases = upscalingtest::intVector({3});
    boost::shared_ptr<FlowSimAlgorithm> flow;

    FlowSimKeptRun(shared::Ptr<PillarGrid2> grid, double height)
        : source(std::move(grid)), target(upscalingtest::boxGrid(Index3(1, 1, 1), Vertex3(20.0, 20.0, height))) {
        for (auto& o : out) o = psktest::constantProperty(Index3(1, 1, 1), -1.0);
        coordinator = std::make_unique<PropertyUpscalingCoordinator>(source.get(), target.get(),
                                                                     SAMPLE_ZONE_MAPPED_LAYERS, tops, bases, nullptr);
        flow = boost::make_shared<FlowSimAlgorithm>(source.get(), target.get(), perm.get(), perm.get(), perm.get(),
                                                    nullptr, nullptr, nullptr, nullptr, out[0].get(), out[1].get(),
                                                    out[2].get(), nullptr, nullptr, nullptr, unitsKit::DEPTH_METER,
                                                    unitsKit::DEPTH_METER, style.get(), tops, bases);
        coordinator->addUpscale(flow);
    }
    std::vector<float> tensor() const {
        return {out[0]->getAtCell(Index3(0, 0, 0)), out[1]->getAtCell(Index3(0, 0, 0)),
                out[2]->getAtCell(Index3(0, 0, 0))};
    }
    std::vector<float> run() {
        coordinator->runAllUpscales(nullptr);
        return tensor();
    }
    // Horizon 2 set `thickness` below horizon 1 at every pillar: layer 1 that thick.
    void setLayer1(double thickness) {
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                for (int corner = 0; corner < 4; ++corner)
                    ASSERT_TRUE(source->setHorizonZ(Index2(i, j), corner, 2,
                                                    source->getHorizonZ(Index2(i, j), corner, 1) - thickness));
        ASSERT_TRUE(source->createSortGrid());
    }
};

struct FlowSimEditCase {
    const char* name;
    bool startPinched;  // layer 1 of no thickness at first
    double layer1;      // its thickness after the edit: horizon 2 set that far below horizon 1
    float kxx, kzz;     // of a fresh coordinator on the edited grid
};

class FlowSimRegressionEdit : public ::testing::TestWithParam<FlowSimEditCase> {};

// A second run after the grid changed equals a fresh coordinator's run: the flow algorithm takes the run's record
// of the cells without volume, not the first run's.
TEST_P(FlowSimRegressionEdit, KeptFlowAlgorithmSeesTheCellsWithoutVolumeOfEachRun) {
    const FlowSimEditCase& c = GetParam();
    const Index3 counts(2, 2, 3);
    auto grid = [&] {
        return c.startPinched ? fixtures::makePinchedGrid(counts, Vertex3(10.0, 10.0, 1.0), {1})
                              : upscalingtest::boxGrid(counts, Vertex3(10.0, 10.0, 1.0));
    };
    const double height = c.startPinched ? 2.0 : 3.0;
    FlowSimKeptRun kept(grid(), height);
    const std::vector<float> first = kept.run();
    kept.setLayer1(c.layer1);
    const std::vector<float> second = kept.run();

    FlowSimKeptRun fresh(grid(), height);
    fresh.setLayer1(c.layer1);
    const std::vector<float> expected = fresh.run();
    EXPECT_NE(first[2], expected[2]);
    for (int n = 0; n < 3; ++n) EXPECT_NEAR(second[size_t(n)], expected[size_t(n)], 1e-5 * expected[0]) << n;
    EXPECT_NEAR(expected[0], c.kxx, 1e-3 * c.kxx);
    EXPECT_NEAR(expected[2], c.kzz, 2e-3 * c.kzz);
}

INSTANTIATE_TEST_SUITE_P(FlowSim, FlowSimRegressionEdit,
                         ::testing::Values(FlowSimEditCase{"PinchedOut", false, 0.0, 102.0f / 3.0f, 3.0f / 2.01f},
                                           FlowSimEditCase{"Reopened", true, 0.5, 100.5005f / 2.0f, 2.0f / 500.51f}),
                         fixtures::CaseName());

// Copies made during a run over the pinched layer 1 (of the flow algorithm, and a clone of its solver), used
// directly after the layer reopened to 0.5 m, answer as fresh ones do (kxx 50.25, kzz 0.0040), where they kept
// the run's record of the cells without volume and answered for the pinched grid.
TEST(FlowSimRegression, CopiesMadeDuringARunKeepNothingOfIt) {
    class CopyDuringRun : public PropertyUpscalingAlgorithm {
    public:
        explicit CopyDuringRun(const FlowSimAlgorithm& flow) : flow_(flow) {}
        void beginRun(PropertyUpscalingCoordinator& coordinator) override {
            // Keeps the run's record alive, so that a copy that still points at it reads it.
            record = coordinator.getRunCellsWithoutVolume(PressureSolverPsk::DEFAULT_BYTE_LIMIT);
        }
        void upscaleToCell(Index3, const Index3Vector&) override {
            copy = std::make_unique<FlowSimAlgorithm>(flow_);
            solver.reset(flow_.getSolver()->clone());
        }
        void ensureAllValues(const PillarGrid2*, const DefGrid3*) override {}

        std::shared_ptr<const CellsWithoutVolume> record;
        std::unique_ptr<FlowSimAlgorithm> copy;
        std::unique_ptr<PressureSolverPsk> solver;

    private:
        const FlowSimAlgorithm& flow_;
    };
    const Index3 counts(2, 2, 3);
    FlowSimKeptRun kept(fixtures::makePinchedGrid(counts, Vertex3(10.0, 10.0, 1.0), {1}), 2.0);
    auto spy = boost::make_shared<CopyDuringRun>(*kept.flow);
    kept.coordinator->addUpscale(spy);
    kept.run();
    ASSERT_TRUE(spy->record && spy->record->any());
    ASSERT_TRUE(spy->copy && spy->solver);
    kept.setLayer1(0.5);

    const Index3Vector all = flowSimLayers(counts, {0, 1, 2});
    spy->copy->upscaleToCell(Index3(0, 0, 0), all);
    const std::vector<float> copied = kept.tensor();
    FlowSimAlgorithm(*kept.flow).upscaleToCell(Index3(0, 0, 0), all);
    const std::vector<float> fresh = kept.tensor();
    EXPECT_NEAR(fresh[0], 100.5005f / 2.0f, 1e-3f * fresh[0]);
    EXPECT_NEAR(fresh[2], 2.0f / 500.51f, 2e-3f * fresh[2]);
    for (int n = 0; n < 3; ++n) EXPECT_FLOAT_EQ(copied[size_t(n)], fresh[size_t(n)]) << n;

    const auto one = psktest::constantProperty(counts, 1.0);
    const PressureSolverPsk::CellMap cells = psktest::cellBox(counts, Index3(0, 0, 0), Index3(1, 1, 2));
    numeric::Matrix3x3 cloned, alone;
    cloned.clear();
    alone.clear();
    const std::unique_ptr<PressureSolverPsk> own(kept.flow->getSolver()->clone());
    for (auto [solver, k] : {std::pair{spy->solver.get(), &cloned}, std::pair{own.get(), &alone}})
        ASSERT_TRUE(solver->findRotatedPermeabilities(kept.source.get(), cells, kept.perm.get(), kept.perm.get(),
                                                      kept.perm.get(), one.get(), one.get(), 0, 2,
                                                      unitsKit::DEPTH_METER, unitsKit::DEPTH_METER, *k, 1.0f, 1.0f));
    for (int d = 0; d < 3; ++d) EXPECT_FLOAT_EQ(float(cloned(d, d)), float(alone(d, d))) << d;
}

// Beds that thin to nothing within the target cell: kyy stays the along-strike mean, where the thinned bed took its
// mean thickness over every column, zeros included, but kept only the width of the columns where it has rock.
TEST(FlowSimRegression, BedThinningToNothingKeepsTheAlongStrikeMean) {
    psktest::expectKyyAlongStrike([](const psktest::StrikeBeds& beds, bool full) {
        // The sources a coordinator finds: the cells that share volume with the target cell.
        Index3Vector sources;
        const Index3 n = beds.fine->getCell3Size();
        for (int k = 0; k < n.k; ++k)
            for (int j = 0; j < n.j; ++j)
                for (int i = 0; i < n.i; ++i)
                    if (beds.fine->getCellVolume(Index3(i, j, k), 1.0) > 0.0) sources.push_back(Index3(i, j, k));
        return double(flowSimOneCell(beds.fine, beds.coarse, beds.perm, sources, full)[1]);
    });
}

}  // namespace
