#include "celloria/modelling/ProbabilityTrend.h"

#include "celloria/dataanalysis/DanFaciesProportion.h"
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Surface.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/modelling/TransformerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr float trendUndefFloat = 3.4028235e38f;
constexpr double scaleTolerance = 1e-6;

// A grid of 2 x 1 x 4 trendCells (node size 3 x 2 x 5), its column centres at (i, 0) and (i, 1).
const Index3 trendCells(2, 1, 4);
const Index3 nodeSize(3, 2, 5);

struct Inputs {
    shared::Ptr<RegValGrid2> centers = RegValGrid2::createMatrix(Index2(2, 2));
    shared::Ptr<Surface> surface = Surface::create(Vertex2(0.0, 0.0), 1.0, 1.0, 2, 2);
    shared::Ptr<Function2> function = Function2::create();
    // Areal values a0, a1 per column; the function runs linearly from f0 to f1 over layers 0 .. 3.
    Inputs(double a0, double a1, double f0, double f1) {
        for (int j = 0; j < 2; ++j) {
            surface->setAt(0, j, a0);
            surface->setAt(1, j, a1);
        }
        function->addPoint(0.0, f0);
        function->addPoint(1.0, f1);
    }
};

std::vector<float> valuesOf(const ProbabilityTrend& trend) {
    std::vector<float> out;
    for (int n = 0; n < trend.getNoCells(); ++n) out.push_back(trend.getVirtualAt(n));
    return out;
}

TEST(ProbabilityTrend, IdentityAndNewTrend) {
    shared::Ptr<ProbabilityTrend> trend = ProbabilityTrend::create(nodeSize);
    EXPECT_EQ(std::string(trend->getClassId()), "ProbabilityTrend");
    EXPECT_EQ(trend->getBaseClassId(1), VirtualFloatProperty::ID);
    EXPECT_EQ(ProbabilityTrend::narrow(static_cast<const Identifyable*>(trend.get())), trend.get());
    EXPECT_EQ(trend->getCell3Size(), trendCells);
    EXPECT_EQ(trend->getType(), ProbabilityTrend::NONE);
    EXPECT_EQ(trend->getScale(), 1.0f);
    EXPECT_EQ(trend->getTopLayer(), UNDEF_INT);
    EXPECT_EQ(valuesOf(*trend), std::vector<float>(8, 0.0f));
    shared::Ptr<ProbabilityTrend> copy = ProbabilityTrend::duplicate(trend.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getCell3Size(), trendCells);
}

TEST(ProbabilityTrend, ConstantIsNeitherScaledNorClamped) {
    shared::Ptr<ProbabilityTrend> trend = ProbabilityTrend::create(nodeSize);
    ASSERT_TRUE(trend->initConstant(1.7f));
    trend->scaleTrend(5.0, false, PropertyFilter::null());
    trend->scaleTrend(0.1, true, PropertyFilter::null());
    EXPECT_EQ(trend->getType(), ProbabilityTrend::CONSTANT);
    EXPECT_EQ(valuesOf(*trend), std::vector<float>(8, 1.7f));
}

// Areal then vertical, or the reverse, gives their product.
TEST(ProbabilityTrend, ArealAndVerticalCombine) {
    Inputs in(0.5, 1.0, 0.2, 0.8);
    for (bool arealFirst : {true, false}) {
        shared::Ptr<ProbabilityTrend> trend = ProbabilityTrend::create(nodeSize);
        if (arealFirst) {
            ASSERT_TRUE(trend->initHorizontal(in.surface.get(), in.centers.get()));
            EXPECT_EQ(trend->getType(), ProbabilityTrend::AREAL);
            ASSERT_TRUE(trend->initVertical(in.function.get(), 0, 3));
        } else {
            ASSERT_TRUE(trend->initVertical(in.function.get(), 0, 3));
            EXPECT_EQ(trend->getType(), ProbabilityTrend::VERTICAL);
            ASSERT_TRUE(trend->initHorizontal(in.surface.get(), in.centers.get()));
        }
        EXPECT_EQ(trend->getType(), ProbabilityTrend::AREAL_VERTICAL);
        EXPECT_FLOAT_EQ(trend->getAtCell(Index3(0, 0, 0)), 0.5f * 0.2f);
        EXPECT_FLOAT_EQ(trend->getAtCell(Index3(1, 0, 3)), 1.0f * 0.8f);
        EXPECT_FLOAT_EQ(trend->getAtCell(Index3(0, 0, 2)), 0.5f * 0.6f);
    }
    // A trend that cannot be made leaves the type as it was.
    shared::Ptr<ProbabilityTrend> trend = ProbabilityTrend::create(nodeSize);
    ASSERT_TRUE(trend->initVertical(in.function.get(), 0, 3));
    EXPECT_FALSE(trend->initHorizontal(nullptr, in.centers.get()));
    EXPECT_FALSE(trend->initVertical(in.function.get(), 3, 1));
    EXPECT_EQ(trend->getType(), ProbabilityTrend::VERTICAL);
}

struct ScaledCase {
    const char* name;
    ProbabilityTrend::Type type;
    float expected;
};

using fixtures::PrintTo;

class ProbabilityTrendScaled : public ::testing::TestWithParam<ScaledCase> {};

// A trend value of 0.7 under scale 2 (set by maximum: target 1.4 over a largest value of 0.7): clamped to 1
// for the trends, 1.4 for a property.
TEST_P(ProbabilityTrendScaled, ScaleTwoOnPointSeven) {
    const ScaledCase& c = GetParam();
    Inputs in(0.7, 0.7, 0.7, 0.7);
    Inputs unit(1.0, 1.0, 1.0, 1.0);
    shared::Ptr<FloatProperty> property = transformtest::makeProperty(trendCells, std::vector<float>(8, 0.7f));
    shared::Ptr<ProbabilityTrend> trend = ProbabilityTrend::create(nodeSize);
    switch (c.type) {
    case ProbabilityTrend::VERTICAL: trend->initVertical(in.function.get(), 0, 3); break;
    case ProbabilityTrend::AREAL: trend->initHorizontal(in.surface.get(), in.centers.get()); break;
    case ProbabilityTrend::AREAL_VERTICAL:
        trend->initHorizontal(in.surface.get(), in.centers.get());
        trend->initVertical(unit.function.get(), 0, 3);
        break;
    default: trend->initProperty(property.get(), 0, 3); break;
    }
    ASSERT_EQ(trend->getType(), c.type);
    trend->scaleTrend(1.4, false, PropertyFilter::null());
    EXPECT_NEAR(trend->getScale(), 2.0, scaleTolerance);
    EXPECT_FLOAT_EQ(trend->getAtCell(Index3(1, 0, 2)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Types, ProbabilityTrendScaled,
                         ::testing::Values(ScaledCase{"Vertical", ProbabilityTrend::VERTICAL, 1.0f},
                                           ScaledCase{"Areal", ProbabilityTrend::AREAL, 1.0f},
                                           ScaledCase{"ArealVertical", ProbabilityTrend::AREAL_VERTICAL, 1.0f},
                                           ScaledCase{"Property", ProbabilityTrend::PROPERTY, 1.4f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The vertical curve of the data analysis: one probability per layer of the zone.
TEST(ProbabilityTrend, DataAnalysisCurveAsVerticalTrend) {
    Inputs in(0.5, 1.0, 0.0, 0.0);
    shared::Ptr<DanZoneStyle> style = DanZoneStyle::create();
    DanFaciesProportion curve = style->getProportion();
    curve.getProbabilities() = DoubleVector{0.2, 0.4, 0.6};
    shared::Ptr<ProbabilityTrend> trend = ProbabilityTrend::create(nodeSize);
    ASSERT_TRUE(trend->initHorizontal(in.surface.get(), in.centers.get()));
    CString message = "old";
    ASSERT_TRUE(trend->initDanVertical(curve, 1, 3, message));
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(trend->getType(), ProbabilityTrend::AREAL_VERTICAL);
    EXPECT_FLOAT_EQ(trend->getAtCell(Index3(1, 0, 3)), 0.6f);
    EXPECT_FLOAT_EQ(trend->getAtCell(Index3(0, 0, 2)), 0.2f);
    EXPECT_EQ(trend->getAtCell(Index3(0, 0, 0)), 0.0f);
    // A curve of another number of layers is refused with its reason; the type stays.
    shared::Ptr<ProbabilityTrend> other = ProbabilityTrend::create(nodeSize);
    EXPECT_FALSE(other->initDanVertical(curve, 0, 3, message));
    EXPECT_FALSE(message.IsEmpty());
    EXPECT_EQ(other->getType(), ProbabilityTrend::NONE);
}

// An undefined trend or property value reads 0, never undefined: a layer outside the vertical trend, an
// undefined property cell, a cell outside a property of another grid, a missing property.
TEST(ProbabilityTrend, UndefinedValuesReadZero) {
    Inputs in(0.5, 0.5, 0.5, 0.5);
    shared::Ptr<ProbabilityTrend> vertical = ProbabilityTrend::create(nodeSize);
    ASSERT_TRUE(vertical->initVertical(in.function.get(), 1, 2));
    EXPECT_EQ(valuesOf(*vertical), (std::vector<float>{0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0}));

    shared::Ptr<FloatProperty> small =
        transformtest::makeProperty(Index3(2, 1, 2), {0.1f, trendUndefFloat, 0.3f, 0.4f});
    shared::Ptr<ProbabilityTrend> property = ProbabilityTrend::create(nodeSize);
    ASSERT_TRUE(property->initProperty(small.get(), 0, 3));
    EXPECT_EQ(valuesOf(*property), (std::vector<float>{0.1f, 0, 0.3f, 0.4f, 0, 0, 0, 0}));

    shared::Ptr<ProbabilityTrend> none = ProbabilityTrend::create(nodeSize);
    ASSERT_TRUE(none->initProperty(nullptr, 0, 3));
    EXPECT_EQ(valuesOf(*none), std::vector<float>(8, 0.0f));
    none->scaleTrend(0.5, true, PropertyFilter::null());
    none->scaleTrend(0.5, false, PropertyFilter::null());
    EXPECT_EQ(none->getScale(), 1.0f);
}

// By mean, the mean is of the trend's own values at the current scale, clamped.
TEST(ProbabilityTrend, ScaleByMeanOfItsOwnValues) {
    Inputs in(0.4, 0.8, 1.0, 1.0);
    shared::Ptr<ProbabilityTrend> trend = ProbabilityTrend::create(nodeSize);
    ASSERT_TRUE(trend->initHorizontal(in.surface.get(), in.centers.get()));
    trend->scaleTrend(0.3, true, PropertyFilter::null());  // mean 0.6
    EXPECT_NEAR(trend->getScale(), 0.5, scaleTolerance);
    trend->scaleTrend(0.9, true, PropertyFilter::null());  // mean 0.3 at scale 0.5
    EXPECT_NEAR(trend->getScale(), 3.0, scaleTolerance);
    trend->scaleTrend(0.5, true, PropertyFilter::null());  // both clamped to 1 at scale 3
    EXPECT_NEAR(trend->getScale(), 0.5, scaleTolerance);

    // Only the filter's trendCells count: column 0 alone has the mean 0.2 at scale 0.5.
    shared::Ptr<DefGrid3> mask = DefGrid3::create(trendCells);
    mask->setAllCellDefs(false);
    for (int k = 0; k < 4; ++k) mask->setCellDefAt(Index3(0, 0, k), true);
    trend->scaleTrend(0.05, true, PropertyFilter(mask.get()));
    EXPECT_NEAR(trend->getScale(), 0.25, scaleTolerance);

    // A filter of another size, or a filter without a cell, counts nothing: the scale stays.
    shared::Ptr<DefGrid3> other = DefGrid3::create(Index3(3, 3, 3));
    trend->scaleTrend(0.9, true, PropertyFilter(other.get()));
    mask->setAllCellDefs(false);
    trend->scaleTrend(0.9, true, PropertyFilter(mask.get()));
    EXPECT_NEAR(trend->getScale(), 0.25, scaleTolerance);

    // A zero mean keeps the scale.
    Inputs zero(0.0, 0.0, 1.0, 1.0);
    shared::Ptr<ProbabilityTrend> flat = ProbabilityTrend::create(nodeSize);
    ASSERT_TRUE(flat->initHorizontal(zero.surface.get(), zero.centers.get()));
    flat->scaleTrend(0.5, true, PropertyFilter::null());
    EXPECT_EQ(flat->getScale(), 1.0f);

    // A property is scaled by its own mean.
    shared::Ptr<FloatProperty> property =
        transformtest::makeProperty(trendCells, {0.1f, 0.3f, 0.1f, 0.3f, 0.1f, 0.3f, trendUndefFloat, 0.2f});
    shared::Ptr<ProbabilityTrend> byProperty = ProbabilityTrend::create(nodeSize);
    byProperty->initProperty(property.get(), 0, 3);
    byProperty->scaleTrend(0.4, true, PropertyFilter::null());
    EXPECT_NEAR(byProperty->getScale(), 2.0, scaleTolerance);
}

TEST(ProbabilityTrend, ScaleByMaximum) {
    // Areal top 0.8, largest layer value 0.5: the product's largest value 0.4.
    Inputs in(0.3, 0.8, 0.1, 0.5);
    shared::Ptr<ProbabilityTrend> trend = ProbabilityTrend::create(nodeSize);
    ASSERT_TRUE(trend->initHorizontal(in.surface.get(), in.centers.get()));
    ASSERT_TRUE(trend->initVertical(in.function.get(), 0, 3));
    trend->scaleTrend(0.2, false, PropertyFilter::null());
    EXPECT_NEAR(trend->getScale(), 0.5, scaleTolerance);

    shared::Ptr<FloatProperty> property = transformtest::makeProperty(trendCells, {0.1f, 0.4f, trendUndefFloat, 0.2f});
    shared::Ptr<ProbabilityTrend> byProperty = ProbabilityTrend::create(nodeSize);
    byProperty->initProperty(property.get(), 0, 3);
    byProperty->scaleTrend(0.2, false, PropertyFilter::null());
    EXPECT_NEAR(byProperty->getScale(), 0.5, scaleTolerance);

    // A property without a defined value has no maximum: the scale stays.
    shared::Ptr<FloatProperty> empty = FloatProperty::createByCellSize(trendCells);
    shared::Ptr<ProbabilityTrend> byEmpty = ProbabilityTrend::create(nodeSize);
    byEmpty->initProperty(empty.get(), 0, 3);
    byEmpty->scaleTrend(0.2, false, PropertyFilter::null());
    EXPECT_EQ(byEmpty->getScale(), 1.0f);
}

}  // namespace
