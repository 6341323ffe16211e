/*
 * Tests PropertySurface, a surface built on another surface that reads a grid property at that
 * surface's heights, and FloatProperty::createSurface, which samples a property along a horizon
 * once per grid column. One fixture stacks four 10 high layers whose values equal their layer
 * index, under a flat horizon at 1007.5. The tests cover continuous and discrete sampling,
 * undefined and missing inputs, duplication, and what survives an archive round trip.
 */
#include "celloria/properties/PropertySurface.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid2d/PosGrid2.h"
#include "host/pillargrid/PillarGrid2.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"
#include "tests/properties/PropertyTestSupport.h"

using namespace proptest;

namespace {

// The surfaces' undefined marker, FLT_MAX widened to double.
constexpr double SURFACE_UNDEF = double(FLT_MAX);

struct LayeredGrid {
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<Surface> horizon;
    shared::Ptr<FloatProperty> floats;
    shared::Ptr<IntProperty> ints;

    // The grid top is at z 1020 and the layers descend by 10, so layer 0 spans 1010 to 1020 and
    // layer 1 spans 1000 to 1010.
    LayeredGrid() {
        const Index3 n(2, 2, 4);
        fixtures::GridSpec spec;
        spec.cells = n;
        spec.cellSize = Vertex3(10.0, 10.0, 10.0);
        spec.origin = Vertex3(1e6, 1e6, 1020.0);
        grid = fixtures::makeGrid(spec);
        // A quarter of a layer below the top of layer 1 (which spans z 1000 - 1010).
        horizon = Surface::create(Vertex2(1e6 - 10.0, 1e6 - 10.0), 10.0, 10.0, 5, 5);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) horizon->setAt(i, j, 1007.5);
        // Node (3, 2) lies at x = 1e6 + 20, y = 1e6 + 10, the point the first test uses for the
        // undefined case.
        horizon->setAt(3, 2, SURFACE_UNDEF);
        floats = makeFloat(n, nullptr, [](const Index3& c) { return float(c.k); });
        // The integer property holds the same layer index as the floats.
        ints = IntProperty::createByCellSize(n);
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) ints->setAtCell(Index3(i, j, k), float(k));
    }
};

}  // namespace

TEST(PropertySurface, SamplesTheGridAlongTheOtherSurface) {
    LayeredGrid g;
    const Vertex2 xy(1e6 + 5.0, 1e6 + 5.0);
    auto continuous = PropertySurface::create(g.horizon.get(), g.floats.get(), g.grid.get());
    // Continuous values interpolate between cell centres. Layer 0's centre at 1015 holds 0 and
    // layer 1's centre at 1005 holds 1, so z = 1007.5 gives (1015 - 1007.5) / 10 = 0.75.
    EXPECT_NEAR(continuous->interpolate(xy, nullptr, nullptr), 0.75, 1e-12);
    auto discrete = PropertySurface::create(g.horizon.get(), g.ints.get(), g.grid.get());
    // Discrete values are not interpolated: 1007.5 lies in layer 1, so the result is 1.
    EXPECT_EQ(discrete->interpolate(xy, nullptr, nullptr), 1.0);
    // Where the other surface is undefined, its value is passed on.
    EXPECT_EQ(continuous->interpolate(Vertex2(1e6 + 20.0, 1e6 + 10.0), nullptr, nullptr), SURFACE_UNDEF);
    // A missing property or a missing grid also yields the undefined value.
    EXPECT_EQ(PropertySurface::create(g.horizon.get(), nullptr, g.grid.get())->interpolate(xy, nullptr, nullptr),
              SURFACE_UNDEF);
    EXPECT_EQ(PropertySurface::create(g.horizon.get(), g.floats.get(), nullptr)->interpolate(xy, nullptr, nullptr),
              SURFACE_UNDEF);
    auto copy = PropertySurface::duplicate(continuous.get());
    ASSERT_TRUE(copy);
    EXPECT_NEAR(copy->interpolate(xy, nullptr, nullptr), 0.75, 1e-12);
    // Duplicating a plain Surface through PropertySurface::duplicate gives null.
    EXPECT_FALSE(PropertySurface::duplicate(g.horizon.get()));
}

TEST(PropertySurface, ArchiveHoldsTheSurfacePartOnly) {
    LayeredGrid g;
    auto s = PropertySurface::create(g.horizon.get(), g.floats.get(), g.grid.get());
    const auto bytes = storeToBytes([&](CArchive& ar) { s->Serialize(ar); });
    const auto plain = storeToBytes([&](CArchive& ar) { s->Surface::Serialize(ar); });
    // The full Serialize writes four more bytes than the Surface part, and the four leading bytes
    // are all zero.
    ASSERT_EQ(bytes.size(), plain.size() + 4);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 0);
    auto loaded = PropertySurface::create(g.horizon.get(), g.floats.get(), g.grid.get());
    loadFromBytes(bytes, [&](CArchive& ar) { loaded->Serialize(ar); });
    // After loading, the surface answers undefined at a point that sampled 0.75 before, so its
    // property and grid links do not survive loading.
    EXPECT_EQ(loaded->interpolate(Vertex2(1e6 + 5.0, 1e6 + 5.0), nullptr, nullptr), SURFACE_UNDEF);
}

TEST(VirtualPropertyCreateSurface, SamplesTheHorizonAtTheGridsColumns) {
    LayeredGrid g;
    // 4 x 4 nodes 10 apart cover the grid's 2 x 2 columns with a margin.
    auto horizon = PosGrid2::create(Index2(4, 4), Vertex2(1e6 - 10.0, 1e6 - 10.0), 10.0, 10.0);
    ASSERT_TRUE(horizon);
    ASSERT_TRUE(horizon->calculateByConstant(oper::AriOp::ADD, 1007.5));
    for (bool on : {true, false}) {
        // Runs with the third argument on and off. On interpolates to 0.75; off reads the cell at
        // the horizon, giving 1.
        auto values = g.floats->createSurface(g.grid.get(), horizon.get(), on);
        ASSERT_TRUE(values);
        // The result has one node per grid column, not one per horizon node.
        EXPECT_EQ(values->getNodeCounts(), Index2(2, 2));
        EXPECT_EQ(values->getNodePosition(Index2(1, 1)), Vertex2(1e6 + 20.0, 1e6 + 20.0));
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) EXPECT_NEAR(values->getDefValueAt(Index2(i, j)), on ? 0.75 : 1.0, 1e-12);
    }
    auto above = PosGrid2::create(Index2(4, 4), Vertex2(1e6 - 10.0, 1e6 - 10.0), 10.0, 10.0);
    ASSERT_TRUE(above->calculateByConstant(oper::AriOp::ADD, 5000.0));
    // A horizon at 5000 lies above the grid top at 1020, so no surface is made.
    EXPECT_FALSE(g.floats->createSurface(g.grid.get(), above.get(), true));
    EXPECT_FALSE(g.floats->createSurface(nullptr, horizon.get(), true));
    EXPECT_FALSE(g.floats->createSurface(g.grid.get(), nullptr, true));
}
