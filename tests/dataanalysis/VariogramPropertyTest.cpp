// Variograms of grid properties: hand-computed curves of small grids, the property against its cell
// centres given as points, the layers the z influence searches, the well-log input and the failures.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "celloria/dataanalysis/VariogramAlg.h"
#include "celloria/dataanalysis/VariogramStyle.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/shapes/Points2.h"
#include "host/shapes/Points3.h"
#include "host/util/RecordingSink.h"
#include "tests/dataanalysis/DAVariogramTestSupport.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

shared::Ptr<VariogramStyle> propertySettings(int lags, double range, int inputType = 0) {
    shared::Ptr<VariogramStyle> s = VariogramStyle::create();
    s->setInputType(static_cast<propEnums::FilterType>(inputType));
    s->setLagsX(lags);
    s->setRangeX(range);
    s->useStandardize(false);
    return s;
}

shared::Ptr<FloatProperty> propertyOf(const PillarGrid2& grid, const std::vector<float>& values) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(grid.getCell3Size());
    for (size_t n = 0; n < values.size(); ++n) p->setVirtualAt(static_cast<int>(n), values[n]);
    return p;
}

std::vector<Vertex2> curveOf(const shared::Ptr<Shape>& result) {
    const auto* curve = dynamic_cast<const Points2*>(result.get());
    return curve ? curve->getPoints() : std::vector<Vertex2>();
}

void expectCurve(const shared::Ptr<Shape>& result, const std::vector<Vertex2>& expected, double tolerance = 1e-12) {
    const std::vector<Vertex2> curve = curveOf(result);
    ASSERT_EQ(curve.size(), expected.size());
    for (size_t n = 0; n < curve.size(); ++n) {
        EXPECT_DOUBLE_EQ(curve[n].x, expected[n].x) << n;
        EXPECT_NEAR(curve[n].y, expected[n].y, tolerance) << n;
    }
}

// Three 100 m cells in a row far from the origin valued 1, 2, 4: lags at 100 and 200.
TEST(VariogramProperty, RowOfThreeCells) {
    const auto grid = fixtures::makeBoxGrid(Index3(3, 1, 1), Vertex3(100.0, 100.0, 10.0), Vertex3(1e6, 2e6, -1000.0));
    const auto property = propertyOf(*grid, {1.0f, 2.0f, 4.0f});
    shared::Ptr<VariogramStyle> s = propertySettings(2, 200.0);
    VariogramAlg alg(s.get(), grid.get(), property.get(), nullptr, nullptr);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    shared::Ptr<Shape> result;
    ASSERT_TRUE(alg.executeForProperty(result, IntVector{0}));
    expectCurve(result, {{100.0, 1.25}, {200.0, 4.5}});
    EXPECT_EQ(sink.texts("progressText").at(0), "Making sample variogram");
    EXPECT_TRUE(sink.isBalanced());

    // The same cells as points give the same curve.
    shared::Ptr<Points3> centres = Points3::create();
    for (int i = 0; i < 3; ++i) {
        const Vertex3 c = grid->getCellCenter(Index3(i, 0, 0));
        centres->push_back(Vertex3(c.x, c.y, property->getVirtualAt(i)));
    }
    VariogramAlg byPoints(s.get());
    shared::Ptr<Shape> fromPoints;
    ASSERT_TRUE(byPoints.executeForPoints(centres.get(), fromPoints));
    EXPECT_EQ(curveOf(fromPoints), curveOf(result));
}

// One layer of a grid with holes and a mask: the property's bins and map are those of its defined,
// unmasked cell centres given as points. Rows of neighbouring columns are met once (by their positions).
struct VariogramPropertyCase {
    const char* name;
    bool map;
    bool isotropic;
    double compass;
    double band;
};

using fixtures::PrintTo;

class VariogramPropertyAsPoints : public ::testing::TestWithParam<VariogramPropertyCase> {};

TEST_P(VariogramPropertyAsPoints, MatchesItsCellCentres) {
    const VariogramPropertyCase& c = GetParam();
    const auto grid = fixtures::makeBoxGrid(Index3(13, 11, 1), Vertex3(50.0, 40.0, 10.0), Vertex3(1e6, 2e6, -1000.0));
    std::mt19937 random(5);
    std::vector<float> values;
    for (int n = 0; n < grid->getNoCells3(); ++n)
        values.push_back(random() % 9 == 0 ? UNDEF_FLOAT : static_cast<float>(random() % 40) / 4.0f);
    const auto property = propertyOf(*grid, values);
    const shared::Ptr<DefGrid3> mask = vartest::makeMask(*grid, 9);
    shared::Ptr<Points3> centres = Points3::create();
    for (int n = 0; n < grid->getNoCells3(); ++n) {
        if (!mask->isCellDefAt(n) || !isDef(values[static_cast<size_t>(n)])) continue;
        const Vertex3 p = grid->getCellCenter(grid->getGrid3().getCellFromCellIndex(n));
        centres->push_back(Vertex3(p.x, p.y, values[static_cast<size_t>(n)]));
    }
    shared::Ptr<VariogramStyle> s = propertySettings(4, 200.0);
    s->useStandardize(true);
    s->isIsotropic(c.isotropic);
    s->setOrientation(Angle::fromDegrees(c.compass));
    s->useBandWidth(c.band > 0.0);
    s->setBandWidth(c.band);
    if (c.map) {
        s->makeVariogramMap(true);
        s->setLagsY(3);
        s->setRangeY(150.0);
    }
    VariogramAlg byProperty(s.get(), grid.get(), property.get(), mask.get(), nullptr);
    VariogramAlg byPoints(s.get());
    shared::Ptr<Shape> fromProperty, fromPoints;
    ASSERT_TRUE(byProperty.executeForProperty(fromProperty, IntVector{0}));
    ASSERT_TRUE(byPoints.executeForPoints(centres.get(), fromPoints));
    EXPECT_FLOAT_EQ(byProperty.getVariance(), byPoints.getVariance());
    if (!c.map) {
        for (int b = 0; b < byProperty.getNumberOfBins(); ++b) {
            EXPECT_EQ(byProperty.getBinCount(b), byPoints.getBinCount(b)) << b;
            EXPECT_DOUBLE_EQ(byProperty.getBinSum(b), byPoints.getBinSum(b)) << b;
        }
        EXPECT_EQ(curveOf(fromProperty), curveOf(fromPoints));
        EXPECT_FALSE(curveOf(fromProperty).empty());
        return;
    }
    const RegValGrid2* a = RegValGrid2::narrow(fromProperty.get());
    const RegValGrid2* b = RegValGrid2::narrow(fromPoints.get());
    ASSERT_TRUE(a && b);
    for (int n = 0; n < a->getNoNodes(); ++n) {
        const Index2 node(n % a->getNodeCounts().i, n / a->getNodeCounts().i);
        EXPECT_EQ(a->getDefValueAt(node), b->getDefValueAt(node)) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Searches, VariogramPropertyAsPoints,
                         ::testing::Values(VariogramPropertyCase{"isotropic", false, true, 0.0, 0.0},
                                           VariogramPropertyCase{"northeast25band", false, false, 45.0, 25.0},
                                           VariogramPropertyCase{"map", true, true, 0.0, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without z influence only pairs within a layer are made; a vertical variogram puts them all in bin 0,
// each pair once. Regression: the vertical search's square box met every pair from both ends (4 for 2).
TEST(VariogramProperty, SameLayerOnlyAndVerticalBinZero) {
    const auto grid = fixtures::makeBoxGrid(Index3(2, 1, 2), Vertex3(100.0, 100.0, 10.0), Vertex3(1e6, 2e6, -1000.0));
    const auto property = propertyOf(*grid, {0.0f, 1.0f, 10.0f, 13.0f});
    shared::Ptr<VariogramStyle> s = propertySettings(2, 200.0);
    VariogramAlg horizontal(s.get(), grid.get(), property.get(), nullptr, nullptr);
    shared::Ptr<Shape> result;
    ASSERT_TRUE(horizontal.executeForProperty(result, IntVector{0, 0}));
    expectCurve(result, {{100.0, (1.0 + 9.0) / 4.0}});
    EXPECT_EQ(horizontal.getBinCount(2), 2U);
    s->isVertical(true);
    VariogramAlg vertical(s.get(), grid.get(), property.get(), nullptr, nullptr);
    ASSERT_TRUE(vertical.executeForProperty(result, IntVector{0, 0}));
    EXPECT_EQ(vertical.getBinCount(0), 2U);
    for (int b = 1; b < vertical.getNumberOfBins(); ++b) EXPECT_EQ(vertical.getBinCount(b), 0U);
}

// One column of five layers valued 0, 1, 3, 6, 10; a vertical variogram with z influence of 3 cells.
TEST(VariogramProperty, ZInfluenceCellsAndInsideZone) {
    const auto grid = fixtures::makeBoxGrid(Index3(1, 1, 5), Vertex3(100.0, 100.0, 10.0), Vertex3(1e6, 2e6, -1000.0));
    const auto property = propertyOf(*grid, {0.0f, 1.0f, 3.0f, 6.0f, 10.0f});
    shared::Ptr<VariogramStyle> s = propertySettings(3, 3000.0);
    s->isVertical(true);
    s->setZInfluence(VariogramStyle::Z_CELLS);
    s->setZInfluenceCells(3);
    s->useInsideZone(false);
    VariogramAlg alg(s.get(), grid.get(), property.get(), nullptr, nullptr);
    shared::Ptr<Shape> result;
    ASSERT_TRUE(alg.executeForProperty(result, IntVector{}));
    EXPECT_DOUBLE_EQ(alg.getLagWidth(), 0.5);
    expectCurve(result, {{1.0, 3.75}, {2.0, 83.0 / 6.0}, {3.0, 29.25}});
    // Inside the zones (0, 0, 1, 1, 1): layer 2 searches layers 2 to 4 only, layer 1 layers 0 and 1.
    s->useInsideZone(true);
    ASSERT_TRUE(alg.executeForProperty(result, IntVector{0, 0, 1, 1, 1}));
    expectCurve(result, {{1.0, 13.0 / 3.0}, {2.0, 24.5}});
}

// A horizontal search with a vertical distance: the layers above a cell fail the test, the layers at and
// below it pass; a failing layer drops that layer alone and the scan of the column goes on. A pair that
// passes from both ends (the same layer of the two columns, on the edge of the half plane) counts once.
// Regression: the same-layer pairs of the two columns were met from both ends (12 for 9).
TEST(VariogramProperty, FailingLayerDropsOnlyThatLayer) {
    const auto grid = fixtures::makeBoxGrid(Index3(2, 1, 3), Vertex3(100.0, 100.0, 10.0), Vertex3(1e6, 2e6, -1000.0));
    const auto property = propertyOf(*grid, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    shared::Ptr<VariogramStyle> s = propertySettings(2, 200.0);
    s->setZInfluence(VariogramStyle::Z_DISTANCE);
    s->setZInfluenceDistance(10.0);  // f = 0.05: kept while the upward distance is below 5 at 100 m
    s->useInsideZone(false);
    VariogramAlg alg(s.get(), grid.get(), property.get(), nullptr, nullptr);
    shared::Ptr<Shape> result;
    ASSERT_TRUE(alg.executeForProperty(result, IntVector{}));
    EXPECT_EQ(alg.getBinCount(2), 9U);  // other column, k2 >= k, from both columns, k2 = k once
    EXPECT_EQ(alg.getBinCount(0), 6U);  // own column, k2 > k
}

// A mask that leaves one layer: the search keeps to it.
TEST(VariogramProperty, DefinedCellsInOneLayer) {
    const auto grid = fixtures::makeBoxGrid(Index3(3, 1, 3), Vertex3(100.0, 100.0, 10.0), Vertex3(1e6, 2e6, -1000.0));
    const auto property = propertyOf(*grid, {9, 9, 9, 1, 2, 4, 9, 9, 9});
    shared::Ptr<DefGrid3> mask = DefGrid3::create(grid->getCell3Size());
    for (int n = 0; n < 9; ++n) mask->setCellDefAt(n, n >= 3 && n < 6);
    shared::Ptr<VariogramStyle> s = propertySettings(2, 200.0);
    s->setZInfluence(VariogramStyle::Z_DISTANCE);
    s->setZInfluenceDistance(1e6);
    VariogramAlg alg(s.get(), grid.get(), property.get(), mask.get(), nullptr);
    shared::Ptr<Shape> result;
    ASSERT_TRUE(alg.executeForProperty(result, IntVector{0, 0, 0}));
    expectCurve(result, {{100.0, 1.25}, {200.0, 4.5}});
}

TEST(VariogramProperty, CollectedCentresAreTheGridsCentres) {
    const auto grid =
        fixtures::makePerturbedGrid(Index3(5, 3, 4), Vertex3(50.0, 40.0, 5.0), Vertex3(1e6, 2e6, -1500.0), 0.2, 17);
    Bools mask(grid->getNoCells3());
    for (int n = 0; n < grid->getNoCells3(); n += 3) mask.set(n);
    std::vector<Vertex3> centres(2, Vertex3(1.0, 2.0, 3.0));
    VariogramAlg::collectCellCenters(grid.get(), &mask, centres);
    ASSERT_EQ(centres.size(), 60U);
    for (int n = 0; n < 60; ++n) {
        const Vertex3 expected = mask.get(n) ? grid->getCellCenter(grid->getGrid3().getCellFromCellIndex(n))
                                 : n == 1    ? Vertex3(1.0, 2.0, 3.0)
                                             : Vertex3();
        EXPECT_EQ(centres[static_cast<size_t>(n)], expected) << n;
    }
}

// Well logs used in upscaling: the raw samples of the cells are paired, a sample never with itself.
TEST(VariogramProperty, WellLogSamplesOfOneCell) {
    const auto grid = fixtures::makeBoxGrid(Index3(3, 1, 1), Vertex3(100.0, 100.0, 10.0), Vertex3(1e6, 2e6, -1000.0));
    const auto property = propertyOf(*grid, {5.0f, 5.0f, 5.0f});
    const Index3 cell(1, 0, 0);
    const Vertex3 c = grid->getCellCenter(cell);
    LogInCell record = vartest::makeRecord(cell, c + Vertex3(0, 0, 4), c - Vertex3(0, 0, 4), 3, 1.0f);
    record.setValueAt(2, 4.0f);  // samples 1, 2, 4
    shared::Ptr<LogInCells> well = LogInCells::create();
    well->push_back(record);
    shared::Ptr<LogsInCells> logs = LogsInCells::create();
    logs->push_back(well.get());  // not initialised: its statistics are refused

    shared::Ptr<VariogramStyle> s = propertySettings(10, 3000.0, 1);
    s->useStandardize(true);
    VariogramAlg alg(s.get(), grid.get(), property.get(), nullptr, logs.get());
    shared::Ptr<Shape> result;
    ASSERT_TRUE(alg.executeForProperty(result, IntVector{0}));
    EXPECT_EQ(alg.getBinCount(0), 6U);
    // Without statistics the variance is undefined and the curve stays unscaled.
    // Regression: the curve was divided by the undefined marker 3.4028235e38; mended in a8355e0.
    expectCurve(result, {{75.0, 28.0 / 12.0}});

    shared::Ptr<LogsInCells> initialised = LogsInCells::create();
    initialised->initializeFromCells(*well);
    VariogramAlg scaled(s.get(), grid.get(), property.get(), nullptr, initialised.get());
    ASSERT_TRUE(scaled.executeForProperty(result, IntVector{0}));
    // Divided by the population variance of 1, 2, 4, kept as a float.
    expectCurve(result, {{75.0, 28.0 / 12.0 / (14.0 / 9.0)}}, 1e-6);

    int count = -5;
    EXPECT_EQ(alg.getVarDiff(cell, Index3(0, 0, 0), count), UNDEF_DOUBLE);
    EXPECT_EQ(count, -5);
    EXPECT_DOUBLE_EQ(alg.getVarDiff(cell, cell, count), 28.0);
    EXPECT_EQ(count, 6);
}

TEST(VariogramProperty, NoWellCellIsAnError) {
    const auto grid = fixtures::makeBoxGrid(Index3(3, 1, 1), Vertex3(100.0, 100.0, 10.0), Vertex3(1e6, 2e6, -1000.0));
    const auto property = propertyOf(*grid, {1.0f, 2.0f, 3.0f});
    shared::Ptr<LogsInCells> logs = LogsInCells::create();
    shared::Ptr<VariogramStyle> s = propertySettings(10, 3000.0, 2);
    VariogramAlg alg(s.get(), grid.get(), property.get(), nullptr, logs.get());
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    shared::Ptr<Shape> result = Points2::create();
    Shape* before = result.get();
    EXPECT_FALSE(alg.executeForProperty(result, IntVector{0}));
    EXPECT_EQ(result.get(), before);
    EXPECT_EQ(sink.texts("error"), std::vector<std::string>{"Too few points to make a variogram"});
    EXPECT_TRUE(sink.isBalanced());
}

// Inputs the search would read unchecked are refused before anything is pushed; a grid without its sort
// grid fails after the push, without a message; a cancel leaves the result unchanged.
// Regression: a null grid, missing well data or too few zone indices were read anyway; mended in a8355e0.
TEST(VariogramProperty, RefusedInputsAndCancel) {
    const auto grid = fixtures::makeBoxGrid(Index3(3, 2, 3), Vertex3(100.0, 100.0, 10.0), Vertex3(1e6, 2e6, -1000.0));
    const auto property = propertyOf(*grid, std::vector<float>(18, 1.0f));
    shared::Ptr<VariogramStyle> s = propertySettings(2, 200.0);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    shared::Ptr<Shape> result;

    EXPECT_FALSE(VariogramAlg(s.get(), nullptr, property.get(), nullptr, nullptr).executeForProperty(result, {}));
    EXPECT_FALSE(VariogramAlg(nullptr, grid.get(), property.get(), nullptr, nullptr).executeForProperty(result, {}));
    EXPECT_FALSE(VariogramAlg(s.get(), grid.get(), nullptr, nullptr, nullptr).executeForProperty(result, {}));
    s->setInputType(propEnums::FilterType(1));
    EXPECT_FALSE(VariogramAlg(s.get(), grid.get(), property.get(), nullptr, nullptr).executeForProperty(result, {}));
    s->setInputType(propEnums::FilterType(0));
    s->setZInfluence(VariogramStyle::Z_CELLS);  // inside zone is on: a zone for every layer is needed
    EXPECT_FALSE(VariogramAlg(s.get(), grid.get(), property.get(), nullptr, nullptr)
                     .executeForProperty(result, IntVector{0, 0}));
    EXPECT_TRUE(sink.events().empty());
    EXPECT_TRUE(result.isNull());

    VariogramAlg alg(s.get(), grid.get(), property.get(), nullptr, nullptr);
    sink.cancelAfter(2);
    EXPECT_FALSE(alg.executeForProperty(result, IntVector{0, 0, 0}));
    EXPECT_TRUE(result.isNull());
    EXPECT_TRUE(sink.isBalanced());

    sink.clear();
    sink.clearCancel();
    grid->saveMemory();
    EXPECT_FALSE(alg.executeForProperty(result, IntVector{0, 0, 0}));
    EXPECT_TRUE(sink.texts("error").empty());
    EXPECT_TRUE(sink.isBalanced());
}

}  // namespace
