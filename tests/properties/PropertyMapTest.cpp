/*
 * Checks FloatProperty::findMap, which fills the nodes of a 2D position grid from a property on a
 * pillar grid, one map type per call. Small hand-built columns pin single values: the
 * thickness-weighted mean, sums, amounts per area, code top and base surfaces and level crossings.
 * Further tests cover node expansion, kept definitions, refused inputs, a failing allocation and
 * cancelling. A last test builds seeded random scenes and compares per-type totals of the maps
 * with stored golden numbers, so a change in node values, in which nodes are defined, or in the
 * order of the random draws shows up there.
 */
#include "celloria/properties/FloatProperty.h"

#include "celloria/properties/PropertyFilter.h"
#include "host/grid2d/PosGrid2.h"
#include "host/util/AllocationGuard.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/properties/PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// One 10 x 10 column of two layers, 1 and 3 thick, top at z = -1000 (so the layers span [-1001, -1000]
// and [-1004, -1001]), holding 10 in the upper and 20 in the lower cell.
struct Column {
    // The layer thicknesses override the nominal cell height of 1, so the lower cell is 3 thick.
    // The lambda gives cell k == 0 the value 10 and cell k == 1 the value 20.
    explicit Column(const Vertex3& origin = Vertex3(0.0, 0.0, -1000.0), Vertex2 tilt = Vertex2(0.0, 0.0)) {
        fixtures::GridSpec spec;
        spec.cells = Index3(1, 1, 2);
        spec.cellSize = Vertex3(10.0, 10.0, 1.0);
        spec.origin = origin;
        spec.layerThickness = {1.0, 3.0};
        spec.tilt = tilt;
        grid = fixtures::makeGrid(spec);
        property =
            proptest::makeFloat(Index3(1, 1, 2), nullptr, [](const Index3& c) { return c.k == 0 ? 10.0f : 20.0f; });
    }

    // Nodes at 2.5 and 7.5 inside the column, and a third row and column outside it at 12.5.
    shared::Ptr<PosGrid2> makeMap() const {
        // The 3 x 3 nodes are 5 apart and start 2.5 inside the low corner. Offsets 2.5 and 7.5
        // fall in the 10 wide column and 12.5 falls outside it, so nodes with index 2 have no cell
        // beneath them.
        return PosGrid2::create(Index2(3, 3), Vertex2(grid->getLimit().lo.x + 2.5, grid->getLimit().lo.y + 2.5), 5.0,
                                5.0);
    }

    // Forwards to findMap with no filter and default LinearUnit values, with the offset as the
    // last argument. The defaults give a plain map with no kept definitions and no expansion.
    bool find(PosGrid2* map, propEnums::MapType type, int code = 0, double offset = 0.0, bool keep = false,
              int expand = 0, unitsKit::DepthUnit depth = unitsKit::DEPTH_METER) const {
        return property->findMap(map, grid.get(), PropertyFilter::null(), type, code, keep, expand, depth, LinearUnit(),
                                 LinearUnit(), offset);
    }

    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> property;
};

TEST(PropertyMap, ThicknessWeightedMean) {
    const Column column;
    shared::Ptr<PosGrid2> map = column.makeMap();
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_AVERAGE));
    // (10 * 1 + 20 * 3) / (1 + 3) = 70 / 4 = 17.5, so each value is weighted by its cell's
    // thickness rather than counted once.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(i, j)), 17.5) << i << j;
    // Nodes at offset 12.5 lie beyond the column and stay undefined.
    EXPECT_FALSE(map->isNodeDefAt(Index2(2, 0)));
    EXPECT_FALSE(map->isNodeDefAt(Index2(2, 2)));
}

// Map coordinates far from the origin and inclined pillars (every face triangle tried) give the same map.
TEST(PropertyMap, ThicknessWeightedMeanFarFromTheOriginOnInclinedPillars) {
    // Coordinates near 1e6 and 2e6 lose low digits in double arithmetic, so the expectations use a
    // tolerance instead of exact equality.
    const Column column(Vertex3(1.0e6, 2.0e6, -1000.0), Vertex2(0.01, 0.0));
    // Nodes at offsets 4 and 6 from the origin, 2 apart, lie near the middle of the 10 wide
    // column.
    shared::Ptr<PosGrid2> map = PosGrid2::create(Index2(1 + 1, 1 + 1), Vertex2(1.0e6 + 4.0, 2.0e6 + 4.0), 2.0, 2.0);
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_AVERAGE));
    EXPECT_NEAR(map->getDefValueAt(Index2(0, 0)), 17.5, 1e-9);
    EXPECT_NEAR(map->getDefValueAt(Index2(1, 1)), 17.5, 1e-9);
}

TEST(PropertyMap, SumsAndAmountsPerArea) {
    const Column column;
    shared::Ptr<PosGrid2> map = column.makeMap();
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_SUM));
    // A sum weights each value by its thickness, giving 70 at every node over the column.
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(1, 1)), 10.0 * 1.0 + 20.0 * 3.0);
    // Map type 7 has no named constant here, yet it yields the same 70 as MAP_SUM.
    ASSERT_TRUE(column.find(map.get(), static_cast<propEnums::MapType>(7)));
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(1, 1)), 70.0);

    // value * thickness / volume per cell: 10 * 1 / 100 + 20 * 3 / 300.
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_PER_AREA));
    // Dividing by the cell volume leaves value * thickness / area: 0.1 from the upper cell plus
    // 0.2 from the lower one.
    EXPECT_NEAR(map->getDefValueAt(Index2(0, 1)), 0.3, 1e-12);
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_PER_AREA, 0, 0.0, false, 0, unitsKit::DEPTH_FEET));
    // With depth in feet, the per-area value is divided by 0.3048 squared: 0.3 / 0.09290304 is
    // about 3.229.
    EXPECT_NEAR(map->getDefValueAt(Index2(0, 1)), 0.3 / (0.3048 * 0.3048), 1e-9);
}

TEST(PropertyMap, CodeSurfacesAndLevels) {
    const Column column;
    shared::Ptr<PosGrid2> map = column.makeMap();
    // Code 20 selects the lower cell, whose top is at -1001 and whose base is at -1004.
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_CODE_TOP, 20));
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(0, 0)), -1001.0);
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_CODE_BASE, 20));
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(0, 0)), -1004.0);
    // Code 10 selects the upper cell, whose top is the column top at -1000.
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_CODE_TOP, 10));
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(1, 0)), -1000.0);
    // No cell holds 30, so the node stays undefined.
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_CODE_TOP, 30));
    EXPECT_FALSE(map->isNodeDefAt(Index2(1, 0)));
    // Level: offset + value; only the upper cell (10) brings -1000.5 inside its interval.
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_LEVEL, 0, -1010.5));
    // The lower cell would give -1010.5 + 20 = -990.5, which lies above its interval [-1004,
    // -1001].
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(1, 1)), -1000.5);
    // Outside the column the level stays undefined.
    EXPECT_FALSE(map->isNodeDefAt(Index2(2, 1)));
}

TEST(PropertyMap, ExpandAndKeepDefinitions) {
    const Column column;
    shared::Ptr<PosGrid2> map = column.makeMap();
    // Here expand = 1 grows the defined area by one ring of nodes, so the outside corner (2, 2)
    // takes the column's 17.5.
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_AVERAGE, 0, 0.0, false, 1));
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(2, 2)), 17.5);  // one ring grown

    // Zero values are replaced from their neighbours while the node definitions stay as they were.
    shared::Ptr<FloatProperty> zeroTop =
        proptest::makeFloat(Index3(1, 1, 2), nullptr, [](const Index3&) { return 0.0f; });
    shared::Ptr<PosGrid2> zeros = column.makeMap();
    // With keep = true and every value zero, node (0, 0) over the column stays defined and the
    // outside node (2, 2) stays undefined.
    ASSERT_TRUE(zeroTop->findMap(zeros.get(), column.grid.get(), PropertyFilter::null(), propEnums::MAP_SUM, 0, true, 0,
                                 unitsKit::DEPTH_METER, LinearUnit(), LinearUnit(), 0.0));
    EXPECT_TRUE(zeros->isNodeDefAt(Index2(0, 0)));
    EXPECT_FALSE(zeros->isNodeDefAt(Index2(2, 2)));
}

TEST(PropertyMap, FailuresAndCancel) {
    const Column column;
    shared::Ptr<PosGrid2> map = column.makeMap();
    shared::Ptr<DefGrid3> otherMask = DefGrid3::create(Index3(2, 2, 2));
    // A 2 x 2 x 2 mask does not match the 1 x 1 x 2 property, so findMap returns false.
    EXPECT_FALSE(column.property->findMap(map.get(), column.grid.get(), PropertyFilter(otherMask.get()),
                                          propEnums::MAP_AVERAGE, 0, false, 0, unitsKit::DEPTH_METER, LinearUnit(),
                                          LinearUnit(), 0.0));
    // A null target map is also refused.
    EXPECT_FALSE(column.property->findMap(nullptr, column.grid.get(), PropertyFilter::null(), propEnums::MAP_AVERAGE, 0,
                                          false, 0, unitsKit::DEPTH_METER, LinearUnit(), LinearUnit(), 0.0));
    // The scoped guard installs the recording sink for the rest of the test, so findMap's messages
    // and progress calls are captured.
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    // The weights map of a mean cannot be made: reported, nothing mapped.
    {
        // The injector lives only in this block, so only this call meets the failing allocation.
        const sys::AllocationFaultInjector failing(1);
        EXPECT_FALSE(column.find(map.get(), propEnums::MAP_AVERAGE));
    }
    // Exactly one message was recorded, and it is of kind outOfMemory.
    EXPECT_EQ(sink.kinds(), std::vector<std::string>{"outOfMemory"});
    sink.clear();
    // With cancelling asked for after zero steps, findMap returns false but still closes the
    // progress it opened. The first recorded event is therefore a push and the last a pop.
    sink.cancelAfter(0);
    EXPECT_FALSE(column.find(map.get(), propEnums::MAP_AVERAGE));
    const std::vector<std::string> kinds = sink.kinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "pushProgress");
    EXPECT_EQ(kinds.back(), "popProgress");
}

// Seeded random scenes: faulted, pinched, wedged, rotated and inclined grids (some far from the origin)
// with inactive cells, values with gaps, optional masks and map lattices reaching past the grid.
struct Scene {
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> property;
    shared::Ptr<DefGrid3> mask;
    shared::Ptr<PosGrid2> map;
    // zTop is the z of the grid origin. thickness is twice the stacked nominal cell height.
    // drawCase draws level offsets within this range below zTop.
    double zTop = 0.0;
    double thickness = 0.0;
};

// Draws of a seeded engine, spelled out so that every standard library gives the same scenes.
struct Draw {
    explicit Draw(unsigned seed) : engine(seed) {}
    // Each 32-bit engine output is divided by 2^32 to land in [lo, hi). The mt19937 sequence is
    // fixed by the standard, while the standard distributions may differ between libraries.
    double uniform(double lo, double hi) { return lo + (hi - lo) * (double(engine()) / 4294967296.0); }
    // Both ends are inclusive: pick(1, 5) is engine() % 5 + 1, from 1 to 5.
    int pick(int lo, int hi) { return lo + int(engine() % uint32_t(hi - lo + 1)); }
    std::mt19937 engine;
};

// Every draw comes from one engine in a fixed order. Adding, removing or reordering a draw here
// changes all later scenes, every case drawn after them and the golden totals.
Scene makeScene(Draw& draw) {
    auto uniform = [&](double lo, double hi) { return draw.uniform(lo, hi); };
    auto pick = [&](int lo, int hi) { return draw.pick(lo, hi); };
    fixtures::GridSpec spec;
    // 1 to 5 cells along i and j, and 1 to 4 layers.
    spec.cells = Index3(pick(1, 5), pick(1, 5), pick(1, 4));
    spec.cellSize = Vertex3(uniform(20.0, 120.0), uniform(20.0, 120.0), uniform(1.0, 12.0));
    // Half the scenes sit near x = 1e6, y = 2e6, which tests large coordinates.
    const bool far = pick(0, 1) == 1;
    spec.origin = Vertex3(far ? 1.0e6 + uniform(0, 1e4) : uniform(-500, 500), far ? 2.0e6 : uniform(-500, 500),
                          -1000.0 - uniform(0, 500));
    // Rotation, the two dips and tilt each apply only to a drawn share of scenes; otherwise the
    // spec keeps its own values.
    if (pick(0, 2) == 0) spec.rotation = uniform(0.0, 90.0);
    if (pick(0, 1) == 1) spec.dipI = uniform(-0.1, 0.1);
    if (pick(0, 1) == 1) spec.dipJ = uniform(-0.1, 0.1);
    if (pick(0, 2) == 0) spec.tilt = Vertex2(uniform(-0.2, 0.2), uniform(-0.2, 0.2));
    // When drawn, each layer gets its own thickness, and one in five is zero so that some cells
    // pinch out.
    if (pick(0, 1) == 1) {
        for (int k = 0; k < spec.cells.k; ++k)
            spec.layerThickness.push_back(pick(0, 4) == 0 ? 0.0 : uniform(0.5, 15.0));
    }
    if (pick(0, 2) == 0) spec.wedge = uniform(0.3, 2.0);
    // A fault needs at least two columns along i. It is placed at 1 to cells.i - 1 with a throw of
    // up to 20 either way.
    if (spec.cells.i > 1 && pick(0, 1) == 1) {
        spec.faultI = pick(1, spec.cells.i - 1);
        spec.faultThrow = uniform(-20.0, 20.0);
    }
    // Zero to three inactive cells are drawn, and the same cell may be drawn twice.
    for (int n = pick(0, 3); n > 0; --n)
        spec.inactive.push_back(
            Index3(pick(0, spec.cells.i - 1), pick(0, spec.cells.j - 1), pick(0, spec.cells.k - 1)));

    Scene scene;
    scene.grid = fixtures::makeGrid(spec);
    scene.zTop = spec.origin.z;
    scene.thickness = spec.cellSize.z * spec.cells.k * 2.0;
    std::vector<float> values;
    // One value per cell in linear order. One in six is UNDEF_FLOAT; the rest are 1, 2 or 3, half
    // of them times 1.5.
    for (int n = 0, cells = spec.cells.i * spec.cells.j * spec.cells.k; n < cells; ++n)
        values.push_back(pick(0, 5) == 0 ? UNDEF_FLOAT : static_cast<float>(pick(1, 3)) * (pick(0, 1) ? 1.0f : 1.5f));
    // The lambda reads values and spec by reference, which works only because makeFloat calls it
    // before makeScene returns. The index runs i fastest, then j, then k: cell (1, 0, 1) of a 2 x
    // 3 lattice is (3 * 1 + 0) * 2 + 1 = 7.
    scene.property = proptest::makeFloat(spec.cells, nullptr, [&](const Index3& c) {
        return values[static_cast<size_t>((spec.cells.j * c.k + c.j) * spec.cells.i + c.i)];
    });
    if (pick(0, 1) == 1) {
        scene.mask = DefGrid3::create(spec.cells);
        // About three in four mask cells are defined.
        for (int n = 0; n < scene.mask->getNoCells(); ++n) scene.mask->setCellDefAt(n, pick(0, 3) != 0);
    }
    const Window3 box = scene.grid->getLimit();
    // Node spacing is 3 to 60, and the origin lies up to 50 before the grid's low corner. Each
    // node count is the number of spacings to the high corner plus 0 to 3, at least 2.
    const double dx = uniform(3.0, 60.0), dy = uniform(3.0, 60.0);
    const Vertex2 origin(box.lo.x - uniform(0.0, 50.0), box.lo.y - uniform(0.0, 50.0));
    const Index2 nodes(std::max(2, int((box.hi.x - origin.x) / dx) + pick(0, 3)),
                       std::max(2, int((box.hi.y - origin.y) / dy) + pick(0, 3)));
    scene.map = PosGrid2::create(nodes, origin, dx, dy);
    return scene;
}

// The options of one map of a scene, drawn after the scene.
struct MapCase {
    propEnums::MapType type;
    int code;
    bool keep;
    int expand;
    unitsKit::DepthUnit depth;
    double offset;
};

// Each case is drawn from the same engine right after its scene, one type after another, so each
// type's options depend on the draws made before it.
MapCase drawCase(Draw& draw, const Scene& scene, int type) {
    MapCase c;
    c.type = static_cast<propEnums::MapType>(type);
    c.code = draw.pick(1, 3);
    c.keep = draw.pick(0, 3) == 0;
    c.expand = draw.pick(0, 2);
    c.depth = draw.pick(0, 1) ? unitsKit::DEPTH_FEET : unitsKit::DEPTH_METER;
    // The offset lands between 2 and thickness + 2 below zTop.
    c.offset = scene.zTop - draw.uniform(0.0, scene.thickness) - 2.0;
    return c;
}

bool findMap(const Scene& scene, const MapCase& c, PosGrid2* map) {
    // Scenes without a mask pass a default-constructed filter.
    const PropertyFilter filter = scene.mask ? PropertyFilter(scene.mask.get()) : PropertyFilter();
    return scene.property->findMap(map, scene.grid.get(), filter, c.type, c.code, c.keep, c.expand, c.depth,
                                   LinearUnit(), LinearUnit(), c.offset);
}

// Per map type over the scenes of seeds 1..40: the defined nodes, the sum of their values, and the sum
// weighted by a pattern of the node index (which moves when a value lands on another node). The values
// are those of the map code before its accumulation was reshaped, which gave the same maps node for node.
TEST(PropertyMap, GoldenTotalsOverSeededRandomScenes) {
    struct Golden {
        int defined;
        double sum;
        double weighted;
    };
    // Rows are indexed by type + 1. These totals are tied to the exact draw order of makeScene and
    // drawCase.
    const Golden golden[] = {
        {4644, 196477.68408221749, 1379666.5067441342},    // -1: a sum
        {6351, 16509.222531121675, 115465.58890756601},    // mean
        {4644, 35.990552888129024, 252.71491920124259},    // amount per area
        {4644, 196477.68408221749, 1379666.5067441342},    // sum
        {1866, -2235404.4523277921, -15660952.039441245},  // code top
        {1970, -2323966.7285521734, -16383443.219697375},  // code base
        {1183, -1384222.5713098655, -9717561.0300279967},  // level
        {4644, 196477.68408221749, 1379666.5067441342},    // 6: a sum
        {4644, 196477.68408221749, 1379666.5067441342},    // 7: a sum
    };
    Golden totals[9] = {};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Draw draw(seed);
        const Scene scene = makeScene(draw);
        // Types -1 to 7 are tried, nine in all, including values without named constants.
        for (int type = -1; type <= 7; ++type) {
            const MapCase c = drawCase(draw, scene, type);
            // Each type starts from a fresh duplicate of the scene's lattice, so no earlier result
            // carries over.
            shared::Ptr<PosGrid2> map = PosGrid2::duplicate(scene.map.get());
            ASSERT_TRUE(findMap(scene, c, map.get()));
            Golden& g = totals[type + 1];
            const Index2 counts = map->getNodeCounts();
            for (int j = 0; j < counts.j; ++j)
                for (int i = 0; i < counts.i; ++i) {
                    const double v = map->getDefValueAt(Index2(i, j));
                    if (!isDef(v)) continue;
                    ++g.defined;
                    g.sum += v;
                    // The weights run from 1 to 13 as (i + 7 j) mod 13. A value moved to another
                    // node changes this total even when the count and the sum stay the same.
                    g.weighted += v * (1 + (i + 7 * j) % 13);
                }
        }
    }
    for (int t = 0; t < 9; ++t) {
        SCOPED_TRACE(testing::Message() << "type " << t - 1);
        EXPECT_EQ(totals[t].defined, golden[t].defined);
        // A relative tolerance of 1e-9 allows only rounding-level drift in the totals.
        EXPECT_NEAR(totals[t].sum, golden[t].sum, 1e-9 * std::fabs(golden[t].sum));
        EXPECT_NEAR(totals[t].weighted, golden[t].weighted, 1e-9 * std::fabs(golden[t].weighted));
    }
}

}  // namespace
