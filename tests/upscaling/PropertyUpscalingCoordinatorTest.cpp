/*
 * Exercises the property upscaling coordinator, the cell sampling rules and the volume calculators
 * on small box grids, checking each against hand-worked cells, counts and averages. Recording
 * algorithms stand in for real upscalers and capture what the coordinator gives them: addUpscale
 * attaches an algorithm to shared inputs, runAllUpscales opens its progress scopes, calls
 * beginRun, then upscaleToCell for each visited target cell with that cell's sampled source list,
 * and ends with endRun and ensureAllValues. The coordinator shares one intersection calculator
 * among the algorithms, along with a per-run record of source cells without volume. Message sinks
 * installed for a scope let the tests count progress, cancel and error events and check that every
 * scope is closed.
 */
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/upscaling/CellSamplingAlgorithm.h"
#include "celloria/upscaling/CellsWithoutVolume.h"
#include "celloria/upscaling/PressureSolverDiagonalTensor.h"
#include "celloria/upscaling/PropertyAveragingAlgorithm.h"
#include "celloria/upscaling/PropertyUpscalingCoordinator.h"
#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/grid3d/DefGrid3.h"
#include "host/pillargrid/CornerPointFile.h"
#include "host/math/Undef.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/upscaling/PressureSolverTestSupport.h"
#include "tests/upscaling/UpscalingCoordinatorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using upscalingtest::boxGrid;
using upscalingtest::intVector;

// An algorithm that records the cells it is given and, when it took the coordinator's intersection calculator,
// how many target cells that calculator had computed when each cell came.
class UpcRecordingAlgorithm : public PropertyUpscalingAlgorithm {
public:
    // When takeContributions is false, contributions stays empty, the cast in upscaleToCell yields
    // null and calculationsSeen stays empty.
    explicit UpcRecordingAlgorithm(bool takeContributions = false) : takeContributions_(takeContributions) {}
    // The coordinator calls this from addUpscale, so contributions is already set before any run,
    // which is what the shared-calculator test checks.
    void attachToSharedInputs(PropertyUpscalingCoordinator& coordinator) override {
        if (takeContributions_) contributions = coordinator.getSourceCellVolumeContributions();
    }
    // Records every call in order, with empty source lists too, so tests can compare the visit
    // order and lists of two algorithms element by element.
    void upscaleToCell(Index3 target, const Index3Vector& sources) override {
        targets.push_back(target);
        sourceLists.push_back(sources);
        // The count read here is taken when this algorithm is reached for the cell. If the
        // coordinator computes intersections before calling any algorithm, the n-th cell shows n
        // for every algorithm, not n and n + 1.
        if (auto intersections = boost::dynamic_pointer_cast<CellIntersectionCalculator>(contributions))
            calculationsSeen.push_back(intersections->getNoCalculations());
    }
    // Counts the calls so a test can expect exactly one per run.
    void ensureAllValues(const PillarGrid2*, const DefGrid3*) override { ++ensureCalls; }

    bool takeContributions_;
    // Shared with the coordinator and the other algorithms rather than owned, so two recorders can
    // be compared for pointer identity.
    boost::shared_ptr<VolumeContributionCalculator> contributions;
    std::vector<Index3> targets;
    std::vector<Index3Vector> sourceLists;
    // One entry per upscaleToCell call made while a CellIntersectionCalculator was attached.
    std::vector<int> calculationsSeen;
    int ensureCalls = 0;
};

// ---- construction ----

struct UpcConstructionCase {
    std::string name;
    bool nullSource;
    bool nullTarget;
    // Raw value cast to UpscalingCellSamplingType; 0 to 3 are the rules used elsewhere, and 5 is a
    // value the coordinator does not accept.
    uint32_t type;
    // Per target layer t, source layers tops[t] up to but not including bases[t]. Messages print
    // the range one-based, so top 0 and base 6 read "layers 1 to 6".
    std::vector<int> tops;
    std::vector<int> bases;
    // Must match what() exactly, since the test compares the full text.
    std::string error;  // empty: passes
};
using fixtures::PrintTo;

class UpcConstruction : public ::testing::TestWithParam<UpcConstructionCase> {};

// The cases fix the order of the checks. A null source is reported even when the target is null
// too, and an unknown type is reported even when the mapping lengths also differ, so grids come
// first, then the type, then the mapping.
TEST_P(UpcConstruction, ThrowsTheFirstFailureOrPasses) {
    const UpcConstructionCase& c = GetParam();
    // Five source layers of 1 m, so a base of 5 is the last legal one and 6 is out of range.
    shared::Ptr<PillarGrid2> source = boxGrid(Index3(2, 2, 5), Vertex3(1, 1, 1));
    shared::Ptr<PillarGrid2> target = boxGrid(Index3(1, 1, 2), Vertex3(2, 2, 2.5));
    // Copies the case's std::vector into the IntVector type the coordinator takes.
    IntVector tops;
    tops.assign(c.tops.begin(), c.tops.end());
    IntVector bases;
    bases.assign(c.bases.begin(), c.bases.end());
    // Builds and destroys the coordinator inside the lambda, so a throw from either the
    // constructor or the destructor lands in the checks below.
    auto construct = [&] {
        PropertyUpscalingCoordinator coordinator(c.nullSource ? nullptr : source.get(),
                                                 c.nullTarget ? nullptr : target.get(),
                                                 static_cast<UpscalingCellSamplingType>(c.type), tops, bases, nullptr);
    };
    // An empty expected message means construction must succeed.
    if (c.error.empty()) {
        EXPECT_NO_THROW(construct());
        return;
    }
    // Only std::runtime_error is caught; any other exception type escapes and fails the test on
    // its own.
    try {
        construct();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) { EXPECT_EQ(std::string(e.what()), c.error); }
}

// Passing cases show that an empty range (top equals base), a base equal to the layer count and an
// empty mapping are all accepted. The "negative top" case prints top -1 as layer 0.
INSTANTIATE_TEST_SUITE_P(
    Mapping, UpcConstruction,
    ::testing::Values(
        UpcConstructionCase{"null source", true, true, 5, {0, 1}, {1}, "No source grid defined for cell sampling"},
        UpcConstructionCase{"null target", false, true, 5, {0, 1}, {1}, "No target grid defined for cell sampling"},
        UpcConstructionCase{
            "unknown type before mapping", false, false, 5, {0, 1}, {1}, "Unknown cell sampling algorithm"},
        UpcConstructionCase{"lengths differ",
                            false,
                            false,
                            2,
                            {0, 1},
                            {1},
                            "Invalid zone mapping: different number of mapped tops than mapped bases"},
        UpcConstructionCase{"top deeper than base",
                            false,
                            false,
                            0,
                            {0, 3},
                            {3, 2},
                            "Invalid zone mapping for target layer 2: top mapped layer is deeper than base mapped "
                            "layer"},
        UpcConstructionCase{
            "negative top", false, false, 0, {-1}, {2}, "Invalid zone mapping for target layer 1: layers 0 to 2"},
        UpcConstructionCase{"base beyond source",
                            false,
                            false,
                            3,
                            {0},
                            {6},
                            "Invalid zone mapping for target layer 1: layers 1 to 6 (source grid only has 5 layers)"},
        UpcConstructionCase{"top equals base", false, false, 1, {2}, {2}, ""},
        UpcConstructionCase{"base equals layer count", false, false, 2, {0}, {5}, ""},
        UpcConstructionCase{"empty mapping", false, false, 0, {}, {}, ""}),
    fixtures::CaseName());

// ---- sampling ----

// Fine 6 x 6 x 6 unit cells under coarse 2 x 2 x 2 cells of 3, layers 0-2 and 3-5 mapped to target layers 0, 1.
struct UpcSamplingGrids {
    // With 1 m fine cells and 3 m coarse cells, each coarse cell covers exactly a 3 x 3 x 3 block
    // of fine cells, so the sampling rules have clean answers.
    shared::Ptr<PillarGrid2> fine = boxGrid(Index3(6, 6, 6), Vertex3(1, 1, 1));
    shared::Ptr<PillarGrid2> coarse = boxGrid(Index3(2, 2, 2), Vertex3(3, 3, 3));
    // Target layer 0 takes source layers 0, 1, 2 and target layer 1 takes 3, 4, 5.
    IntVector tops = intVector({0, 3});
    IntVector bases = intVector({3, 6});

    // Builds a fresh algorithm for each call. The optional layer property is per target cell and
    // is passed straight to the factory; tops and bases are taken as they stand when this is
    // called, so tests may change them beforehand.
    boost::shared_ptr<CellSamplingAlgorithm> sampling(uint32_t type, const VirtualProperty* layers = nullptr) const {
        return createCellSamplingAlgorithm(fine.get(), coarse.get(), static_cast<UpscalingCellSamplingType>(type), tops,
                                           bases, layers);
    }
};

// Which VolumeContributionCalculator a sampling rule is expected to create; none means the factory
// returns null.
enum class UpcCalculatorKind { cellVolume, intersection, none };

struct UpcSamplingCase {
    std::string name;
    uint32_t type;
    // Fine cell (1,1,1) is the one holding the centre of target (0,0,0), which spans 0 to 3 m with
    // its centre at 1.5 m.
    bool fullBlock;  // the 27 fine cells of target (0,0,0); else exactly fine (1,1,1)
    UpcCalculatorKind calculator;
};

class UpcSamplingRule : public ::testing::TestWithParam<UpcSamplingCase> {};

// Target index 0 is coarse cell (0,0,0). Every rule except the centre rule should return its full
// 27-cell block.
TEST_P(UpcSamplingRule, FindsTheSourceCellsOfTheFirstTargetCellAndNamesItsCalculator) {
    const UpcSamplingCase& c = GetParam();
    UpcSamplingGrids grids;
    IntVector cells;
    grids.sampling(c.type)->findSourceCells(0, cells);
    std::vector<int> expected;
    if (c.fullBlock) {
        // Linear fine index is (6k + j) * 6 + i with i fastest, so the block runs 0, 1, 2, 6, ...
        // up to (6*2 + 2)*6 + 2 = 86.
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) expected.push_back((6 * k + j) * 6 + i);
    } else {
        // (6*1 + 1)*6 + 1 = 43, the linear index of fine cell (1,1,1).
        expected.push_back(43);
    }
    // Sorted because the rules do not promise an order, only a set.
    std::vector<int> found(cells.begin(), cells.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);

    // A second algorithm of the same type, since findSourceCells and the calculator are checked
    // independently.
    const auto calculator = grids.sampling(c.type)->createVolumeContributionCalculator();
    switch (c.calculator) {
    case UpcCalculatorKind::cellVolume:
        EXPECT_TRUE(boost::dynamic_pointer_cast<CellVolumeCalculator>(calculator));
        break;
    case UpcCalculatorKind::intersection:
        EXPECT_TRUE(boost::dynamic_pointer_cast<CellIntersectionCalculator>(calculator));
        break;
    case UpcCalculatorKind::none: EXPECT_FALSE(calculator); break;
    }
}

// Type values 0 to 3 map to the four named rules. The zone and source-centre rules weigh by whole
// cell volume, the intersecting rule by overlap volume, and the centre rule takes one cell and
// needs no weights.
INSTANTIATE_TEST_SUITE_P(
    Rules, UpcSamplingRule,
    ::testing::Values(UpcSamplingCase{"zone mapped layers", 0, true, UpcCalculatorKind::cellVolume},
                      UpcSamplingCase{"target cell centre", 1, false, UpcCalculatorKind::none},
                      UpcSamplingCase{"all intersecting", 2, true, UpcCalculatorKind::intersection},
                      UpcSamplingCase{"source cell centres", 3, true, UpcCalculatorKind::cellVolume}),
    fixtures::CaseName());

// For every rule, an undefined layer value in the target cell clears the list (pre-filled with 7
// to show it is emptied) without throwing. A value of 2 points past the two-entry mapping and
// throws, naming the cell one-based.
TEST(UpcSampling, LayerPropertyUndefinedGivesNoCellsAndOutsideTheMappingThrowsNamingTheCell) {
    UpcSamplingGrids grids;
    shared::Ptr<IntProperty> layers = IntProperty::createByCellSize(Index3(2, 2, 2));
    for (uint32_t type = 0; type < 4; ++type) {
        // Reset on each pass, since the previous pass left the value at 2.
        layers->setIntAt(0, UNDEF_INT);
        IntVector cells = intVector({7});
        EXPECT_NO_THROW(grids.sampling(type, layers.get())->findSourceCells(0, cells)) << type;
        EXPECT_TRUE(cells.empty()) << type;

        layers->setIntAt(0, 2);
        try {
            grids.sampling(type, layers.get())->findSourceCells(0, cells);
            ADD_FAILURE() << "no exception for type " << type;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Layer property is invalid in cell (1,1,1)") << type;
        }
    }
}

// The centre of the offset target finds no source cell, so the rule returns empty before it reads
// the bad layer value of 2. The layer check only runs once a containing cell is found.
TEST(UpcSampling, CentreRuleConsultsTheLayerPropertyOnlyWhenTheCentreLiesInASourceCell) {
    UpcSamplingGrids grids;
    // The target lies beside the source grid.
    shared::Ptr<PillarGrid2> away = boxGrid(Index3(2, 2, 2), Vertex3(3, 3, 3), 100.0, 0.0);
    shared::Ptr<IntProperty> layers = IntProperty::createByCellSize(Index3(2, 2, 2));
    layers->setIntAt(0, 2);
    // SAMPLE_TARGET_CELL_CENTER is type 1, the only rule whose check order this test covers.
    auto sampling = createCellSamplingAlgorithm(grids.fine.get(), away.get(), SAMPLE_TARGET_CELL_CENTER, grids.tops,
                                                grids.bases, layers.get());
    IntVector cells;
    EXPECT_NO_THROW(sampling->findSourceCells(0, cells));
    EXPECT_TRUE(cells.empty());
}

// With one mapping entry, target index 3 is (1,1,0) in layer 0 and passes, while index 4 is
// (0,0,1), the first cell of layer 1, and throws naming (1,1,2) one-based.
TEST(UpcSampling, TargetLayerBeyondTheMappingThrowsForItsFirstCell) {
    UpcSamplingGrids grids;
    grids.tops = intVector({0});
    grids.bases = intVector({3});
    for (uint32_t type = 0; type < 4; ++type) {
        IntVector cells;
        EXPECT_NO_THROW(grids.sampling(type)->findSourceCells(3, cells)) << type;
        try {
            grids.sampling(type)->findSourceCells(4, cells);
            ADD_FAILURE() << "no exception for type " << type;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Layer property is invalid in cell (1,1,2)") << type;
        }
    }
}

// saveMemory on the source grid drops what the rules search, so every rule throws. The output list
// keeps its old 7, 8, which shows the rule throws before touching it.
TEST(UpcSampling, WithoutSearchStructureThrowsAndLeavesTheOutput) {
    UpcSamplingGrids grids;
    grids.fine->saveMemory();
    for (uint32_t type = 0; type < 4; ++type) {
        IntVector cells = intVector({7, 8});
        try {
            grids.sampling(type)->findSourceCells(0, cells);
            ADD_FAILURE() << "no exception for type " << type;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Could not allocate search structure; try freeing memory or saving and reloading the project");
        }
        EXPECT_EQ(std::vector<int>(cells.begin(), cells.end()), (std::vector<int>{7, 8})) << type;
    }
}

// The small target holds no fine cell centre, so the source-centre rule falls back to the single
// fine cell around it, index 0. The wide target holds the centres of cells 0 and 1 and gets
// exactly those, with no fallback.
TEST(UpcSampling, ContainedCentresFallBackToTheOneCellOnlyWhenNoCentreLiesInTheTarget) {
    shared::Ptr<PillarGrid2> fine = boxGrid(Index3(2, 2, 1), Vertex3(10, 10, 10));
    // Inside fine cell (0,0,0), clear of its centre (5, 5, -1005).
    shared::Ptr<PillarGrid2> small = fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(3, 3, 3), Vertex3(1, 1, -1001));
    // Holding the centres of fine cells (0,0,0) and (1,0,0).
    shared::Ptr<PillarGrid2> wide = fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(18, 8, 8), Vertex3(1, 1, -1001));
    // One target layer taking the single source layer 0.
    const IntVector tops = intVector({0});
    const IntVector bases = intVector({1});
    IntVector cells;
    createCellSamplingAlgorithm(fine.get(), small.get(), SAMPLE_SOURCE_CELL_CENTERS, tops, bases, nullptr)
        ->findSourceCells(0, cells);
    EXPECT_EQ(std::vector<int>(cells.begin(), cells.end()), std::vector<int>{0});
    createCellSamplingAlgorithm(fine.get(), wide.get(), SAMPLE_SOURCE_CELL_CENTERS, tops, bases, nullptr)
        ->findSourceCells(0, cells);
    std::vector<int> found(cells.begin(), cells.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int>{0, 1}));
}

// The target cell's corners are all undefined, so it has no geometry. Every rule returns an empty
// list for it, clearing the pre-filled 7, and none throws.
TEST(UpcSampling, TargetCellWithoutGeometryHasNoSourceCells) {
    UpcSamplingGrids grids;
    shared::Ptr<PillarGrid2> holed = fixtures::makePinchedGrid(Index3(2, 2, 2), Vertex3(3, 3, 3), std::vector<int>{0});
    // An undefined corner: the grid cannot build the cell at all.
    double z[Cell3::NO_CORNERS];
    std::fill(std::begin(z), std::end(z), UNDEF_DOUBLE);
    ASSERT_TRUE(holed->setCellCorners(Index3(0, 0, 0), z));
    // Rebuilt after the corner edit so lookups see the new geometry.
    holed->createSortGrid();
    for (uint32_t type = 0; type < 4; ++type) {
        IntVector cells = intVector({7});
        EXPECT_NO_THROW(createCellSamplingAlgorithm(grids.fine.get(), holed.get(),
                                                    static_cast<UpscalingCellSamplingType>(type), grids.tops,
                                                    grids.bases, nullptr)
                            ->findSourceCells(0, cells));
        EXPECT_TRUE(cells.empty()) << type;
    }
}

// The mapping vectors are freed before the first lookup, so the algorithm must hold copies of them
// rather than references.
TEST(UpcSampling, KeepsItsOwnCopyOfTheMapping) {
    UpcSamplingGrids grids;
    auto tops = std::make_unique<IntVector>(intVector({0, 3}));
    auto bases = std::make_unique<IntVector>(intVector({3, 6}));
    auto sampling = createCellSamplingAlgorithm(grids.fine.get(), grids.coarse.get(), SAMPLE_TARGET_CELL_CENTER, *tops,
                                                *bases, nullptr);
    tops.reset();
    bases.reset();
    IntVector cells;
    // Index 7 = 1 + 2*1 + 4*1 is target (1,1,1), spanning 3 to 6 m with its centre at 4.5 m inside
    // fine (4,4,4), linear (6*4 + 4)*6 + 4 = 172.
    sampling->findSourceCells(7, cells);  // target (1,1,1): fine (4,4,4)
    EXPECT_EQ(std::vector<int>(cells.begin(), cells.end()), std::vector<int>{(6 * 4 + 4) * 6 + 4});
}

// ---- the run ----

TEST(UpcRun, WithoutAlgorithmsOpensNoProgress) {
    // The sink records every progress, cancel and error event while the ScopedSink below keeps it
    // installed.
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    UpcSamplingGrids grids;
    PropertyUpscalingCoordinator coordinator(grids.fine.get(), grids.coarse.get(), SAMPLE_ALL_INTERSECTING, grids.tops,
                                             grids.bases, nullptr);
    // With no algorithms added the run returns before opening any scope, so the sink stays empty.
    coordinator.runAllUpscales(nullptr);
    EXPECT_TRUE(sink.events().empty());
}

// cancelAfter(0) cancels at the first check, before any cell is visited. The run opens one
// progress scope and one cancel scope, throws the cancel exception and still pops both.
TEST(UpcRun, CancelBeforeTheFirstCellThrowsWritesNothingAndClosesBothScopes) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    UpcSamplingGrids grids;
    PropertyUpscalingCoordinator coordinator(grids.fine.get(), grids.coarse.get(), SAMPLE_ALL_INTERSECTING, grids.tops,
                                             grids.bases, nullptr);
    auto recorder = boost::make_shared<UpcRecordingAlgorithm>();
    coordinator.addUpscale(recorder);
    sink.cancelAfter(0);
    try {
        coordinator.runAllUpscales(nullptr);
        FAIL() << "no exception";
    } catch (const PropertyUpscalingCoordinator::UserCancelledException& e) {
        EXPECT_EQ(std::string(e.what()), "Upscaling cancelled by user");
    }
    EXPECT_TRUE(recorder->targets.empty());
    EXPECT_EQ(sink.count("pushProgress"), 1);
    EXPECT_EQ(sink.count("pushCancel"), 1);
    EXPECT_TRUE(sink.isBalanced());
}

// A mask with every cell undefined: the helper runs the coordinator with it and no target cell is
// visited.
TEST(UpcRun, MaskWithoutSetCellsCallsNoAlgorithm) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    UpcSamplingGrids grids;
    shared::Ptr<DefGrid3> none = DefGrid3::create(Index3(2, 2, 2));
    none->setAllCellDefs(false);
    auto recorder = boost::make_shared<UpcRecordingAlgorithm>();
    upscalingtest::runCoordinator(grids.fine.get(), grids.coarse.get(), SAMPLE_ALL_INTERSECTING, grids.tops,
                                  grids.bases, {recorder}, none.get());
    EXPECT_TRUE(recorder->targets.empty());
    EXPECT_TRUE(sink.isBalanced());
}

// Cells are visited with i fastest, then j, then k, so visit n is (n % 2, (n / 2) % 2, n / 4).
// Layer 0 cells get 27 sources each, and layer 1 cells, mapped to the empty range 3 to 3, are
// still visited with empty lists.
TEST(UpcRun, EveryAlgorithmSeesEveryVisitedCellInOrderEmptyListsToo) {
    UpcSamplingGrids grids;
    grids.tops = intVector({0, 3});
    grids.bases = intVector({3, 3});  // target layer 1 maps no source layer
    auto first = boost::make_shared<UpcRecordingAlgorithm>();
    auto second = boost::make_shared<UpcRecordingAlgorithm>();
    upscalingtest::runCoordinator(grids.fine.get(), grids.coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS, grids.tops,
                                  grids.bases, {first, second});
    ASSERT_EQ(first->targets.size(), 8u);
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(first->targets[static_cast<size_t>(n)], Index3(n % 2, (n / 2) % 2, n / 4));
        EXPECT_EQ(first->sourceLists[static_cast<size_t>(n)].size(), n < 4 ? 27u : 0u);
    }
    EXPECT_EQ(second->targets, first->targets);
    EXPECT_EQ(second->sourceLists, first->sourceLists);
}

// Both algorithms receive the same calculator, which is also the coordinator's own. Seeing 1 to 8
// in both lists means the calculator ran once per cell before either algorithm and was not rerun
// for the second one.
TEST(UpcRun, VolumeWeightedAlgorithmsShareOneIntersectionCalculatorComputedOncePerCellBeforeThem) {
    UpcSamplingGrids grids;
    PropertyUpscalingCoordinator coordinator(grids.fine.get(), grids.coarse.get(), SAMPLE_ALL_INTERSECTING, grids.tops,
                                             grids.bases, nullptr);
    auto first = boost::make_shared<UpcRecordingAlgorithm>(true);
    auto second = boost::make_shared<UpcRecordingAlgorithm>(true);
    coordinator.addUpscale(first);
    coordinator.addUpscale(second);
    ASSERT_TRUE(boost::dynamic_pointer_cast<CellIntersectionCalculator>(first->contributions));
    EXPECT_EQ(first->contributions, second->contributions);
    EXPECT_EQ(first->contributions, coordinator.getCellIntersections());
    coordinator.runAllUpscales(nullptr);
    const std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(first->calculationsSeen, expected);
    EXPECT_EQ(second->calculationsSeen, expected);
}

// What a run learns of the source cells (their volumes, which have none) ends with it: the source grid edited
// between two runs, a cell pinched out, the second run leaves it out of the averages, weighted or not.
TEST(UpcRun, SecondRunAfterTheSourceGridChangedSeesTheNewVolumes) {
    // Two 1 m cells holding 2 and 4 under one 2 m target cell.
    shared::Ptr<PillarGrid2> fine = upscalingtest::boxGrid(Index3(2, 1, 1), Vertex3(1, 1, 1));
    shared::Ptr<PillarGrid2> coarse = upscalingtest::boxGrid(Index3(1, 1, 1), Vertex3(2, 1, 1));
    shared::Ptr<FloatProperty> source = upscalingtest::floatProperty(Index3(2, 1, 1), 2.0f, {{Index3(1, 0, 0), 4.0f}});
    std::vector<shared::Ptr<FloatProperty>> targets;
    std::vector<shared::Ptr<AveragingStyle>> settings;
    PropertyUpscalingCoordinator coordinator(fine.get(), coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS,
                                             upscalingtest::intVector({0}), upscalingtest::intVector({1}), nullptr);
    // One unweighted and one volume-weighted arithmetic averager on the same source. With equal
    // volumes both give (2 + 4) / 2 = 3.
    for (bool weighted : {false, true}) {
        settings.push_back(AveragingStyle::create());
        settings.back()->method_ = mathEnums::AVERAGE_ARITHMETIC;
        settings.back()->volumeWeighted_ = weighted;
        targets.push_back(upscalingtest::floatProperty(Index3(1, 1, 1), UNDEF_FLOAT));
        coordinator.addUpscale(boost::make_shared<ContinuousPropertyAveragingAlgorithm>(
            source.get(), targets.back().get(), PropertyAveragingAlgorithm::WeightProperties(), settings.back().get()));
    }
    coordinator.runAllUpscales(nullptr);
    for (const auto& target : targets) EXPECT_FLOAT_EQ(target->getAtCell(Index3(0, 0, 0)), 3.0f);

    // All eight corners at one depth gives cell (1,0,0) zero thickness, so it is pinched out.
    const double flat[Cell3::NO_CORNERS] = {-1001, -1001, -1001, -1001, -1001, -1001, -1001, -1001};
    ASSERT_TRUE(fine->setCellCorners(Index3(1, 0, 0), flat));
    // Rebuilds the search structure dropped by the edit before the second run.
    ASSERT_TRUE(fine->createSortGrid());
    coordinator.runAllUpscales(nullptr);
    // Only the value 2 remains in both averages, so cached volumes or no-volume flags from the
    // first run must not carry over.
    for (const auto& target : targets) EXPECT_FLOAT_EQ(target->getAtCell(Index3(0, 0, 0)), 2.0f);
}

// An edit of the source grid drops its search structure; the next run builds it again and sees the new geometry,
// where it threw "Could not allocate search structure". The horizon between two 1 m layers of 2 and 4 moves down
// by 0.5 m: the volume-weighted mean goes from 3 to 2.5.
TEST(UpcRegression, RunAfterAnEditOfTheSourceGridFindsItsCellsInTheNewGeometry) {
    // A named edit. The lambdas capture nothing, so they convert to plain function pointers.
    struct Edit {
        const char* name;
        void (*apply)(PillarGrid2&);
    };
    const Edit edits[] = {
        {"setHorizonZ",
         [](PillarGrid2& grid) {
             // Moves horizon 1 to -1001.5 for all four c at pillar (0,0), the same geometry the
             // corner edit below writes.
             for (int c = 0; c < 4; ++c) ASSERT_TRUE(grid.setHorizonZ(Index2(0, 0), c, 1, -1001.5));
         }},
        {"setCellCorners", [](PillarGrid2& grid) {
             // Corners 0 to 3 are the bottom and 4 to 7 the top: the upper cell spans -1000 to
             // -1001.5 (1.5 m) and the lower one -1001.5 to -1002 (0.5 m).
             const double upper[Cell3::NO_CORNERS] = {-1001.5, -1001.5, -1001.5, -1001.5, -1000, -1000, -1000, -1000};
             const double lower[Cell3::NO_CORNERS] = {-1002, -1002, -1002, -1002, -1001.5, -1001.5, -1001.5, -1001.5};
             ASSERT_TRUE(grid.setCellCorners(Index3(0, 0, 0), upper));
             ASSERT_TRUE(grid.setCellCorners(Index3(0, 0, 1), lower));
         }}};
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        shared::Ptr<PillarGrid2> fine = upscalingtest::boxGrid(Index3(1, 1, 2), Vertex3(1, 1, 1));
        shared::Ptr<PillarGrid2> coarse = upscalingtest::boxGrid(Index3(1, 1, 1), Vertex3(1, 1, 2));
        shared::Ptr<FloatProperty> source =
            upscalingtest::floatProperty(Index3(1, 1, 2), 2.0f, {{Index3(0, 0, 1), 4.0f}});
        shared::Ptr<FloatProperty> target = upscalingtest::floatProperty(Index3(1, 1, 1), UNDEF_FLOAT);
        shared::Ptr<AveragingStyle> settings = AveragingStyle::create();
        settings->method_ = mathEnums::AVERAGE_ARITHMETIC;
        settings->volumeWeighted_ = true;
        PropertyUpscalingCoordinator coordinator(fine.get(), coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS,
                                                 upscalingtest::intVector({0}), upscalingtest::intVector({2}), nullptr);
        coordinator.addUpscale(boost::make_shared<ContinuousPropertyAveragingAlgorithm>(
            source.get(), target.get(), PropertyAveragingAlgorithm::WeightProperties(), settings.get()));
        // Before the edit both cells are 1 m thick: (2*1 + 4*1) / 2 = 3.
        coordinator.runAllUpscales(nullptr);
        EXPECT_FLOAT_EQ(target->getAtCell(Index3(0, 0, 0)), 3.0f);
        edit.apply(*fine);
        coordinator.runAllUpscales(nullptr);
        // After it: (2*1.5 + 4*0.5) / 2 = 5 / 2 = 2.5.
        EXPECT_FLOAT_EQ(target->getAtCell(Index3(0, 0, 0)), 2.5f);
    }
}

// The 3 x 3 x 3 mask is larger than the 2 x 2 x 2 target, yet only the eight cells inside the
// target are visited, and ensureAllValues is called once for the run.
TEST(UpcRun, MaskOfOtherCountsVisitsOnlyCellsInsideTheTargetGrid) {
    UpcSamplingGrids grids;
    shared::Ptr<DefGrid3> larger = DefGrid3::create(Index3(3, 3, 3));
    auto recorder = boost::make_shared<UpcRecordingAlgorithm>();
    PropertyUpscalingCoordinator coordinator =
        upscalingtest::runCoordinator(grids.fine.get(), grids.coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS, grids.tops,
                                      grids.bases, {recorder}, larger.get(), true);
    EXPECT_EQ(recorder->targets.size(), 8u);
    for (const Index3& cell : recorder->targets) EXPECT_TRUE(grids.coarse->isCellInside3(cell));
    EXPECT_EQ(recorder->ensureCalls, 1);
}

// With one mapping entry, the four layer-0 targets are visited first; the first layer-1 cell then
// throws out of the run. The recorder keeps those four cells and the sink's scopes are still
// closed.
TEST(UpcRun, SamplingErrorLeavesVisitedCellsAndClosesTheScopes) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    UpcSamplingGrids grids;
    grids.tops = intVector({0});
    grids.bases = intVector({3});
    auto recorder = boost::make_shared<UpcRecordingAlgorithm>();
    EXPECT_THROW(upscalingtest::runCoordinator(grids.fine.get(), grids.coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS,
                                               grids.tops, grids.bases, {recorder}),
                 std::runtime_error);
    EXPECT_EQ(recorder->targets.size(), 4u);
    EXPECT_TRUE(sink.isBalanced());
}

// A null algorithm is refused at addUpscale, so the run that follows has nothing to do.
TEST(UpcRun, NullAlgorithmIsRefused) {
    UpcSamplingGrids grids;
    PropertyUpscalingCoordinator coordinator(grids.fine.get(), grids.coarse.get(), SAMPLE_ALL_INTERSECTING, grids.tops,
                                             grids.bases, nullptr);
    EXPECT_THROW(coordinator.addUpscale(nullptr), std::runtime_error);
    coordinator.runAllUpscales(nullptr);  // nothing was added: returns at once
}

// ---- the intersection calculator ----

TEST(UpcIntersections, StoresOneVolumePerSourceAndThrowsForCellsOfNoList) {
    // Source cells of 1 x 1 x 1 in a row; the target holds cell 0 and half of cell 1, and cell 2 lies beside it.
    shared::Ptr<PillarGrid2> fine = boxGrid(Index3(3, 1, 1), Vertex3(1, 1, 1));
    // One 1.5 m target covers cell 0 fully (volume 1.0) and half of cell 1 (0.5), and misses cell
    // 2 (0.0).
    shared::Ptr<PillarGrid2> coarse = boxGrid(Index3(1, 1, 1), Vertex3(1.5, 1, 1));
    CellIntersectionCalculator calculator(fine.get(), coarse.get());
    const Index3 target(0, 0, 0);

    // Cell 0 is listed twice but stored once. A listed cell with no overlap stores 0 rather than
    // being left out, while a cell missing from the list throws on lookup.
    calculator.calculateIntersections(target, Index3Vector{Index3(0, 0, 0), Index3(0, 0, 0), Index3(2, 0, 0)});
    EXPECT_NEAR(calculator.getCellVolumeContribution(target, Index3(0, 0, 0)), 1.0, 1e-9);
    EXPECT_EQ(calculator.getCellVolumeContribution(target, Index3(2, 0, 0)), 0.0);
    EXPECT_THROW(calculator.getCellVolumeContribution(target, Index3(1, 0, 0)), std::runtime_error);

    // A new call replaces the stored volumes rather than adding to them, so cell 0 from the
    // earlier list now throws.
    calculator.calculateIntersections(target, Index3Vector{Index3(1, 0, 0)});
    EXPECT_NEAR(calculator.getCellVolumeContribution(target, Index3(1, 0, 0)), 0.5, 1e-9);
    try {
        calculator.getCellVolumeContribution(target, Index3(0, 0, 0));  // only in the earlier list
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Intersection volume requested for illegal cell pair");
    }
    // Counts calls to calculateIntersections, not cells: two calls, four listed cells.
    EXPECT_EQ(calculator.getNoCalculations(), 2);
}

// The target cell is inactive, so no volume is stored for the pair and the lookup throws, as for
// an unlisted cell.
TEST(UpcIntersections, TargetWithoutGeometryLeavesNoVolumes) {
    shared::Ptr<PillarGrid2> fine = boxGrid(Index3(2, 1, 1), Vertex3(1, 1, 1));
    shared::Ptr<PillarGrid2> coarse =
        fixtures::makeGridWithInactiveCells(Index3(1, 1, 1), Vertex3(2, 1, 1), {Index3(0, 0, 0)});
    CellIntersectionCalculator calculator(fine.get(), coarse.get());
    calculator.calculateIntersections(Index3(0, 0, 0), Index3Vector{Index3(0, 0, 0)});
    EXPECT_THROW(calculator.getCellVolumeContribution(Index3(0, 0, 0), Index3(0, 0, 0)), std::runtime_error);
}

// Cell (0,0,0) is 2 x 3 x 4 = 24. The contribution ignores the target argument, here an
// out-of-range (5,5,5). Cell (1,0,0) is inactive and (9,0,0) is out of range, and both give 0.
TEST(UpcVolumes, CellVolumeIsTheWholeSourceCellAndZeroWithoutGeometry) {
    shared::Ptr<PillarGrid2> fine =
        fixtures::makeGridWithInactiveCells(Index3(2, 1, 1), Vertex3(2, 3, 4), {Index3(1, 0, 0)});
    CellVolumeCalculator calculator(fine.get());
    EXPECT_NEAR(calculator.getCellVolumeContribution(Index3(5, 5, 5), Index3(0, 0, 0)), 24.0, 1e-9);
    EXPECT_EQ(calculator.getCellVolume(Index3(1, 0, 0)), 0.0);
    EXPECT_EQ(calculator.getCellVolume(Index3(9, 0, 0)), 0.0);
}


// ---- one rule for a cell that holds rock ----

// Three cells of 10 x 10 x 1 in a row, values 2 / 100 / 2, the middle cell's corners rewritten (bottom corners
// 0..3, top corners 4..7): it holds no rock on any road, so it is inactive in the volume grid and the written
// ACTNUM, has volume 0, and takes no part in the averages, weighted or not.
struct RockCase {
    std::string name;
    // Bottom corners 0 to 3, then top corners 4 to 7, all depths negative downward.
    double z[Cell3::NO_CORNERS];
    bool holdsRock;
};

class UpcRegressionRock : public ::testing::TestWithParam<RockCase> {};

// Every path that asks whether the middle cell has rock must agree with Cell3::holdsRock: the
// volume grid, the volume getters, the no-volume checks and the ACTNUM written to a corner-point
// file.
TEST_P(UpcRegressionRock, EveryRoadTakesCell3sRuleForACellThatHoldsRock) {
    const RockCase& c = GetParam();
    const Index3 counts(3, 1, 1), middle(1, 0, 0);
    shared::Ptr<PillarGrid2> fine = boxGrid(counts, Vertex3(10, 10, 1));
    shared::Ptr<PillarGrid2> coarse = boxGrid(Index3(1, 1, 1), Vertex3(30, 10, 1));
    ASSERT_TRUE(fine->setCellCorners(middle, c.z));
    // Rebuilt so the queries below see the rewritten corners.
    ASSERT_TRUE(fine->createSortGrid());
    Cell3 geometry;
    ASSERT_TRUE(fine->findCell3(middle, geometry, false));
    EXPECT_EQ(geometry.holdsRock(), c.holdsRock);

    EXPECT_EQ(fine->getVolumeGrid()->isCellDefAt(middle), c.holdsRock);
    EXPECT_EQ(fine->getCellVolume(middle, 1.0) != 0.0, c.holdsRock);
    double z[Cell3::NO_CORNERS];
    EXPECT_EQ(fine->hasCellVolume(Index2(1, 0), 0, 1, z, false), c.holdsRock);
    EXPECT_EQ(isCellWithoutVolume(fine.get(), middle), !c.holdsRock);
    EXPECT_EQ(CellVolumeCalculator(fine.get()).getCellVolume(middle) != 0.0, c.holdsRock);
    EXPECT_EQ(CellsWithoutVolume::ofEveryCell(*fine)->isWithoutVolume(middle), !c.holdsRock);

    // Writes the grid to corner-point text and parses it back, so the ACTNUM keyword carries the
    // rock rule through the file.
    std::string text;
    ASSERT_TRUE(CornerPointFile::format(text, *fine, nullptr, CornerPointFile::Layout{}));
    shared::Ptr<PillarGrid2> written;
    ASSERT_TRUE(CornerPointFile::parse(text, "written.grdecl", written, nullptr, nullptr));
    EXPECT_EQ(written->isCellActive(middle), c.holdsRock);

    // Values 2, 100, 2 along the row. If the middle 100 were counted, an unweighted mean would be
    // (2 + 100 + 2) / 3 ≈ 34.7 rather than 2.
    shared::Ptr<FloatProperty> source = upscalingtest::floatProperty(counts, 2.0f, {{middle, 100.0f}});
    std::vector<shared::Ptr<FloatProperty>> targets;
    std::vector<shared::Ptr<AveragingStyle>> settings;
    std::vector<boost::shared_ptr<PropertyUpscalingAlgorithm>> algorithms;
    for (bool weighted : {false, true}) {
        settings.push_back(AveragingStyle::create());
        settings.back()->method_ = mathEnums::AVERAGE_ARITHMETIC;
        settings.back()->volumeWeighted_ = weighted;
        targets.push_back(upscalingtest::floatProperty(Index3(1, 1, 1), UNDEF_FLOAT));
        algorithms.push_back(boost::make_shared<ContinuousPropertyAveragingAlgorithm>(
            source.get(), targets.back().get(), PropertyAveragingAlgorithm::WeightProperties(), settings.back().get()));
    }
    upscalingtest::runCoordinator(fine.get(), coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS, intVector({0}), intVector({1}),
                                  algorithms);
    // Only the no-rock cases assert the averages. There both the weighted and the unweighted mean
    // must equal 2, since the outer cells hold equal values.
    if (!c.holdsRock) {
        for (const auto& target : targets) EXPECT_FLOAT_EQ(target->getAtCell(Index3(0, 0, 0)), 2.0f);
    }
}

// "Upside down" puts every bottom above its top. "Crossed" does this at pillar 0 alone (bottom
// -1000.5 above top -1000.7). "Pinched out" has zero thickness everywhere.
INSTANTIATE_TEST_SUITE_P(
    Cells, UpcRegressionRock,
    ::testing::Values(RockCase{"upright", {-1001, -1001, -1001, -1001, -1000, -1000, -1000, -1000}, true},
                      RockCase{"upside down", {-1000, -1000, -1000, -1000, -1001, -1001, -1001, -1001}, false},
                      RockCase{
                          "crossed at one pillar", {-1000.5, -1001, -1001, -1001, -1000.7, -1000, -1000, -1000}, false},
                      RockCase{"pinched out", {-1001, -1001, -1001, -1001, -1001, -1001, -1001, -1001}, false}),
    fixtures::CaseName());

// ---- the record a solver takes ----

// An algorithm that, in each run, hands the coordinator's whole record of the source cells without volume to a
// pressure solver and solves all source cells: 3 x 3 x 3 cells, the middle layer pinched out and of 0 mD between
// layers of 100 and 1 mD, give kzz = 2 / (1/100 + 1/1) = 1.98 with the record as without it.
class UpcRecordSolve : public PropertyUpscalingAlgorithm {
public:
    // one_ is a constant 1.0 over every source cell, passed to the solver for both of its extra
    // property arguments.
    UpcRecordSolve(const PillarGrid2* grid, const Property* perm, const PropertyUpscalingStyle* style)
        : grid_(grid), perm_(perm), one_(psktest::constantProperty(grid->getCell3Size(), 1.0)) {
        solver_.setStyle(style);
    }
    // Asks for the run's whole record with the solver's default byte limit and keeps the shared
    // pointer, so the test can inspect the record after the run.
    void beginRun(PropertyUpscalingCoordinator& coordinator) override {
        record = coordinator.getRunCellsWithoutVolume(PressureSolverPsk::DEFAULT_BYTE_LIMIT);
        solver_.setCellsWithoutVolume(record.get());
    }
    // Detaches the solver so it holds no pointer past the run. The record member itself stays
    // alive through the shared pointer.
    void endRun() override { solver_.setCellsWithoutVolume(nullptr); }
    // Ignores the target and its sources and solves the whole source grid, every layer from 0 to
    // n.k - 1, once per target cell. The single target cell makes that one solve.
    void upscaleToCell(Index3, const Index3Vector&) override {
        const Index3 n = grid_->getCell3Size();
        numeric::Matrix3x3 k;
        k.clear();
        solved = solver_.findRotatedPermeabilities(
            grid_, psktest::cellBox(n, Index3(0, 0, 0), Index3(n.i - 1, n.j - 1, n.k - 1)), perm_, perm_, perm_,
            one_.get(), one_.get(), 0, n.k - 1, unitsKit::DEPTH_METER, unitsKit::DEPTH_METER, k, 1.0f, 1.0f);
        // k(2,2) is the vertical component of the result.
        kzz = k(2, 2);
    }
    void ensureAllValues(const PillarGrid2*, const DefGrid3*) override {}

    std::shared_ptr<const CellsWithoutVolume> record;
    bool solved = false;
    double kzz = 0.0;

private:
    const PillarGrid2* grid_;
    const Property* perm_;
    shared::Ptr<FloatProperty> one_;
    PressureSolverDiagonalTensor solver_;
};

// The record filled as cells are asked for is another type than the whole one, which alone the solvers take.
static_assert(!std::is_convertible_v<CellsWithoutVolumeAsAsked*, const CellsWithoutVolume*>);
// The coordinator's standing accessor gives only the as-asked record. The whole record a solver
// takes comes from getRunCellsWithoutVolume, and only during a run.
static_assert(std::is_same_v<decltype(std::declval<PropertyUpscalingCoordinator&>().getSourceCellsWithoutVolume()),
                             boost::shared_ptr<CellsWithoutVolumeAsAsked>>);

TEST(UpcRegression, RecordACoordinatorHandsToASolverIsWholeAndEndsWithTheRun) {
    const Index3 counts(3, 3, 3);
    // Layer 1 is pinched out in a 3 x 3 x 3 grid of 10 x 10 x 1 cells.
    shared::Ptr<PillarGrid2> fine = fixtures::makePinchedGrid(counts, Vertex3(10, 10, 1), {1});
    shared::Ptr<PillarGrid2> coarse = boxGrid(Index3(1, 1, 1), Vertex3(30, 30, 2));
    // Permeability by layer k: 100, 0, 1.
    const auto perm = psktest::cellProperty(counts, [](int, int, int k) {
        return k == 0 ? 100.0 : k == 1 ? 0.0 : 1.0;
    });
    const auto style = psktest::flowStyle(psktest::FlowOptions{.boundary = 0});
    auto solve = boost::make_shared<UpcRecordSolve>(fine.get(), perm.get(), style.get());
    // One target layer taking all three source layers.
    PropertyUpscalingCoordinator coordinator(fine.get(), coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS, intVector({0}),
                                             intVector({3}), nullptr);
    coordinator.addUpscale(solve);
    // One cell asked for beforehand changes nothing.
    coordinator.getSourceCellsWithoutVolume()->isWithoutVolume(Index3(0, 0, 1));
    coordinator.runAllUpscales(nullptr);
    // The record outlives the run through the algorithm's pointer, and any() is true because the
    // pinched layer has cells without volume.
    ASSERT_TRUE(solve->record);
    EXPECT_TRUE(solve->record->any());
    ASSERT_TRUE(solve->solved);
    EXPECT_NEAR(solve->kzz, 2.0 / 1.01, 1e-4);
    // Outside a run there is none to be had.
    EXPECT_FALSE(coordinator.getRunCellsWithoutVolume(PressureSolverPsk::DEFAULT_BYTE_LIMIT));
}

// An algorithm that asks for the run's record with its own byte limit.
class UpcRecordAsker : public PropertyUpscalingAlgorithm {
public:
    // The limit passed to getRunCellsWithoutVolume; the test uses 27 and 28 for a 27-cell grid.
    explicit UpcRecordAsker(int64_t byteLimit) : byteLimit_(byteLimit) {}
    void beginRun(PropertyUpscalingCoordinator& coordinator) override {
        // Null when the record does not fit this asker's limit.
        record = coordinator.getRunCellsWithoutVolume(byteLimit_);
    }
    void upscaleToCell(Index3, const Index3Vector&) override {}
    void ensureAllValues(const PillarGrid2*, const DefGrid3*) override {}

    std::shared_ptr<const CellsWithoutVolume> record;

private:
    int64_t byteLimit_;
};

// The record of 27 cells (27 bytes) is made when it fits the largest limit asked, whichever asks first, and each
// asker has it only when it fits its own: the one of 27 bytes never, where it had it when the one of 28 asked first.
TEST(UpcRegression, RunRecordFitsEachAskersByteLimitWhateverTheirOrder) {
    // The pinched grid gives a 27-cell record. For both registration orders, the limit-27 asker
    // gets nothing and the limit-28 asker gets a record with cells in it.
    shared::Ptr<PillarGrid2> fine = fixtures::makePinchedGrid(Index3(3, 3, 3), Vertex3(10, 10, 1), {1});
    shared::Ptr<PillarGrid2> coarse = boxGrid(Index3(1, 1, 1), Vertex3(30, 30, 2));
    for (const bool largeFirst : {false, true}) {
        SCOPED_TRACE(largeFirst ? "larger limit first" : "smaller limit first");
        auto small = boost::make_shared<UpcRecordAsker>(27), large = boost::make_shared<UpcRecordAsker>(28);
        PropertyUpscalingCoordinator coordinator(fine.get(), coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS, intVector({0}),
                                                 intVector({3}), nullptr);
        // Registration order decides which asker's beginRun runs first.
        coordinator.addUpscale(largeFirst ? large : small);
        coordinator.addUpscale(largeFirst ? small : large);
        coordinator.runAllUpscales(nullptr);
        EXPECT_FALSE(small->record);
        ASSERT_TRUE(large->record);
        EXPECT_TRUE(large->record->any());
    }
}

// An algorithm whose endRun throws, and, when told, its upscaleToCell; it counts its ends.
class UpcThrowingEnd : public PropertyUpscalingAlgorithm {
public:
    UpcThrowingEnd(bool throwsAtEnd, bool throwsInCell) : throwsAtEnd_(throwsAtEnd), throwsInCell_(throwsInCell) {}
    // The count goes up before the throw, so an end that fails still counts.
    void endRun() override {
        ++ends;
        if (throwsAtEnd_) throw std::runtime_error("end failed");
    }
    void upscaleToCell(Index3, const Index3Vector&) override {
        if (throwsInCell_) throw std::runtime_error("cell failed");
    }
    void ensureAllValues(const PillarGrid2*, const DefGrid3*) override {}

    // The test expects 1 for each algorithm after one run.
    int ends = 0;

private:
    bool throwsAtEnd_, throwsInCell_;
};

struct UpcThrowingEndCase {
    std::string name;
    // When true, the throwing algorithm also fails in upscaleToCell at the first cell.
    bool runFails;  // the first cell throws
    // The what() of the exception that must leave runAllUpscales.
    std::string thrown;
    // Texts the sink must have received as "error" events, in order.
    std::vector<std::string> errors;
};

class UpcRegressionThrowingEnd : public ::testing::TestWithParam<UpcThrowingEndCase> {};

// An endRun that throws ended the process, as the run's scope called it from a destructor. Every algorithm is ended
// all the same; a run that got through fails with the exception, a failing one reports it and fails with its own.
TEST_P(UpcRegressionThrowingEnd, EndsEveryAlgorithmAndFailsTheRunOrReportsIt) {
    const UpcThrowingEndCase& c = GetParam();
    UpcSamplingGrids grids;
    auto throwing = boost::make_shared<UpcThrowingEnd>(true, c.runFails);
    auto quiet = boost::make_shared<UpcThrowingEnd>(false, false);
    PropertyUpscalingCoordinator coordinator(grids.fine.get(), grids.coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS,
                                             grids.tops, grids.bases, nullptr);
    coordinator.addUpscale(throwing);
    coordinator.addUpscale(quiet);
    ms::RecordingSink sink;
    // Installed after setup, so it records only the run's events.
    ms::ScopedSink installed(sink);
    try {
        coordinator.runAllUpscales(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) { EXPECT_EQ(std::string(e.what()), c.thrown); }
    EXPECT_EQ(throwing->ends, 1);
    EXPECT_EQ(quiet->ends, 1);
    EXPECT_EQ(sink.texts("error"), c.errors);
    // The run is over: it holds no record any more.
    EXPECT_FALSE(coordinator.getRunCellsWithoutVolume(PressureSolverPsk::DEFAULT_BYTE_LIMIT));
}

// If the run got through, the end's exception leaves the run and nothing is reported. If the run
// failed, the cell's exception leaves it and the end's failure arrives only as an error text.
INSTANTIATE_TEST_SUITE_P(
    Upc, UpcRegressionThrowingEnd,
    ::testing::Values(UpcThrowingEndCase{"RunGotThrough", false, "end failed", {}},
                      UpcThrowingEndCase{
                          "RunFailing", true, "cell failed", {"The end of an upscaling run failed: end failed"}}),
    fixtures::CaseName());

}  // namespace
