// Between surfaces, object, depth, faults and grid-divided calculators on small unit grids.
#include <gtest/gtest.h>
#include <omp.h>

#include <map>
#include <vector>

#include "celloria/calculators/MakePropertyAlg_ValueAssignBetweenSurfaces.h"
#include "celloria/calculators/MakePropertyAlg_ValueCellsCutBySurface.h"
#include "celloria/calculators/MakePropertyAlg_ValueDepth.h"
#include "celloria/calculators/MakePropertyAlg_ValueFaults.h"
#include "celloria/calculators/MakePropertyAlg_ValueGridDivided.h"
#include "celloria/calculators/MakePropertyAlg_ValueObject.h"
#include "celloria/calculators/SinglePropertyStyle.h"
#include "celloria/properties/GridDividedProperty.h"
#include "host/grid2d/PosGrid2.h"
#include "host/shapes/GeobodyBase.h"
#include "host/shapes/Polygons3.h"
#include "host/shapes/Surface.h"
#include "host/util/AllocationGuard.h"
#include "host/util/RecordingSink.h"
#include "platform/mfc/CException.h"
#include "tests/calculators/CalculatorTestSupport.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// Fill value for new properties; cells still holding it were not written by the calculator.
constexpr float SURFACE_OLD = -9.0f;

// Unit cells below z = 0: layer k has its centre at z = -(k + 0.5).
shared::Ptr<PillarGrid2> unitBlock(const Index3& n) {
    // n unit cells with origin at 0, so cell (i, j, k) has its centre at (i + 0.5, j + 0.5, -(k +
    // 0.5)).
    return fixtures::makeBoxGrid(n, Vertex3(1, 1, 1), Vertex3(0, 0, 0));
}

// Nodes on the cell centres' x and y, so that the surface gives z exactly there.
shared::Ptr<Surface> flatSurface(double z) {
    // 8 × 5 nodes spaced 1 from (-1.5, -1.5) cover x from -1.5 to 5.5 and y from -1.5 to 2.5, with
    // nodes at 0.5, 1.5 and so on.
    shared::Ptr<Surface> s = Surface::create(Vertex2(-1.5, -1.5), 1.0, 1.0, 8, 5);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 5; ++j) s->setAt(i, j, z);
    return s;
}

float cellValue(const Property& p, int i, int j, int k) { return p.getAtCell(Index3(i, j, k)); }

// ---- between surfaces ----

struct BetweenRun {
    shared::Ptr<PillarGrid2> grid = unitBlock(Index3(3, 1, 3));
    shared::Ptr<FloatProperty> property = calctest::floatProperty(*grid, SURFACE_OLD);
    shared::Ptr<MakePropertyStyle> settings = MakePropertyStyle::create();
    // Inside and outside both assign a value, so every cell ends as 7 or 3 unless the run fails.
    BetweenRun() {
        settings->setObjectInsideType(MakePropertyStyle::ASSIGN_VALUE);
        settings->setObjectOutsideType(MakePropertyStyle::ASSIGN_VALUE);
        settings->insideValue.set(7.0);
        settings->outsideValue.set(3.0);
    }
    bool run() {
        MakePropertyAlg_ValueAssignBetweenSurfaces alg(*grid);
        return calctest::run(alg, settings.get(), property.get());
    }
};

// Top at -1 and base at -2.5. Layer 0 (centre -0.5) is above the top and gets 3; layer 1 (centre
// -1.5) gets 7. Layer 2's centre at -2.5 lies exactly on the base and also gets 7, so the base
// counts as inside.
TEST(AssignBetweenSurfaces, CentreOnTheBaseSurfaceIsInside) {
    BetweenRun run;
    const auto top = flatSurface(-1.0), base = flatSurface(-2.5);
    run.settings->setTopSurface(top.get());
    run.settings->setBaseSurface(base.get());
    ASSERT_TRUE(run.run());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cellValue(*run.property, i, 0, 0), 3.0f);
        EXPECT_EQ(cellValue(*run.property, i, 0, 1), 7.0f);
        EXPECT_EQ(cellValue(*run.property, i, 0, 2), 7.0f);
    }
}

TEST(AssignBetweenSurfaces, BoundaryAloneSelectsTheCellsWhoseCentreItContains) {
    BetweenRun run;
    // No surfaces are set; the outline spans x from -0.1 to 2 and y from -1 to 2. Column centres x
    // = 0.5 and 1.5 fall inside it, and x = 2.5 falls outside.
    shared::Ptr<Polygons3> boundary = Polygons3::create();
    shared::Ptr<Polygon3> outline = Polygon3::create();
    for (const Vertex3& p : {Vertex3(-0.1, -1, 0), Vertex3(2, -1, 0), Vertex3(2, 2, 0), Vertex3(-0.1, 2, 0)})
        outline->push_back(p);
    boundary->add(outline);
    run.settings->setBoundary(boundary.get());
    ASSERT_TRUE(run.run());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(cellValue(*run.property, 0, 0, k), 7.0f);
        EXPECT_EQ(cellValue(*run.property, 1, 0, k), 7.0f);
        EXPECT_EQ(cellValue(*run.property, 2, 0, k), 3.0f);
    }
}

TEST(AssignBetweenSurfaces, InsideTypesUndefinedAndNothingAndTheMissingInputs) {
    BetweenRun run;
    const auto top = flatSurface(-1.0);
    run.settings->setTopSurface(top.get());
    // Inside cells are set to undefined and outside cells are left alone. With only a top at -1,
    // layers 1 and 2 below it count as inside and layer 0 keeps the fill.
    run.settings->setObjectInsideType(MakePropertyStyle::ASSIGN_UNDEFINED);
    run.settings->setObjectOutsideType(MakePropertyStyle::ASSIGN_NOTHING);
    ASSERT_TRUE(run.run());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cellValue(*run.property, i, 0, 0), SURFACE_OLD);  // outside, type 0: nothing
        EXPECT_EQ(cellValue(*run.property, i, 0, 1), UNDEF_FLOAT);
        EXPECT_EQ(cellValue(*run.property, i, 0, 2), UNDEF_FLOAT);
    }
    // With no top, no base and no boundary, the run fails and writes nothing.
    BetweenRun none;
    EXPECT_FALSE(none.run());
    for (float v : calctest::valuesOf(*none.property)) EXPECT_EQ(v, SURFACE_OLD);
}

// ---- object ----

TEST(ObjectCalculator, InsideType3WritesTheBodysNumberAndReportsEvery1000Cells) {
    ms::RecordingSink sink;
    // Routes progress, cursor and cancel messages to the recording sink for this scope.
    ms::ScopedSink installed(sink);
    // 10 × 10 × 12 = 1200 cells, so reporting every 1000 cells yields the single message
    // 1000/1200.
    auto grid = unitBlock(Index3(10, 10, 12));
    auto property = calctest::floatProperty(*grid, SURFACE_OLD);
    auto settings = MakePropertyStyle::create();
    // The box spans x 2..4, y 2..3 and z -5..-1. The centres inside it have i = 2 or 3 (2.5 and
    // 3.5), j = 2 (2.5) and k = 1..4 (-1.5 to -4.5). Type 3 writes the body's number, 5, into
    // those cells.
    const auto body = GeobodyBase::create(GeobodyBase::BOX, Window3(Vertex3(2, 2, -5), Vertex3(4, 3, -1)), 5);
    settings->setObject(body.get());
    settings->setObjectInsideType(static_cast<MakePropertyStyle::AssignObjectType>(3));
    settings->setObjectOutsideType(MakePropertyStyle::ASSIGN_NOTHING);
    MakePropertyAlg_ValueObject alg(*grid);
    ASSERT_TRUE(calctest::run(alg, settings.get(), property.get()));
    for (int n = 0; n < property->getSize(); ++n) {
        const Index3 c = grid->getGrid3().getCellFromCellIndex(n);
        const bool inside = c.i >= 2 && c.i <= 3 && c.j == 2 && c.k >= 1 && c.k <= 4;
        EXPECT_EQ(property->getVirtualAt(n), inside ? 5.0f : SURFACE_OLD) << c.i << "," << c.j << "," << c.k;
    }
    EXPECT_EQ(sink.texts("progress"), (std::vector<std::string>{"1000/1200"}));
    EXPECT_TRUE(sink.isBalanced());

    sink.clear();
    // A cancel after one check makes the run fail. The sink stays balanced, with one push each of
    // cursor, cancel and progress.
    sink.cancelAfter(1);
    EXPECT_FALSE(calctest::run(alg, settings.get(), property.get()));
    EXPECT_TRUE(sink.isBalanced());
    EXPECT_EQ(sink.count("pushCursor"), 1);
    EXPECT_EQ(sink.count("pushCancel"), 1);
    EXPECT_EQ(sink.count("pushProgress"), 1);

    // The grid itself as the object makes the run fail.
    settings->setObject(grid.get());
    EXPECT_FALSE(calctest::run(alg, settings.get(), property.get()));
}

// ---- depth ----

struct DepthCase {
    const char* name;
    MakePropertyStyle::DepthType type;
    bool positive;
    std::vector<float> expected;  // layers 0, 1, 2 (centres -0.5, -1.5, -2.5; reference layer 1)
};

class DepthOfLayers : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthOfLayers, ByTypeAndSign) {
    // On this flat unit grid, the simbox and plain modes must give the same values.
    for (bool simbox : {false, true}) {
        auto grid = unitBlock(Index3(2, 2, 3));
        auto property = calctest::floatProperty(*grid, SURFACE_OLD);
        auto settings = MakePropertyStyle::create();
        settings->setDepthType(GetParam().type);
        settings->isDepthPositive(GetParam().positive);
        settings->useSimbox(simbox);
        // One entry per layer; entry k names the reference layer for layer k, as the short-list
        // and outside-grid cases below show.
        const IntVector references = {1, 1, 1};
        MakePropertyAlg_ValueDepth alg(*grid, references);
        ASSERT_TRUE(calctest::run(alg, settings.get(), property.get()));
        for (int n = 0; n < property->getSize(); ++n) {
            const Index3 c = grid->getGrid3().getCellFromCellIndex(n);
            EXPECT_FLOAT_EQ(property->getVirtualAt(n), GetParam().expected[static_cast<size_t>(c.k)])
                << (simbox ? "simbox " : "") << c.k;
        }
    }
}

// For above reference, layer 0 gives -0.5 − (-1.5) = 1 against the reference centre at -1.5;
// setting positive flips the sign, and below reference gives the opposite.
INSTANTIATE_TEST_SUITE_P(
    Cases, DepthOfLayers,
    ::testing::Values(DepthCase{"centre elevation", MakePropertyStyle::DEPTH_CELL_CENTRE, false, {-0.5f, -1.5f, -2.5f}},
                      DepthCase{"centre depth", MakePropertyStyle::DEPTH_CELL_CENTRE, true, {0.5f, 1.5f, 2.5f}},
                      DepthCase{"above reference", MakePropertyStyle::DEPTH_ABOVE_REFERENCE, false, {1, 0, -1}},
                      DepthCase{"above reference positive", MakePropertyStyle::DEPTH_ABOVE_REFERENCE, true, {-1, 0, 1}},
                      DepthCase{"below reference", MakePropertyStyle::DEPTH_BELOW_REFERENCE, false, {-1, 0, 1}}),
    [](const auto& info) { return fixtures::caseName(info.param.name); });

TEST(DepthCalculator, SimboxGivesOneValuePerLayerOnADippingGrid) {
    // The -0.2 argument makes this grid dip, yet in simbox mode every cell of a layer must share
    // one value.
    auto grid = fixtures::makeBoxGrid(Index3(4, 2, 3), Vertex3(1, 1, 1), Vertex3(0, 0, 0), -0.2);
    auto property = calctest::floatProperty(*grid, SURFACE_OLD);
    auto settings = MakePropertyStyle::create();
    settings->useSimbox(true);
    const IntVector references = {0, 0, 0};
    MakePropertyAlg_ValueDepth alg(*grid, references);
    ASSERT_TRUE(calctest::run(alg, settings.get(), property.get()));
    for (int k = 0; k < 3; ++k) {
        const float first = cellValue(*property, 0, 0, k);
        EXPECT_NE(first, UNDEF_FLOAT);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 2; ++j) EXPECT_EQ(cellValue(*property, i, j, k), first);
        if (k > 0) {
            EXPECT_GT(first, cellValue(*property, 0, 0, k - 1));  // deeper layers, larger depths
        }
    }
}

TEST(DepthCalculator, ShortReferenceVectorFailsAndAReferenceOutsideTheGridIsUndefined) {
    auto grid = unitBlock(Index3(2, 1, 3));
    auto property = calctest::floatProperty(*grid, SURFACE_OLD);
    auto settings = MakePropertyStyle::create();
    settings->setDepthType(MakePropertyStyle::DEPTH_ABOVE_REFERENCE);
    // Two entries for three layers make the run fail before any cell is written.
    const IntVector shortList = {0, 0};
    MakePropertyAlg_ValueDepth shortAlg(*grid, shortList);
    EXPECT_FALSE(calctest::run(shortAlg, settings.get(), property.get()));
    for (float v : calctest::valuesOf(*property)) EXPECT_EQ(v, SURFACE_OLD);
    for (bool simbox : {false, true}) {
        settings->useSimbox(simbox);
        const IntVector outside = {0, 7, -1};
        // Layer 0 references itself and gets 0; layer 1's reference 7 and layer 2's -1 lie outside
        // the three layers, so those cells become undefined.
        MakePropertyAlg_ValueDepth alg(*grid, outside);
        ASSERT_TRUE(calctest::run(alg, settings.get(), property.get()));
        EXPECT_EQ(cellValue(*property, 0, 0, 0), 0.0f);
        EXPECT_EQ(cellValue(*property, 1, 0, 1), UNDEF_FLOAT);
        EXPECT_EQ(cellValue(*property, 0, 0, 2), UNDEF_FLOAT);
    }
}

// ---- faults ----

// A 4 x 2 x 3 unit grid faulted along pillar row 2 (tag 0, columns 1 and 2 touch it), segment tags up to 3.
shared::Ptr<PillarGrid2> faultedBlock() {
    // Tagging columns (1, 0) and (3, 1) with 1 and 3 gives the grid segment tags 0 to 3.
    auto grid = fixtures::makeFaultedGrid(Index3(4, 2, 3), Vertex3(1, 1, 1), 2, 0.5, Vertex3(0, 0, 0));
    grid->setSegmentAt(Index2(1, 0), KidTag(1));
    grid->setSegmentAt(Index2(3, 1), KidTag(3));
    return grid;
}

// Fault tag 0 has value 2. With segments, a cell gets 2 × 4 tags + its segment: segment 1 gives 9
// and segment 0 gives 8.
TEST(FaultsCalculator, SegmentsCombineAsAverageTimesTagCountPlusSegment) {
    auto grid = faultedBlock();
    const std::map<KidTag, int> values = {{KidTag(0), 2}};
    auto property = calctest::floatProperty(*grid, SURFACE_OLD);
    MakePropertyAlg_ValueFaults alg(*grid, true, values);
    // This calculator runs without a settings object.
    ASSERT_TRUE(calctest::run(alg, nullptr, property.get()));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(cellValue(*property, 1, 0, k), 9.0f);          // 2 x 4 + 1
        EXPECT_EQ(cellValue(*property, 2, 0, k), 2.0f * 4 + 1);  // the dropped side, segment 1
        EXPECT_EQ(cellValue(*property, 1, 1, k), 8.0f);          // segment 0
        EXPECT_EQ(cellValue(*property, 0, 0, k), UNDEF_FLOAT);   // no fault on its pillars
        EXPECT_EQ(cellValue(*property, 3, 1, k), UNDEF_FLOAT);
    }
    auto plain = calctest::floatProperty(*grid, SURFACE_OLD);
    MakePropertyAlg_ValueFaults withoutSegments(*grid, false, values);
    ASSERT_TRUE(calctest::run(withoutSegments, nullptr, plain.get()));
    // Without segments, a cell touching the fault gets the plain value 2.
    EXPECT_EQ(cellValue(*plain, 2, 1, 2), 2.0f);
}

TEST(FaultsCalculator, OneAndEightThreadsGiveTheSameProperty) {
    // 37 columns with the fault at pillar 17 split unevenly over threads; the thread count is
    // restored afterwards.
    auto grid = fixtures::makeFaultedGrid(Index3(37, 5, 4), Vertex3(1, 1, 1), 17, 0.5, Vertex3(0, 0, 0));
    const std::map<KidTag, int> values = {{KidTag(0), 6}};
    const int threads = omp_get_max_threads();
    std::vector<std::vector<float>> results;
    for (int t : {1, 8}) {
        omp_set_num_threads(t);
        auto property = calctest::floatProperty(*grid, SURFACE_OLD);
        MakePropertyAlg_ValueFaults alg(*grid, true, values);
        EXPECT_TRUE(calctest::run(alg, nullptr, property.get()));
        results.push_back(calctest::valuesOf(*property));
    }
    omp_set_num_threads(threads);
    EXPECT_EQ(results[0], results[1]);
}

// A failed widening of an integer property in a worker used to end the process; it is rethrown from execute.
TEST(FaultsCalculator, RegressionWorkerExceptionIsRethrownAfterTheColumnLoop) {
    auto grid = faultedBlock();
    // 70000 cannot stay in the integer property's initial storage, so writing it triggers the
    // widening.
    const std::map<KidTag, int> values = {{KidTag(0), 70000}};
    auto property = calctest::intProperty(*grid, 1);
    MakePropertyAlg_ValueFaults alg(*grid, false, values);
    bool thrown = false;
    {
        // While this injector is in scope, allocations fail, so the widening throws inside a
        // worker; the exception must surface here, from the run.
        sys::AllocationFaultInjector failing(1);
        try {
            calctest::run(alg, nullptr, property.get());
        } catch (CMemoryException* e) {
            // MFC exceptions thrown by pointer are released with Delete.
            e->Delete();
            thrown = true;
        }
    }
    EXPECT_TRUE(thrown);
    // Once the injector is gone, the same calculator must run again and store 70000.
    ASSERT_TRUE(calctest::run(alg, nullptr, property.get()));
    EXPECT_EQ(property->getIntAt(Index3(1, 0, 0)), 70000);
}

// ---- grid-divided ----

struct DividedRun {
    shared::Ptr<PillarGrid2> grid = faultedBlock();
    shared::Ptr<MakePropertyStyle> settings = MakePropertyStyle::create();
    // One zone per layer: layer 0 in zone 0, and layers 1 and 2 in zone 1.
    IntVector zones = {0, 1, 1};
    DividedRun() {
        // With the first two flags true, entry (0, 0) serves every cell, as the next test checks.
        settings->setGridDividedSize(3, 2, true, true, false);
        SinglePropertyStyle entry;
        entry.getPropVariable().set(4.5f);
        settings->setGridDividedValue(0, 0, entry);
    }
    // The target can be a plain property or a grid-divided table; both go through the same run.
    bool run(Property* property) {
        MakePropertyAlg_ValueGridDivided alg(*grid, false, zones);
        return calctest::run(alg, settings.get(), property);
    }
};

TEST(GridDividedCalculator, EqualZonesAndSegmentsUseEntryZeroZeroEverywhere) {
    DividedRun run;
    auto property = calctest::floatProperty(*run.grid, SURFACE_OLD);
    ASSERT_TRUE(run.run(property.get()));
    for (float v : calctest::valuesOf(*property)) EXPECT_EQ(v, 4.5f);

    // Into a grid-divided table, entry (0, 0) is stored under tag 0 and is also read back through
    // a cell index.
    auto table = GridDividedProperty::createByCellSize(run.grid->getCell3Size(), false);
    ASSERT_TRUE(run.run(table.get()));
    EXPECT_EQ(table->getDoubleAt(KidTag(0), 0), 4.5);
    EXPECT_EQ(table->getVirtualAt(table->getCellIndex(Index3(3, 1, 2))), 4.5f);
}

TEST(GridDividedCalculator, ColumnWithoutSegmentStopsTheWalkAndKeepsTheEarlierCells) {
    DividedRun run;
    // With the first flag false, entry (0, s) is chosen by the column's segment s.
    run.settings->setGridDividedSize(3, 2, false, true, false);
    for (int s = 0; s <= 3; ++s) {
        SinglePropertyStyle entry;
        entry.getPropVariable().set(10.0f + s);
        run.settings->setGridDividedValue(0, s, entry);
    }
    // Undefining column (2, 1)'s segment makes the run fail there. The kept cells show that layer
    // 0 is walked column by column with i fastest: (0,0) gets 10, (1,0) with segment 1 gets 11,
    // and (1,1) gets 10. Columns after (2, 1) and all of layer 1 keep the fill.
    run.grid->setSegmentAt(Index2(2, 1), KidTag::undef());
    auto property = calctest::floatProperty(*run.grid, SURFACE_OLD);
    EXPECT_FALSE(run.run(property.get()));
    EXPECT_EQ(cellValue(*property, 0, 0, 0), 10.0f);
    EXPECT_EQ(cellValue(*property, 1, 0, 0), 11.0f);
    EXPECT_EQ(cellValue(*property, 1, 1, 0), 10.0f);  // the last cell before column (2, 1)
    EXPECT_EQ(cellValue(*property, 3, 1, 0), SURFACE_OLD);
    EXPECT_EQ(cellValue(*property, 0, 0, 1), SURFACE_OLD);
}

TEST(GridDividedCalculator, SurfaceEntryWritesTheSurfaceWhereItIsDefined) {
    DividedRun run;
    // Nodes at x = 0..4 hold 100 + x where x < 3 and are undefined beyond. Centre x = 0.5 gives
    // 100.5 and x = 1.5 gives 101.5, while x = 3.5 lies between undefined nodes and keeps the
    // fill.
    shared::Ptr<Surface> surface = Surface::create(Vertex2(0, 0), 1.0, 1.0, 5, 3);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j) surface->setAt(i, j, i < 3 ? 100.0 + i : UNDEF_DOUBLE);
    SinglePropertyStyle entry;
    // Switches the entry from a constant to surface values.
    entry.useSurface(true);
    entry.setSurface(surface.get());
    run.settings->setGridDividedValue(0, 0, entry);
    auto property = calctest::floatProperty(*run.grid, SURFACE_OLD);
    ASSERT_TRUE(run.run(property.get()));
    EXPECT_FLOAT_EQ(cellValue(*property, 0, 0, 0), 100.5f);
    EXPECT_FLOAT_EQ(cellValue(*property, 1, 1, 2), 101.5f);
    EXPECT_EQ(cellValue(*property, 3, 0, 0), SURFACE_OLD);
}

// ---- cut by surface ----

shared::Ptr<PosGrid2> flatPosGrid(const Vertex2& origin, double step, int nodes, double z) {
    // nodes × nodes points at spacing step from origin, all at height z.
    shared::Ptr<PosGrid2> s = PosGrid2::create(Index2(nodes, nodes), origin, step, step);
    for (int i = 0; i < nodes; ++i)
        for (int j = 0; j < nodes; ++j) s->setValueAt(Index2(i, j), z);
    s->update();
    return s;
}

struct CutRun {
    shared::Ptr<PillarGrid2> grid = unitBlock(Index3(2, 2, 3));
    shared::Ptr<FloatProperty> property = calctest::floatProperty(*grid, SURFACE_OLD);
    shared::Ptr<MakePropertyStyle> settings = MakePropertyStyle::create();
    CutRun() {
        settings->setObjectInsideType(MakePropertyStyle::ASSIGN_VALUE);
        settings->setObjectOutsideType(MakePropertyStyle::ASSIGN_VALUE);
        settings->insideValue.set(7.0);
        settings->outsideValue.set(3.0);
    }
    // The object is set on the shared settings before each run.
    bool run(const Shape* object) {
        settings->setObject(object);
        MakePropertyAlg_ValueCellsCutBySurface alg(*grid);
        return calctest::run(alg, settings.get(), property.get());
    }
};

// The surface at -1.5 spans x and y from -1 to 3, covering all columns. It cuts only layer 1 (z -1
// to -2), so that layer gets 7 and the rest get 3.
TEST(CellsCutBySurface, FlatSurfaceInsideTheMiddleLayerCutsOnlyThatLayer) {
    CutRun run;
    const auto surface = flatPosGrid(Vertex2(-1, -1), 1.0, 5, -1.5);
    ASSERT_TRUE(run.run(surface.get()));
    for (int n = 0; n < run.property->getSize(); ++n) {
        const Index3 c = run.grid->getGrid3().getCellFromCellIndex(n);
        EXPECT_EQ(run.property->getVirtualAt(n), c.k == 1 ? 7.0f : 3.0f) << c.i << "," << c.j << "," << c.k;
    }
}

TEST(CellsCutBySurface, TriangleInThePlaneOfAFaceDoesNotCut) {
    CutRun run;
    // A patch inside the face between layers 0 and 1 of column (0, 0), away from its side faces.
    const auto patch = flatPosGrid(Vertex2(0.2, 0.2), 0.6, 2, -1.0);
    EXPECT_FALSE(run.run(patch.get()));
    for (float v : calctest::valuesOf(*run.property)) EXPECT_EQ(v, 3.0f);
}

TEST(CellsCutBySurface, OtherObjectsOrBoxesApartFail) {
    CutRun run;
    // A Surface, rather than a PosGrid2, fails, and so does a PosGrid2 at 100..102 whose box
    // misses the grid; neither writes any cell.
    const auto plainSurface = flatSurface(-1.5);
    EXPECT_FALSE(run.run(plainSurface.get()));
    const auto far = flatPosGrid(Vertex2(100, 100), 1.0, 3, -1.5);
    EXPECT_FALSE(run.run(far.get()));
    for (float v : calctest::valuesOf(*run.property)) EXPECT_EQ(v, SURFACE_OLD);
}

}  // namespace
