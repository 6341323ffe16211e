// Distance to faults, points, polylines and surfaces.
#include <gtest/gtest.h>

#include <vector>

#include "celloria/calculators/MakePropertyAlg_ValueDistanceToObject.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Polygons3.h"
#include "host/shapes/Surface.h"
#include "host/util/RecordingSink.h"
#include "tests/calculators/CalculatorTestSupport.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// Starting value of every cell; a distance is never negative, so finding this value afterwards
// shows that the calculator did not write the cell.
constexpr float DISTANCE_OLD = -7.0f;

struct DistanceRun {
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> property;
    shared::Ptr<MakePropertyStyle> settings = MakePropertyStyle::create();

    explicit DistanceRun(shared::Ptr<PillarGrid2> g)
        : grid(std::move(g)), property(calctest::floatProperty(*grid, DISTANCE_OLD)) {}
    // Sets the distance-to-object type and the object on the kept settings, then runs a fresh
    // algorithm, so a second call measures against whichever object was set last.
    bool toObject(const Shape* object) {
        settings->setDistanceType(MakePropertyStyle::DISTANCE_TO_OBJECT);
        settings->setObject(object);
        MakePropertyAlg_ValueDistanceToObject alg(*grid);
        return calctest::run(alg, settings.get(), property.get());
    }
    // Reads by I, J, K through the property's own cell index.
    float at(const Index3& c) const { return property->getVirtualAt(property->getCellIndex(c)); }
};

shared::Ptr<PillarGrid2> unitGrid(const Index3& n) {
    return fixtures::makeBoxGrid(n, Vertex3(1, 1, 1), Vertex3(0, 0, 0));
}

TEST(DistanceToObject, EmptyPointSetLeavesEveryCellUndefinedAndFails) {
    DistanceRun run(unitGrid(Index3(3, 2, 2)));
    shared::Ptr<Points3> points = Points3::create();
    // Unlike a missing object or one of the wrong kind, an empty point set does write: every cell
    // is made undefined before the run fails.
    EXPECT_FALSE(run.toObject(points.get()));
    for (float v : calctest::valuesOf(*run.property)) EXPECT_EQ(v, UNDEF_FLOAT);
}

TEST(DistanceToObject, OnePointGivesEveryCellItsDistance) {
    DistanceRun run(unitGrid(Index3(3, 2, 2)));
    shared::Ptr<Points3> points = Points3::create();
    // A point outside the grid, so each cell's value is its centre's straight-line distance,
    // compared as float.
    const Vertex3 p(0.2, 5.0, -3.0);
    points->push_back(p);
    EXPECT_TRUE(run.toObject(points.get()));
    for (int n = 0; n < run.property->getSize(); ++n) {
        const Index3 c = run.grid->getGrid3().getCellFromCellIndex(n);
        EXPECT_FLOAT_EQ(run.at(c), static_cast<float>(distance(run.grid->getCellCenter(c), p)));
    }
}

TEST(DistanceToObject, SurfaceGivesTheVerticalDistanceAndUndefinedWhereItIsUndefined) {
    DistanceRun run(unitGrid(Index3(4, 1, 2)));
    // Nodes at x = -0.25 .. 4.75 step 1, defined at z = -0.25 except the last two columns of nodes.
    shared::Ptr<Surface> surface = Surface::create(Vertex2(-0.25, -1.0), 1.0, 3.0, 6, 2);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 2; ++j) surface->setAt(i, j, i < 4 ? -0.25 : UNDEF_DOUBLE);
    EXPECT_TRUE(run.toObject(surface.get()));
    for (int k = 0; k < 2; ++k) {
        // Cells 0 to 2 lie among defined nodes: |-0.5 - (-0.25)| = 0.25 for k 0 and 1.25 for k 1.
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(run.at(Index3(i, 0, k)), 0.25f + k) << i << "," << k;
        // Cell 3's centre x 3.5 lies between nodes at 2.75 and 3.75, and the latter is undefined,
        // so the cell is undefined.
        EXPECT_EQ(run.at(Index3(3, 0, k)), UNDEF_FLOAT);
    }
}

// No object is set, so the default type applies. The faulted-grid test shows that this type
// measures to faults; with no faults the run succeeds yet leaves every cell at DISTANCE_OLD.
TEST(DistanceToObject, GridWithoutFaultsSucceedsAndWritesNothing) {
    DistanceRun run(unitGrid(Index3(3, 3, 2)));
    MakePropertyAlg_ValueDistanceToObject alg(*run.grid);
    EXPECT_TRUE(calctest::run(alg, run.settings.get(), run.property.get()));
    for (float v : calctest::valuesOf(*run.property)) EXPECT_EQ(v, DISTANCE_OLD);
}

TEST(DistanceToObject, CellsBesideAVerticalFaultGetHalfACellOnBothSides) {
    DistanceRun run(fixtures::makeFaultedGrid(Index3(4, 3, 2), Vertex3(1, 1, 1), 2, 0.25, Vertex3(0, 0, 0)));
    MakePropertyAlg_ValueDistanceToObject alg(*run.grid);
    EXPECT_TRUE(calctest::run(alg, run.settings.get(), run.property.get()));
    // The values place the fault at x 2: centres at 1.5 and 2.5 are 0.5 away, and those at 0.5 and
    // 3.5 are 1.5 away, in every row and layer.
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 3; ++j) {
            EXPECT_FLOAT_EQ(run.at(Index3(1, j, k)), 0.5f);
            EXPECT_FLOAT_EQ(run.at(Index3(2, j, k)), 0.5f);
            EXPECT_FLOAT_EQ(run.at(Index3(0, j, k)), 1.5f);
            EXPECT_FLOAT_EQ(run.at(Index3(3, j, k)), 1.5f);
        }
}

TEST(DistanceToObject, ObjectTypeWithoutObjectOrOfAnotherKindFailsWithoutWriting) {
    DistanceRun run(unitGrid(Index3(2, 2, 2)));
    // A null object and the grid itself are both refused before any cell is written.
    EXPECT_FALSE(run.toObject(nullptr));
    EXPECT_FALSE(run.toObject(run.grid.get()));  // a shape that is no point set, polyline set or surface
    for (float v : calctest::valuesOf(*run.property)) EXPECT_EQ(v, DISTANCE_OLD);
}

TEST(DistanceToObject, PolylinesGiveTheDistanceToTheirRefinedEdgesAndStayAsTheyWere) {
    DistanceRun run(unitGrid(Index3(5, 4, 3)));
    shared::Ptr<Polygons3> polygons = Polygons3::create();
    shared::Ptr<Polygon3> line = Polygon3::create();
    line->push_back(Vertex3(-2, 0.3, -1.2));
    line->push_back(Vertex3(7, 3.1, -0.4));
    shared::Ptr<Polygon3> closed = Polygon3::create();
    for (const Vertex3& p : {Vertex3(1, 1, -2), Vertex3(2, 1, -2), Vertex3(2, 2, -2)}) closed->push_back(p);
    closed->setClosed(true);
    polygons->add(line);
    polygons->add(closed);

    // One open line crossing the grid and a closed triangle at z -2.
    ASSERT_TRUE(run.toObject(polygons.get()));
    // The input lines still have 2 and 3 points, so any refinement is done on a copy.
    EXPECT_EQ(line->getSize(), 2);
    EXPECT_EQ(closed->getSize(), 3);
    // The refined copy's points lie on the edges: the distance is the one to the edges themselves.
    for (int n = 0; n < run.property->getSize(); ++n) {
        const Index3 c = run.grid->getGrid3().getCellFromCellIndex(n);
        const Vertex3 centre = run.grid->getCellCenter(c);
        // getClosest3 gives the nearest point on the set itself, the reference each cell must
        // match within 1e-5.
        const double exact = distance(centre, polygons->getClosest3(centre, nullptr, nullptr));
        EXPECT_NEAR(run.at(c), exact, 1e-5);
    }
    // A second run measures the same.
    const std::vector<float> first = calctest::valuesOf(*run.property);
    // Because the inputs were left unchanged, a repeat run gives identical floats.
    ASSERT_TRUE(run.toObject(polygons.get()));
    EXPECT_EQ(calctest::valuesOf(*run.property), first);
}

TEST(DistanceToObject, CancelEndsWithFalseAndBalancedScopes) {
    // Cancels after one and after two reports, first on the fault path and then on the point path;
    // each run must return false with balanced scopes.
    for (int after : {1, 2}) {
        ms::RecordingSink sink;
        ms::ScopedSink installed(sink);
        sink.cancelAfter(after);
        DistanceRun run(fixtures::makeFaultedGrid(Index3(4, 3, 4), Vertex3(1, 1, 1), 2, 0.25, Vertex3(0, 0, 0)));
        MakePropertyAlg_ValueDistanceToObject faults(*run.grid);
        EXPECT_FALSE(calctest::run(faults, run.settings.get(), run.property.get()));
        EXPECT_TRUE(sink.isBalanced());
        shared::Ptr<Points3> points = Points3::create();
        points->push_back(Vertex3(0, 0, 0));
        // Clearing the sink and calling cancelAfter again re-arms the cancel for the second
        // calculator.
        sink.clear();
        sink.cancelAfter(after);
        EXPECT_FALSE(run.toObject(points.get()));
        EXPECT_TRUE(sink.isBalanced());
    }
}

}  // namespace
