#include "celloria/properties/FloatProperty.h"

#include "celloria/properties/PropertyFilter.h"
#include "host/grid2d/PosGrid2.h"
#include "host/util/AllocationGuard.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/properties/PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// One 10 x 10 column of two layers, 1 and 3 thick, top at z = -1000 (so the layers span [-1001, -1000]
// and [-1004, -1001]), holding 10 in the upper and 20 in the lower cell.
struct Column {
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
        return PosGrid2::create(Index2(3, 3), Vertex2(grid->getLimit().lo.x + 2.5, grid->getLimit().lo.y + 2.5), 5.0,
                                5.0);
    }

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
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(i, j)), 17.5) << i << j;
    EXPECT_FALSE(map->isNodeDefAt(Index2(2, 0)));
    EXPECT_FALSE(map->isNodeDefAt(Index2(2, 2)));
}

// Map coordinates far from the origin and inclined pillars (every face triangle tried) give the same map.
TEST(PropertyMap, ThicknessWeightedMeanFarFromTheOriginOnInclinedPillars) {
    const Column column(Vertex3(1.0e6, 2.0e6, -1000.0), Vertex2(0.01, 0.0));
    shared::Ptr<PosGrid2> map = PosGrid2::create(Index2(1 + 1, 1 + 1), Vertex2(1.0e6 + 4.0, 2.0e6 + 4.0), 2.0, 2.0);
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_AVERAGE));
    EXPECT_NEAR(map->getDefValueAt(Index2(0, 0)), 17.5, 1e-9);
    EXPECT_NEAR(map->getDefValueAt(Index2(1, 1)), 17.5, 1e-9);
}

TEST(PropertyMap, SumsAndAmountsPerArea) {
    const Column column;
    shared::Ptr<PosGrid2> map = column.makeMap();
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_SUM));
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(1, 1)), 10.0 * 1.0 + 20.0 * 3.0);
    ASSERT_TRUE(column.find(map.get(), static_cast<propEnums::MapType>(7)));
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(1, 1)), 70.0);

    // value * thickness / volume per cell: 10 * 1 / 100 + 20 * 3 / 300.
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_PER_AREA));
    EXPECT_NEAR(map->getDefValueAt(Index2(0, 1)), 0.3, 1e-12);
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_PER_AREA, 0, 0.0, false, 0, unitsKit::DEPTH_FEET));
    EXPECT_NEAR(map->getDefValueAt(Index2(0, 1)), 0.3 / (0.3048 * 0.3048), 1e-9);
}

TEST(PropertyMap, CodeSurfacesAndLevels) {
    const Column column;
    shared::Ptr<PosGrid2> map = column.makeMap();
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_CODE_TOP, 20));
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(0, 0)), -1001.0);
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_CODE_BASE, 20));
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(0, 0)), -1004.0);
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_CODE_TOP, 10));
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(1, 0)), -1000.0);
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_CODE_TOP, 30));
    EXPECT_FALSE(map->isNodeDefAt(Index2(1, 0)));
    // Level: offset + value; only the upper cell (10) brings -1000.5 inside its interval.
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_LEVEL, 0, -1010.5));
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(1, 1)), -1000.5);
    EXPECT_FALSE(map->isNodeDefAt(Index2(2, 1)));
}

TEST(PropertyMap, ExpandAndKeepDefinitions) {
    const Column column;
    shared::Ptr<PosGrid2> map = column.makeMap();
    ASSERT_TRUE(column.find(map.get(), propEnums::MAP_AVERAGE, 0, 0.0, false, 1));
    EXPECT_DOUBLE_EQ(map->getDefValueAt(Index2(2, 2)), 17.5);  // one ring grown

    // Zero values are replaced from their neighbours while the node definitions stay as they were.
    shared::Ptr<FloatProperty> zeroTop =
        proptest::makeFloat(Index3(1, 1, 2), nullptr, [](const Index3&) { return 0.0f; });
    shared::Ptr<PosGrid2> zeros = column.makeMap();
    ASSERT_TRUE(zeroTop->findMap(zeros.get(), column.grid.get(), PropertyFilter::null(), propEnums::MAP_SUM, 0, true, 0,
                                 unitsKit::DEPTH_METER, LinearUnit(), LinearUnit(), 0.0));
    EXPECT_TRUE(zeros->isNodeDefAt(Index2(0, 0)));
    EXPECT_FALSE(zeros->isNodeDefAt(Index2(2, 2)));
}

TEST(PropertyMap, FailuresAndCancel) {
    const Column column;
    shared::Ptr<PosGrid2> map = column.makeMap();
    shared::Ptr<DefGrid3> otherMask = DefGrid3::create(Index3(2, 2, 2));
    EXPECT_FALSE(column.property->findMap(map.get(), column.grid.get(), PropertyFilter(otherMask.get()),
                                          propEnums::MAP_AVERAGE, 0, false, 0, unitsKit::DEPTH_METER, LinearUnit(),
                                          LinearUnit(), 0.0));
    EXPECT_FALSE(column.property->findMap(nullptr, column.grid.get(), PropertyFilter::null(), propEnums::MAP_AVERAGE, 0,
                                          false, 0, unitsKit::DEPTH_METER, LinearUnit(), LinearUnit(), 0.0));
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    // The weights map of a mean cannot be made: reported, nothing mapped.
    {
        const sys::AllocationFaultInjector failing(1);
        EXPECT_FALSE(column.find(map.get(), propEnums::MAP_AVERAGE));
    }
    EXPECT_EQ(sink.kinds(), std::vector<std::string>{"outOfMemory"});
    sink.clear();
    sink.cancelAfter(0);
    EXPECT_FALSE(column.find(map.get(), propEnums::MAP_AVERAGE));
    const std::vector<std::string> kinds = sink.kinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "pushProgress");
    EXPECT_EQ(kinds.back(), "popProgress");
}

}  // namespace
