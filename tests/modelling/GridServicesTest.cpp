// What the modelling framework relies on of the grid property model, where the property tests do not
// already show it: values written and read through the property base as the run's transformers and
// write-back do, cells that a compressed property does not store, the filter's layer range and limits as a
// run sets them, and the trend factories as the probability trends call them.
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/properties/SurfaceTrendPropertyOptimized.h"
#include "host/geometry/Grid3.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/Grid3IndexMap.h"
#include "host/shapes/Surface.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <string>

namespace {

constexpr float servicesUndefFloat = 3.4028235e38f;
const Index3 cells(3, 2, 2);

// A map of `cells` storing every cell but linear index 1.
shared::Ptr<Grid3IndexMap> mapWithoutCellOne() {
    shared::Ptr<DefGrid3> stored = DefGrid3::create(cells);
    stored->setAllCellDefs(true);
    stored->setCellDefAt(1, false);
    return Grid3IndexMap::create(*stored);
}

struct ServiceCase {
    const char* name;
    std::function<void()> check;
};

using fixtures::PrintTo;

class GridServices : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(GridServices, AsTheModellingRunUsesThem) { GetParam().check(); }

INSTANTIATE_TEST_SUITE_P(
    Services, GridServices,
    ::testing::Values(
        // An integer property written as floats through the base: rounded, halves away from zero; the
        // undefined float stores the undefined integer, which reads back as the undefined float.
        ServiceCase{"IntPropertyThroughTheBase",
                    [] {
                        shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(cells);
                        Property* base = codes.get();
                        base->setVirtualAt(0, 2.6f);
                        base->setVirtualAt(1, servicesUndefFloat);
                        base->setVirtualAt(2, std::numeric_limits<float>::quiet_NaN());
                        base->setAtCell(Index3(0, 1, 0), 4.5f);
                        EXPECT_EQ(base->getVirtualIntAt(0), 3);
                        EXPECT_EQ(base->getVirtualAt(0), 3.0f);
                        EXPECT_EQ(base->getVirtualIntAt(1), INT_MAX);
                        EXPECT_EQ(base->getVirtualAt(1), servicesUndefFloat);
                        EXPECT_EQ(base->getAtCell(Index3(2, 0, 0)), servicesUndefFloat);
                        EXPECT_EQ(codes->getIntAt(Index3(0, 1, 0)), 5);
                        EXPECT_FALSE(base->isCellDefAt(Index3(1, 0, 0)));
                    }},
        // A float property converts the undefined integer to the undefined float and back.
        ServiceCase{"FloatPropertyIntegerForms",
                    [] {
                        shared::Ptr<FloatProperty> values = FloatProperty::createByCellSize(cells);
                        values->setVirtualIntAt(0, INT_MAX);
                        values->setVirtualIntAt(1, 7);
                        values->setVirtualAt(2, 3.0e9f);
                        EXPECT_EQ(values->getVirtualAt(0), servicesUndefFloat);
                        EXPECT_EQ(values->getVirtualAt(1), 7.0f);
                        EXPECT_EQ(values->getVirtualIntAt(0), INT_MAX);
                        EXPECT_EQ(values->getVirtualIntAt(2), INT_MAX);
                    }},
        // A cell that the index map does not store reads undefined and is not written.
        ServiceCase{
            "CellsOutsideTheIndexMap",
            [] {
                shared::Ptr<Grid3IndexMap> map = mapWithoutCellOne();
                shared::Ptr<FloatProperty> values = FloatProperty::createByCellSize(cells, map.get());
                shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(cells, map.get());
                for (Property* p : {static_cast<Property*>(values.get()), static_cast<Property*>(codes.get())}) {
                    p->setVirtualAt(1, 5.0f);
                    p->setVirtualAt(0, 4.0f);
                    EXPECT_EQ(p->getVirtualAt(1), servicesUndefFloat);
                    EXPECT_EQ(p->getAtCell(Index3(1, 0, 0)), servicesUndefFloat);
                    EXPECT_EQ(p->getVirtualIntAt(1), INT_MAX);
                    EXPECT_EQ(p->getVirtualAt(0), 4.0f);
                }
            }},
        // The run's layer range is in force only with both ends; reversed ends are swapped; a new filter
        // stores UNDEF_INT for both.
        ServiceCase{"ZoneRangeOfARun",
                    [] {
                        PropertyFilter filter;
                        EXPECT_EQ(filter.getMinK(), INT_MAX);
                        EXPECT_EQ(filter.getMaxK(), INT_MAX);
                        filter.setInsideZone(INT_MAX, 1);
                        EXPECT_FALSE(filter.useZones());
                        EXPECT_TRUE(filter.isInsideZone(Index3(0, 0, 5)));
                        filter.setInsideZone(4, 1);
                        EXPECT_EQ(filter.getMinK(), 1);
                        EXPECT_EQ(filter.getMaxK(), 4);
                        EXPECT_FALSE(filter.isInsideZone(0));
                        EXPECT_TRUE(filter.isInsideZone(Index3(0, 0, 4)));
                    }},
        // findCellLimit takes a null pointer for the count; the range is clamped to the grid.
        ServiceCase{"CellLimitWithoutCount",
                    [] {
                        const Grid3 grid(Index3(3, 2, 4));
                        PropertyFilter filter;
                        filter.setInsideZone(-2, 9);
                        int ni = 0, nj = 0, kFirst = -1, kLast = -1;
                        filter.findCellLimit(&grid, &ni, &nj, &kFirst, &kLast, nullptr);
                        EXPECT_EQ(ni, 3);
                        EXPECT_EQ(nj, 2);
                        EXPECT_EQ(kFirst, 0);
                        EXPECT_EQ(kLast, 3);
                    }},
        // The areal trend of a probability trend is made with the grid's cell layer count: it then has the
        // grid's cells, one column per node of the cell-centre grid.
        ServiceCase{"ArealTrendOverTheCellLayers",
                    [] {
                        shared::Ptr<RegValGrid2> columns = RegValGrid2::createMatrix(Index2(3, 2));
                        shared::Ptr<Surface> surface = Surface::create(Vertex2(0.0, 0.0), 1.0, 1.0, 3, 2);
                        for (int j = 0; j < 2; ++j)
                            for (int i = 0; i < 3; ++i) surface->setAt(i, j, 0.25 * i);
                        shared::Ptr<SurfaceTrendPropertyOptimized> trend =
                            SurfaceTrendPropertyOptimized::create(surface.get(), columns.get(), cells.k);
                        ASSERT_TRUE(trend);
                        EXPECT_EQ(trend->getCell3Size(), cells);
                        EXPECT_EQ(trend->getAtCell(Index3(2, 1, 1)), 0.5f);
                        EXPECT_EQ(trend->getAtCell(Index3(3, 0, 0)), servicesUndefFloat);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
