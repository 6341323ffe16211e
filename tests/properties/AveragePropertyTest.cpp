// The average velocity property: the pre-filled cells at and above the top surface, the tapered column
// corrections, the cache, the fit to well tops and the failures of its inputs. The grids lie at map
// coordinates near (1e6, 2e6) with the top layer's top at z = -1000.
#include "celloria/properties/AverageProperty.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyCellIntepolator.h"
#include "host/grid2d/PosGrid2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"
#include "host/util/AllocationGuard.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

using velocityModel::Adjust::AverageProperty;

namespace {

const Vertex3 kOrigin(1.0e6, 2.0e6, -1000.0);
const Vertex3 kCellSize(100.0, 50.0, 10.0);
constexpr float kValueTolerance = 0.01f;

// A flat surface over [origin - 50, origin + 150] in x and y.
shared::Ptr<Surface> flatSurface(double z) {
    shared::Ptr<Surface> s = Surface::create(Vertex2(kOrigin.x - 50.0, kOrigin.y - 50.0), 200.0, 200.0, 2, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) s->setAt(i, j, z);
    return s;
}

// A surface over the first column, its value zWest at x = origin + 25 and zEast at x = origin + 75.
shared::Ptr<Surface> slopedSurface(double zWest, double zEast) {
    shared::Ptr<Surface> s = Surface::create(Vertex2(kOrigin.x + 25.0, kOrigin.y), 50.0, 50.0, 2, 2);
    for (int j = 0; j < 2; ++j) {
        s->setAt(0, j, zWest);
        s->setAt(1, j, zEast);
    }
    return s;
}

// Four correction nodes inside the first column, at x = origin + 25 and origin + 75.
shared::Ptr<PosGrid2> corrections(double value) {
    shared::Ptr<PosGrid2> g = PosGrid2::create(Index2(2, 2), Vertex2(kOrigin.x + 25.0, kOrigin.y + 12.5), 50.0, 25.0);
    g->calculateByConstant(oper::SET, value);
    return g;
}

// One column (or a small box) of layers with an input property and the top surface above the grid.
struct AverageColumn {
    explicit AverageColumn(std::vector<float> values, std::vector<double> thickness = {}) {
        fixtures::GridSpec spec;
        spec.cells = Index3(1, 1, int(values.size()));
        spec.cellSize = kCellSize;
        spec.origin = kOrigin;
        spec.layerThickness = std::move(thickness);
        grid = fixtures::makeGrid(spec);
        input = FloatProperty::createByCellSize(spec.cells);
        for (int k = 0; k < int(values.size()); ++k) input->setFloatAt(Index3(0, 0, k), values[size_t(k)]);
        top = flatSurface(-900.0);
    }
    shared::Ptr<AverageProperty> make() const {
        return AverageProperty::create(input.get(), grid.get(), top.get(), nullptr, velocityModel::DOMAIN_DEPTH,
                                       velocityModel::DOMAIN_TIME);
    }
    std::vector<float> read(const AverageProperty& p) const {
        std::vector<float> out;
        for (int k = 0; k < grid->getNoCellsK(); ++k) out.push_back(p.getAtCell(Index3(0, 0, k)));
        return out;
    }
    Vertex3 centre(int k) const { return grid->getCellCenter(Index3(0, 0, k)); }

    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> input;
    shared::Ptr<Surface> top;
};

void expectValues(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < actual.size(); ++k) EXPECT_NEAR(actual[k], expected[k], kValueTolerance) << "layer " << k;
}

// Well tops as points with a depth (elevation) and a target attribute.
struct Tops {
    Tops() : points(Points3::create()) {
        depth = points->addAttribute("depth");
        target = points->addAttribute("target");
    }
    void add(const Vertex3& at, double value) {
        points->push_back(Vertex3(at.x, at.y, 0.0));
        points->setAt(depth, points->getSize() - 1, at.z);
        points->setAt(target, points->getSize() - 1, value);
    }
    shared::Ptr<Points3> points;
    int depth;
    int target;
};

TEST(AverageProperty, OneCorrectionTapersAboveAndScalesBelow) {
    AverageColumn c({2000, 2000, 2000, 2000, 2000});
    shared::Ptr<AverageProperty> p = c.make();
    ASSERT_TRUE(p->addCorrections(flatSurface(c.centre(3).z).get(), corrections(200.0).get()));
    EXPECT_EQ(p->getNode3Size(), c.input->getNode3Size());
    expectValues(c.read(*p), {2000.0f, 2066.667f, 2133.333f, 2200.0f, 2200.0f});

    // The first read cached the whole column: a changed input does not show.
    c.input->setFloatAt(Index3(0, 0, 4), 5000.0f);
    EXPECT_NEAR(p->getAtCell(Index3(0, 0, 4)), 2200.0f, kValueTolerance);
    EXPECT_NEAR(p->getVirtualAt(1), 2066.667f, kValueTolerance);
    // Starting over reads the new input.
    p->preBuildResult();
    EXPECT_NEAR(p->getAtCell(Index3(0, 0, 4)), 5500.0f, kValueTolerance);
}

TEST(AverageProperty, CorrectedCellsAtOneDepthGiveTheCellsBetweenTheFullFactor) {
    // Layers 1 to 3 are 4e-6 thick: the centres of layers 1 and 3 lie 8e-6 apart in Z.
    AverageColumn c({2000, 2000, 2000, 2000, 2000}, {10.0, 4e-6, 4e-6, 4e-6, 10.0});
    shared::Ptr<AverageProperty> p = c.make();
    ASSERT_TRUE(p->addCorrections(slopedSurface(c.centre(1).z, c.centre(3).z).get(), corrections(200.0).get()));
    expectValues(c.read(*p), {2000.0f, 2200.0f, 2200.0f, 2200.0f, 2200.0f});

    // Ten metres apart, the cell between takes half the factor.
    AverageColumn wide({2000, 2000, 2000, 2000, 2000});
    shared::Ptr<AverageProperty> q = wide.make();
    ASSERT_TRUE(q->addCorrections(slopedSurface(wide.centre(1).z, wide.centre(3).z).get(), corrections(200.0).get()));
    expectValues(wide.read(*q), {2000.0f, 2200.0f, 2100.0f, 2200.0f, 2200.0f});
}

TEST(AverageProperty, CorrectedCellOfZeroValueIsSkipped) {
    // The correction of layer 3 has no ratio; the cells below layer 1 keep that correction's factor.
    AverageColumn c({2000, 2000, 2000, 0, 2000});
    shared::Ptr<AverageProperty> p = c.make();
    ASSERT_TRUE(p->addCorrections(slopedSurface(c.centre(1).z, c.centre(3).z).get(), corrections(200.0).get()));
    expectValues(c.read(*p), {2000.0f, 2200.0f, 2200.0f, 0.0f, 2200.0f});
}

TEST(AverageProperty, CellsAtAndAboveTheTopSurfaceKeepTheInput) {
    AverageColumn c({1000, 2000, 3000, 4000, 5000});
    // The top passes through layer 2 (-1020 .. -1030), above its centre.
    c.top = flatSurface(-1023.0);
    shared::Ptr<AverageProperty> p = c.make();
    ASSERT_TRUE(p->addCorrections(flatSurface(c.centre(3).z).get(), corrections(200.0).get()));
    // Layer 3 heads the column list: its own correction only; layer 4 takes its factor 1 + 200 / 4000.
    expectValues(c.read(*p), {1000.0f, 2000.0f, 3000.0f, 4200.0f, 5250.0f});

    // Cells above the top surface read their input (not cached when undefined) whatever the corrections.
    c.input->setFloatAt(Index3(0, 0, 0), FLT_MAX);
    p->preBuildResult();
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 0)), FLT_MAX);
    c.input->setFloatAt(Index3(0, 0, 0), 1500.0f);
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 0)), 1500.0f);
}

TEST(AverageProperty, WithoutCorrectionsEveryCellReadsTheInput) {
    AverageColumn c({2000, 2100, 2200});
    shared::Ptr<AverageProperty> p = c.make();
    Tops tops;
    tops.add(c.centre(1), 2500.0);
    EXPECT_TRUE(p->addWellTops(tops.points.get(), tops.depth, tops.target, false));
    expectValues(c.read(*p), {2000.0f, 2100.0f, 2200.0f});
    c.input->setFloatAt(Index3(0, 0, 1), 1700.0f);
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 1)), 1700.0f);
}

TEST(AverageProperty, CellWithWellTopIsFittedToItsTarget) {
    AverageColumn c({2000});
    shared::Ptr<AverageProperty> p = c.make();
    ASSERT_TRUE(p->addCorrections(flatSurface(c.centre(0).z).get(), corrections(100.0).get()));
    Tops tops;
    tops.add(c.centre(0) + Vertex3(10.0, -5.0, 2.0), 2300.0);
    ASSERT_TRUE(p->addWellTops(tops.points.get(), tops.depth, tops.target, false));
    EXPECT_NEAR(p->getAtCell(Index3(0, 0, 0)), 2300.0f, 1e-3f);

    // Targets at the start value leave no bracket: the cell keeps its column value.
    Tops same;
    same.add(c.centre(0), 2100.0);
    ASSERT_TRUE(p->addWellTops(same.points.get(), same.depth, same.target, true));
    p->preBuildResult();
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 0)), 2100.0f);

    // Clearing without tops empties the lists.
    ASSERT_TRUE(p->addWellTops(tops.points.get(), tops.depth, tops.target, true));
    EXPECT_FALSE(p->addWellTops(nullptr, tops.depth, tops.target, true));
    p->preBuildResult();
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 0)), 2100.0f);
}

TEST(AverageProperty, OnlyTheCellReadIsFittedAndItHonoursItsTop) {
    AverageColumn c({2000, 2000});
    shared::Ptr<AverageProperty> p = c.make();
    ASSERT_TRUE(p->addCorrections(flatSurface(c.centre(0).z).get(), corrections(100.0).get()));
    Tops tops;
    const Vertex3 at = c.centre(1) + Vertex3(20.0, 10.0, 1.0);
    tops.add(at, 2500.0);
    // Tops with an undefined depth or target, or outside the grid, are left out.
    tops.add(Vertex3(at.x, at.y, UNDEF_DOUBLE), 2500.0);
    tops.add(at, UNDEF_DOUBLE);
    tops.add(at + Vertex3(0.0, 0.0, 500.0), 1.0);
    ASSERT_TRUE(p->addWellTops(tops.points.get(), tops.depth, tops.target, false));

    // Read from layer 0, the column is computed for layer 0 and layer 1 keeps its column value.
    expectValues(c.read(*p), {2100.0f, 2100.0f});

    // Read first, layer 1 is fitted: the property interpolated at the top meets the target.
    p->preBuildResult();
    const float fitted = p->getAtCell(Index3(0, 0, 1));
    EXPECT_NE(fitted, 2100.0f);
    EXPECT_NEAR(p->getAtCell(Index3(0, 0, 0)), 2100.0f, kValueTolerance);
    const PropertyCellIntepolator sampler(c.grid.get(), p.get(), true);
    EXPECT_NEAR(sampler.interpolate(at, nullptr), 2500.0, 0.01);
}

TEST(AverageProperty, DenseWellTopsNestFitsWithoutExhaustingTheStack) {
    // A row of columns, each with a top in its top layer and a correction: every fit reads its neighbours,
    // whose columns are computed (and fitted) in turn.
    constexpr int kColumns = 10000;
    fixtures::GridSpec spec;
    spec.cells = Index3(kColumns, 1, 2);
    spec.cellSize = kCellSize;
    spec.origin = kOrigin;
    shared::Ptr<PillarGrid2> grid = fixtures::makeGrid(spec);
    shared::Ptr<FloatProperty> input = FloatProperty::createByCellSize(spec.cells);
    for (int n = 0; n < input->getNoCells(); ++n) input->setFloatAt(n, 2000.0f);
    shared::Ptr<Surface> top =
        Surface::create(Vertex2(kOrigin.x - 50.0, kOrigin.y - 50.0), 50.0 * (2 * kColumns + 4), 200.0, 2, 2);
    shared::Ptr<Surface> depth =
        Surface::create(Vertex2(kOrigin.x - 50.0, kOrigin.y - 50.0), 50.0 * (2 * kColumns + 4), 200.0, 2, 2);
    shared::Ptr<PosGrid2> values =
        PosGrid2::create(Index2(kColumns, 2), Vertex2(kOrigin.x + 50.0, kOrigin.y + 12.5), 100.0, 25.0);
    values->calculateByConstant(oper::SET, 100.0);
    Tops tops;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            top->setAt(i, j, -900.0);
            depth->setAt(i, j, -1005.0);
        }
    for (int i = 0; i < kColumns; ++i)
        tops.add(grid->getCellCenter(Index3(i, 0, 0)) + Vertex3(5.0, 0.0, 0.0), 2200.0 + i % 7);
    shared::Ptr<AverageProperty> p = AverageProperty::create(input.get(), grid.get(), top.get(), nullptr,
                                                             velocityModel::DOMAIN_DEPTH, velocityModel::DOMAIN_DEPTH);
    ASSERT_TRUE(p->addCorrections(depth.get(), values.get()));
    ASSERT_TRUE(p->addWellTops(tops.points.get(), tops.depth, tops.target, false));
    const float first = p->getAtCell(Index3(0, 0, 0));
    EXPECT_TRUE(isDef(first));
    EXPECT_NE(first, 2100.0f);
    for (int i = 0; i < kColumns; ++i) EXPECT_TRUE(isDef(p->getAtCell(Index3(i, 0, 0)))) << i;
}

TEST(AverageProperty, CopiesShareTheCache) {
    AverageColumn c({2000, 2000, 2000});
    shared::Ptr<AverageProperty> p = c.make();
    ASSERT_TRUE(p->addCorrections(flatSurface(c.centre(1).z).get(), corrections(200.0).get()));
    shared::Ptr<AverageProperty> copy(new AverageProperty(*p));
    EXPECT_NEAR(copy->getAtCell(Index3(0, 0, 2)), 2200.0f, kValueTolerance);
    c.input->setFloatAt(Index3(0, 0, 1), 3000.0f);
    EXPECT_NEAR(p->getAtCell(Index3(0, 0, 1)), 2200.0f, kValueTolerance);
    // A copy's corrections are its own.
    EXPECT_TRUE(copy->addCorrections(flatSurface(c.centre(0).z).get(), corrections(-2000.0).get()));
    p->preBuildResult();
    EXPECT_NEAR(p->getAtCell(Index3(0, 0, 0)), 2000.0f, kValueTolerance);

    EXPECT_FALSE(AverageProperty::duplicate(p.get()));
    EXPECT_FALSE(AverageProperty::duplicate(c.input.get()));
}

TEST(AverageProperty, MissingInputsReadUndefinedOrTheInput) {
    AverageColumn c({2000, 2000});
    shared::Ptr<AverageProperty> p = c.make();
    const shared::Ptr<Surface> depth = flatSurface(c.centre(1).z);
    const shared::Ptr<PosGrid2> values = corrections(200.0);
    EXPECT_FALSE(p->addCorrections(nullptr, values.get()));
    EXPECT_FALSE(p->addCorrections(depth.get(), nullptr));
    // A correction surface that is no value grid.
    EXPECT_FALSE(p->addCorrections(depth.get(), flatSurface(200.0).get()));
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 1)), 2000.0f);
    EXPECT_FALSE(p->addWellTops(Points3::create().get(), 0, 1, false));

    ASSERT_TRUE(p->addCorrections(depth.get(), values.get()));
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 2)), FLT_MAX);
    EXPECT_EQ(p->getAtCell(Index3(1, 0, 0)), FLT_MAX);
    // An undefined input cell below the top reads undefined.
    c.input->setFloatAt(Index3(0, 0, 1), FLT_MAX);
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 1)), FLT_MAX);

    const shared::Ptr<AverageProperty> noTop = AverageProperty::create(
        c.input.get(), c.grid.get(), nullptr, nullptr, velocityModel::DOMAIN_DEPTH, velocityModel::DOMAIN_DEPTH);
    EXPECT_EQ(noTop->getAtCell(Index3(0, 0, 0)), FLT_MAX);
    const shared::Ptr<AverageProperty> noGrid = AverageProperty::create(
        c.input.get(), nullptr, c.top.get(), nullptr, velocityModel::DOMAIN_DEPTH, velocityModel::DOMAIN_DEPTH);
    EXPECT_EQ(noGrid->getAtCell(Index3(0, 0, 0)), FLT_MAX);
    EXPECT_FALSE(noGrid->addCorrections(depth.get(), values.get()));
    const shared::Ptr<AverageProperty> noInput = AverageProperty::create(
        nullptr, c.grid.get(), c.top.get(), nullptr, velocityModel::DOMAIN_DEPTH, velocityModel::DOMAIN_DEPTH);
    EXPECT_EQ(noInput->getSize(), 0);
    EXPECT_EQ(noInput->getAtCell(Index3(0, 0, 0)), FLT_MAX);
}

// Regression: without a result buffer (the input could not be copied) a read dereferenced null.
TEST(AverageProperty, WithoutResultBufferReadsTheInputUncached) {
    AverageColumn c({2000, 2000});
    shared::Ptr<AverageProperty> p;
    {
        const sys::AllocationFaultInjector noMemory(1);
        p = c.make();
    }
    ASSERT_TRUE(p->addCorrections(flatSurface(c.centre(0).z).get(), corrections(200.0).get()));
    Tops tops;
    tops.add(c.centre(1), 2500.0);
    ASSERT_TRUE(p->addWellTops(tops.points.get(), tops.depth, tops.target, false));
    expectValues(c.read(*p), {2000.0f, 2000.0f});
    c.input->setFloatAt(Index3(0, 0, 1), 1800.0f);
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 1)), 1800.0f);
}

}  // namespace
