// Layer, depth and surface trends read per cell: the layer and depth ranges, undefined depths and
// positions, and the failures of their create functions.
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/properties/SurfaceTrendProperty.h"
#include "celloria/properties/SurfaceTrendPropertyOptimized.h"
#include "celloria/properties/VerticalTrendProperty.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Surface.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

namespace {

// Builds a two-point Function2 from (x0, y0) to (x1, y1); the tests read it as the straight line
// between them, e.g. line(0, 0, 4, 40) rises by 10 per unit of x.
shared::Ptr<Function2> line(double x0, double y0, double x1, double y1) {
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(x0, y0);
    f->addPoint(x1, y1);
    return f;
}

// ---- layer trends ----

TEST(VerticalTrendProperty, LayerTrendReadsItsLayersOnly) {
    shared::Ptr<Function2> f = line(0.0, 0.0, 4.0, 40.0);
    shared::Ptr<VerticalTrendProperty> p =
        VerticalTrendProperty::create(f.get(), propEnums::TREND_LAYER, 3, 7, nullptr);
    ASSERT_TRUE(p);
    // The five layers 3..7 take five samples spread evenly over the function's x range 0..4, one
    // unit apart, so the stored values step by 10 from 0 to 40.
    EXPECT_EQ(p->getTrendKData(), FloatVector({0.0f, 10.0f, 20.0f, 30.0f, 40.0f}));
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 3)), 0.0f);
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 7)), 40.0f);
    // Layers just outside 3..7 read FLT_MAX, and so does INT_MIN, whose distance to kTop does not
    // fit in an int.
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 2)), FLT_MAX);
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 8)), FLT_MAX);
    EXPECT_EQ(p->getAtCell(Index3(0, 0, INT_MIN)), FLT_MAX);
    // Without a grid the size is the node size (1, 1, kBase): no cells in I and J.
    EXPECT_EQ(p->getNode3Size(), Index3(0, 0, 7));
    EXPECT_EQ(p->getSize(), 0);
    EXPECT_EQ(p->getVirtualAt(0), FLT_MAX);

    // Built once: a later change of the function does not reach it.
    f->addPoint(5.0, 0.0);
    // The samples were taken at create, so the point added above at x = 5 leaves layer 7 at 40.
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 7)), 40.0f);

    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(2, 2, 9), Vertex3(10.0, 10.0, 10.0));
    shared::Ptr<VerticalTrendProperty> sized =
        VerticalTrendProperty::create(f.get(), propEnums::TREND_LAYER, 3, 7, grid.get());
    // The 2 x 2 x 9 cell grid gives 2 * 2 * 9 = 36 cells, so the grid now sets the size.
    EXPECT_EQ(sized->getSize(), 36);
    // Linear index 12 is k * (2 * 2) with k = 3, the cell (0, 0, 3), which reads the first sample,
    // f(0) = 0.
    EXPECT_EQ(sized->getVirtualAt(3 * 4), 0.0f);  // (0, 0, 3)
}

TEST(VerticalTrendProperty, LayerTrendRefusesReversedOrUndefinedLayers) {
    shared::Ptr<Function2> f = line(0.0, 0.0, 4.0, 40.0);
    // Refused: kTop above kBase, INT_MAX as either layer bound (the undefined layer in these
    // cases), and a null function.
    EXPECT_FALSE(VerticalTrendProperty::create(f.get(), propEnums::TREND_LAYER, 7, 3, nullptr));
    EXPECT_FALSE(VerticalTrendProperty::create(f.get(), propEnums::TREND_LAYER, INT_MAX, INT_MAX, nullptr));
    EXPECT_FALSE(VerticalTrendProperty::create(f.get(), propEnums::TREND_LAYER, 0, INT_MAX, nullptr));
    EXPECT_FALSE(VerticalTrendProperty::create(nullptr, propEnums::TREND_LAYER, 0, 3, nullptr));
    // One layer is enough here: the value of the function's middle.
    shared::Ptr<VerticalTrendProperty> one =
        VerticalTrendProperty::create(f.get(), propEnums::TREND_LAYER, 2, 2, nullptr);
    ASSERT_TRUE(one);
    // A layer trend accepts a single layer, unlike createKTrend, whose OneLayer case below is
    // refused.
    EXPECT_EQ(one->getTrendKData(), FloatVector({20.0f}));
}

// One argument set for createKTrend: the layer range, the node size, whether a function is passed,
// and whether create must succeed.
struct KTrendCase {
    const char* name;
    int kTop;
    int kBase;
    Index3 nodeSize;
    bool withFunction;
    bool ok;
};

using fixtures::PrintTo;

class CreateKTrend : public testing::TestWithParam<KTrendCase> {};

TEST_P(CreateKTrend, ChecksItsArguments) {
    const KTrendCase& c = GetParam();
    // The function runs from 1 at x = 0 to 2 at x = 1, so any trend that is built must start at
    // 1.0 and end at 2.0, whatever its layer count.
    shared::Ptr<Function2> f = line(0.0, 1.0, 1.0, 2.0);
    shared::Ptr<VerticalTrendProperty> p =
        VerticalTrendProperty::createKTrend(c.withFunction ? f.get() : nullptr, c.kTop, c.kBase, c.nodeSize);
    EXPECT_EQ(bool(p), c.ok);
    if (!p) return;
    EXPECT_EQ(p->getNode3Size(), c.nodeSize);
    // One sample per layer from kTop to kBase inclusive, e.g. 3 samples for layers 1..3.
    EXPECT_EQ(p->getTrendKData().size(), size_t(c.kBase - c.kTop + 1));
    EXPECT_EQ(p->getTrendKData().front(), 1.0f);
    EXPECT_EQ(p->getTrendKData().back(), 2.0f);
}

// With a node size of 4 in k the last accepted kBase is 3, and kBase = 4 is refused; at least two
// layers are needed; INT_MIN to 1 would count 1 - INT_MIN + 1 = 2^31 + 2 layers, more than an int
// holds. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Arguments, CreateKTrend,
                         testing::Values(KTrendCase{"TwoLayers", 0, 1, Index3(3, 3, 4), true, true},
                                         KTrendCase{"BaseAtTheLastNodeLayerButOne", 1, 3, Index3(3, 3, 4), true, true},
                                         KTrendCase{"OneLayer", 2, 2, Index3(3, 3, 4), true, false},
                                         KTrendCase{"Reversed", 3, 1, Index3(3, 3, 4), true, false},
                                         KTrendCase{"BaseAtTheNodeCount", 1, 4, Index3(3, 3, 4), true, false},
                                         KTrendCase{"UndefinedNodeSize", 0, 1, Index3(3, UNDEF_INT, 4), true, false},
                                         KTrendCase{"UndefinedTop", INT_MAX, 1, Index3(3, 3, 4), true, false},
                                         KTrendCase{"UndefinedBase", 0, INT_MAX, Index3(3, 3, 4), true, false},
                                         KTrendCase{"NoFunction", 0, 1, Index3(3, 3, 4), false, false},
                                         KTrendCase{"LayerCountBeyondInt", INT_MIN, 1, Index3(3, 3, 4), true, false}),
                         [](const testing::TestParamInfo<KTrendCase>& info) { return std::string(info.param.name); });

// Copies the default proportion of one DanZoneStyle, made once for all calls, and replaces the
// copy's probabilities, so each call starts from the same curve and the shared style is not
// changed.
DanFaciesProportion curveOf(const DoubleVector& values) {
    static const shared::Ptr<DanZoneStyle> style = DanZoneStyle::create();
    DanFaciesProportion curve = style->getProportion();
    curve.getProbabilities() = values;
    return curve;
}

TEST(VerticalTrendProperty, DanKTrendTakesTheCurveOfTheRightLength) {
    CString message = "old";
    shared::Ptr<VerticalTrendProperty> one =
        VerticalTrendProperty::createDanKTrend(curveOf({0.25}), 2, 2, Index3(2, 2, 5), message);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->getTrendKData(), FloatVector({0.25f}));
    EXPECT_EQ(one->getAtCell(Index3(0, 0, 2)), 0.25f);
    EXPECT_EQ(one->getAtCell(Index3(0, 0, 3)), FLT_MAX);
    // Success clears the message, which held "old" before the call.
    EXPECT_TRUE(message.IsEmpty());

    shared::Ptr<VerticalTrendProperty> four =
        VerticalTrendProperty::createDanKTrend(curveOf({0.1, 0.2, 0.3, 0.4}), 1, 4, Index3(2, 2, 6), message);
    ASSERT_TRUE(four);
    EXPECT_EQ(four->getAtCell(Index3(0, 0, 4)), 0.4f);
    // The node size 2 x 2 x 6 holds 1 x 1 x 5 cells, so the size is 5; layer 4 reads the last
    // value, 0.4.
    EXPECT_EQ(four->getSize(), 5);

    message = "old";
    // A curve of 6 values for the 4 layers 1..4 is refused, and the message names both counts.
    EXPECT_FALSE(VerticalTrendProperty::createDanKTrend(curveOf({0.1, 0.2, 0.3, 0.4, 0.5, 0.6}), 1, 4, Index3(2, 2, 6),
                                                        message));
    EXPECT_STREQ(message,
                 "The number of layers has changed from 6 to 4.\nYou should re-examine the vertical "
                 "probabilities in the Data analysis.");

    // The other failures leave the message empty.
    const struct {
        DoubleVector values;
        int kTop, kBase;
        Index3 nodeSize;
    } failures[] = {{{}, 0, 0, Index3(2, 2, 5)},
                    {{0.5}, INT_MAX, INT_MAX, Index3(2, 2, 5)},
                    {{0.5, 0.5}, 3, 2, Index3(2, 2, 5)},
                    {{0.5}, 5, 5, Index3(2, 2, 5)},
                    {{0.5}, 0, 0, Index3()}};
    // Each failing input runs with the message reset to "old": an empty curve, undefined layers, a
    // reversed range, layer 5 at the node count 5 and a default node size, all refused without any
    // text.
    for (const auto& f : failures) {
        message = "old";
        EXPECT_FALSE(VerticalTrendProperty::createDanKTrend(curveOf(f.values), f.kTop, f.kBase, f.nodeSize, message));
        EXPECT_TRUE(message.IsEmpty());
    }
}

// ---- depth trends ----

// A one-column grid of 10 m layers whose top lies at `top` (elevation): layer k has its centre at
// top - 5 - 10 k.
shared::Ptr<PillarGrid2> layeredColumn(double top, int layers) {
    // One cell of 10 x 10 m in plan per layer, with the origin moved to elevation top.
    return fixtures::makeBoxGrid(Index3(1, 1, layers), Vertex3(10.0, 10.0, 10.0), Vertex3(0.0, 0.0, top));
}

TEST(VerticalTrendProperty, DepthTrendReadsInsideTheFunctionRangeOnly) {
    // The function runs from 1 at 1000 to 3 at 2000, a rise of 0.002 per unit.
    shared::Ptr<Function2> f = line(1000.0, 1.0, 2000.0, 3.0);
    shared::Ptr<PillarGrid2> below = layeredColumn(1004.5, 1);  // centre 999.5
    shared::Ptr<PillarGrid2> atEnd = layeredColumn(2005.0, 2);  // centres 2000 and 1990
    shared::Ptr<VerticalTrendProperty> p1 =
        VerticalTrendProperty::create(f.get(), propEnums::TREND_DEPTH, 0, 0, below.get());
    shared::Ptr<VerticalTrendProperty> p2 =
        VerticalTrendProperty::create(f.get(), propEnums::TREND_DEPTH, 0, 0, atEnd.get());
    ASSERT_TRUE(p1 && p2);
    // The function is read at the cell centre: 999.5 lies below 1000, outside the range, so it is
    // undefined, while 2000 gives 3 and 1990 gives 1 + 0.002 * 990 = 2.98.
    EXPECT_EQ(p1->getAtCell(Index3(0, 0, 0)), FLT_MAX);
    EXPECT_EQ(p2->getAtCell(Index3(0, 0, 0)), 3.0f);
    EXPECT_FLOAT_EQ(p2->getAtCell(Index3(0, 0, 1)), 2.98f);
    EXPECT_EQ(p2->getSize(), 2);
    EXPECT_EQ(p2->getAtCell(Index3(0, 0, 2)), FLT_MAX);  // no such cell: no depth
}

TEST(VerticalTrendProperty, DistanceTrendsMeasureFromTheReferenceLayer) {
    shared::Ptr<Function2> f = line(0.0, 1.0, 100.0, 201.0);  // f(20) = 41
    shared::Ptr<PillarGrid2> grid = layeredColumn(-1000.0, 6);
    // BELOW_TOP measures from the layer passed as kTop (1 here) and ABOVE_BASE from the layer
    // passed as kBase (4 below); the other bound is 0 in each.
    shared::Ptr<VerticalTrendProperty> belowTop =
        VerticalTrendProperty::create(f.get(), propEnums::TREND_BELOW_TOP, 1, 0, grid.get());
    shared::Ptr<VerticalTrendProperty> aboveBase =
        VerticalTrendProperty::create(f.get(), propEnums::TREND_ABOVE_BASE, 0, 4, grid.get());
    ASSERT_TRUE(belowTop && aboveBase);
    // With 10 m layers, cell 3 lies (3 - 1) * 10 = 20 m below layer 1 and reads f(20) = 41; layer
    // 1 itself is 0 m away and reads f(0) = 1.
    EXPECT_FLOAT_EQ(belowTop->getAtCell(Index3(0, 0, 3)), 41.0f);
    EXPECT_FLOAT_EQ(belowTop->getAtCell(Index3(0, 0, 1)), 1.0f);
    EXPECT_EQ(belowTop->getAtCell(Index3(0, 0, 0)), FLT_MAX);  // -10: above the function's range
    // Cell 2 lies (4 - 2) * 10 = 20 m above layer 4 and reads 41; cell 5 is 10 m below it, a
    // distance of -10, outside the range.
    EXPECT_FLOAT_EQ(aboveBase->getAtCell(Index3(0, 0, 2)), 41.0f);
    EXPECT_EQ(aboveBase->getAtCell(Index3(0, 0, 5)), FLT_MAX);

    // A reference layer outside the grid has no depth.
    shared::Ptr<VerticalTrendProperty> outside =
        VerticalTrendProperty::create(f.get(), propEnums::TREND_BELOW_TOP, 9, 0, grid.get());
    EXPECT_EQ(outside->getAtCell(Index3(0, 0, 3)), FLT_MAX);
    // A type outside 0..3 reads undefined.
    shared::Ptr<VerticalTrendProperty> unknown =
        VerticalTrendProperty::create(f.get(), propEnums::TrendType(4), 0, 4, grid.get());
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->getAtCell(Index3(0, 0, 3)), FLT_MAX);
}

TEST(VerticalTrendProperty, DepthTrendsNeedAGridAndAFunctionWithPoints) {
    shared::Ptr<Function2> f = line(0.0, 1.0, 100.0, 201.0);
    shared::Ptr<PillarGrid2> grid = layeredColumn(-1000.0, 3);
    for (propEnums::TrendType type :
         {propEnums::TREND_DEPTH, propEnums::TREND_BELOW_TOP, propEnums::TREND_ABOVE_BASE}) {
        // For each of the three depth types, create fails with no grid and with no function.
        EXPECT_FALSE(VerticalTrendProperty::create(f.get(), type, 0, 2, nullptr));
        EXPECT_FALSE(VerticalTrendProperty::create(nullptr, type, 0, 2, grid.get()));
    }
    // A function without points has no range: the read is undefined, not a read past its end.
    shared::Ptr<Function2> empty = Function2::create();
    shared::Ptr<VerticalTrendProperty> p =
        VerticalTrendProperty::create(empty.get(), propEnums::TREND_BELOW_TOP, 0, 2, grid.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 1)), FLT_MAX);
    // The grid is held by the trend.
    const int refs = grid->getRefCount();
    {
        const VerticalTrendProperty copy(*p);
        // Copying the trend takes one more reference on the grid, and destroying the copy gives it
        // back.
        EXPECT_EQ(grid->getRefCount(), refs + 1);
    }
    EXPECT_EQ(grid->getRefCount(), refs);
}

// ---- surface trends ----

// The plane z = 0.5 x + 100 on a lattice wide enough for the test grids (bilinear: exact on a plane).
shared::Ptr<Surface> planeSurface() {
    // The lattice starts at -1000 with 50 m steps over 61 nodes, so it covers -1000..2000 in x and
    // y; each node holds 0.5 x + 100.
    shared::Ptr<Surface> s = Surface::create(Vertex2(-1000.0, -1000.0), 50.0, 50.0, 61, 61);
    for (int j = 0; j < 61; ++j)
        for (int i = 0; i < 61; ++i) s->setAt(i, j, 0.5 * (-1000.0 + 50.0 * i) + 100.0);
    return s;
}

TEST(SurfaceTrendProperty, ReadsTheSurfaceAtEachCellCentre) {
    fixtures::GridSpec spec;
    spec.cells = Index3(3, 2, 3);
    spec.tilt = Vertex2(0.5, 0.2);  // sloping pillars: the centres of a column differ in x
    shared::Ptr<PillarGrid2> grid = fixtures::makeGrid(spec);
    shared::Ptr<Surface> surface = planeSurface();
    shared::Ptr<SurfaceTrendProperty> p = SurfaceTrendProperty::create(surface.get(), grid.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getSurface(), surface.get());
    // 3 x 2 x 3 cells gives 18.
    EXPECT_EQ(p->getSize(), 18);
    for (int n = 0; n < p->getSize(); ++n) {
        // Linear index n is turned back into its cell, and the expected value is the plane at that
        // cell's centre.
        const Vertex3 c = grid->getCellCenter(grid->getGrid3().getCellFromCellIndex(n));
        EXPECT_FLOAT_EQ(p->getVirtualAt(n), float(0.5 * c.x + 100.0)) << n;
    }
    EXPECT_NE(p->getAtCell(Index3(0, 0, 0)), p->getAtCell(Index3(0, 0, 2)));
    // I = 5 lies past the 3 cells in I, so it reads undefined.
    EXPECT_EQ(p->getAtCell(Index3(5, 0, 0)), FLT_MAX);
}

TEST(SurfaceTrendProperty, WithoutGridOrSurfaceReadsUndefined) {
    shared::Ptr<Surface> surface = planeSurface();
    shared::Ptr<SurfaceTrendProperty> noGrid = SurfaceTrendProperty::create(surface.get(), nullptr);
    ASSERT_TRUE(noGrid);
    EXPECT_EQ(noGrid->getSize(), 0);
    EXPECT_EQ(noGrid->getAtCell(Index3(0, 0, 0)), FLT_MAX);
    EXPECT_EQ(noGrid->getVirtualAt(0), FLT_MAX);
    double value = -1.0;
    // With no grid the read fails and sets value to 0 instead of leaving the -1 it held.
    EXPECT_FALSE(noGrid->simGetFloatPropValue(0, value));
    EXPECT_EQ(value, 0.0);

    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(2, 2, 1), Vertex3(10.0, 10.0, 10.0));
    shared::Ptr<SurfaceTrendProperty> noSurface = SurfaceTrendProperty::create(nullptr, grid.get());
    ASSERT_TRUE(noSurface);
    // Without a surface create still succeeds, but reads are undefined.
    EXPECT_EQ(noSurface->getVirtualAt(0), FLT_MAX);
}

// A column grid of 4 x 3 nodes, 100 m apart from (0, 0).
shared::Ptr<RegValGrid2> columnGrid() {
    return RegValGrid2::create(Index2(4, 3), Window2(Vertex2(0.0, 0.0), Vertex2(300.0, 200.0)), Angle::null());
}

TEST(SurfaceTrendPropertyOptimized, SamplesEachColumnOnce) {
    shared::Ptr<Surface> surface = planeSurface();
    shared::Ptr<RegValGrid2> columns = columnGrid();
    // Column node (1, 2) is made undefined.
    columns->setNodeDefAt(Index2(1, 2), false);
    // A surface that ends before the last node column.
    shared::Ptr<Surface> narrow = Surface::create(Vertex2(-1000.0, -1000.0), 50.0, 50.0, 25, 61);
    for (int j = 0; j < 61; ++j)
        for (int i = 0; i < 25; ++i) narrow->setAt(i, j, 7.0);

    shared::Ptr<SurfaceTrendPropertyOptimized> p =
        SurfaceTrendPropertyOptimized::create(surface.get(), columns.get(), 5);
    ASSERT_TRUE(p);
    // The 4 x 3 column nodes act as cells, times 5 layers: 4 * 3 * 5 = 60; the node size adds one
    // in each direction, (5, 4, 6).
    EXPECT_EQ(p->getSize(), 60);
    EXPECT_EQ(p->getNode3Size(), Index3(5, 4, 6));
    for (int k = 0; k < 5; ++k) {
        // Each column reads the plane at its node for every layer: (200, 100) gives 0.5 * 200 +
        // 100 = 200, (0, 0) gives 100, and the undefined node reads 0, not FLT_MAX.
        EXPECT_EQ(p->getAtCell(Index3(2, 1, k)), 200.0f);  // node (200, 100)
        EXPECT_EQ(p->getAtCell(Index3(0, 0, k)), 100.0f);
        EXPECT_EQ(p->getAtCell(Index3(1, 2, k)), 0.0f);  // undefined node
    }
    EXPECT_EQ(p->getAtCell(Index3(4, 0, 0)), FLT_MAX);  // outside the matrix

    shared::Ptr<SurfaceTrendPropertyOptimized> cut =
        SurfaceTrendPropertyOptimized::create(narrow.get(), columns.get(), 1);
    EXPECT_EQ(cut->getAtCell(Index3(0, 0, 0)), 7.0f);
    // Column I = 3 at x = 300 lies past the narrow surface, so it reads 0 like an undefined node.
    EXPECT_EQ(cut->getAtCell(Index3(3, 0, 0)), 0.0f);  // the surface is undefined there

    // Sampled when built: a later change of the surface does not reach it; a copy shares the matrix.
    surface->setAt(24, 22, -5.0);  // the node at (200, 100)
    EXPECT_EQ(p->getAtCell(Index3(2, 1, 0)), 200.0f);
    const SurfaceTrendPropertyOptimized copy(*p);
    // The copy holds the same values matrix pointer as the original.
    EXPECT_EQ(copy.getValues().get(), p->getValues().get());
}

TEST(SurfaceTrendPropertyOptimized, CreateNeedsSurfaceAndColumns) {
    shared::Ptr<Surface> surface = planeSurface();
    shared::Ptr<RegValGrid2> columns = columnGrid();
    // Refused: a null surface, null columns, and a layer count of -1 or INT_MAX.
    EXPECT_FALSE(SurfaceTrendPropertyOptimized::create(nullptr, columns.get(), 5));
    EXPECT_FALSE(SurfaceTrendPropertyOptimized::create(surface.get(), nullptr, 5));
    EXPECT_FALSE(SurfaceTrendPropertyOptimized::create(surface.get(), columns.get(), -1));
    EXPECT_FALSE(SurfaceTrendPropertyOptimized::create(surface.get(), columns.get(), INT_MAX));
}

}  // namespace
