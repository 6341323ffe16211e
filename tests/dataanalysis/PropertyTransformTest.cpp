// Transformations that read or write properties: the 3D trend step and the chain's back transform of a
// property with its deltas.
#include "celloria/dataanalysis/DTProperty.h"
#include "celloria/dataanalysis/ThreadDataTransformations.h"
#include "tests/dataanalysis/TransformTestSupport.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/grid3d/DefGrid3.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Twelve cells; the expected values below follow cell number n = i + 3j + 6k.
const Index3 size322(3, 2, 2);

// values must hold at least one entry per cell, since cell n is read from values[n].
shared::Ptr<FloatProperty> transformPropertyOf(const Index3& size, const std::vector<float>& values) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(size);
    for (int n = 0; n < p->getNoCells(); ++n) p->setFloatAt(n, values[static_cast<size_t>(n)]);
    return p;
}

TEST(DTProperty, RemovesAndRestoresThePropertyTrend) {
    shared::Ptr<FloatProperty> trend = transformPropertyOf(size322, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, UNDEF_FLOAT});
    shared::Ptr<DTProperty> step = DTProperty::create();
    // With false the step holds no reference, which the reference counts further down show by
    // contrast.
    step->setProperty(trend.get(), false);
    const Index3 cell(1, 1, 0);  // value 5
    // The transform subtracts the trend (12 − 5 = 7), and the back transform adds it again.
    EXPECT_FLOAT_EQ(step->transform(12.0f, Vertex3(), cell), 7.0f);
    EXPECT_FLOAT_EQ(step->backTransform(7.0f, Vertex3(), cell), 12.0f);
    // Cell (2,1,1) is cell 11, whose trend is UNDEF_FLOAT, so the result is undefined.
    EXPECT_EQ(step->transform(12.0f, Vertex3(), Index3(2, 1, 1)), UNDEF_FLOAT);
    // A cell outside the trend property's lattice has no trend.
    EXPECT_EQ(step->transform(12.0f, Vertex3(), Index3(3, 0, 0)), UNDEF_FLOAT);
    // A default Index3 also gives UNDEF_FLOAT.
    EXPECT_EQ(step->backTransform(12.0f, Vertex3(), Index3()), UNDEF_FLOAT);

    step->setScaling(DT2D3DTrend::SCALING_LINEAR);
    step->setA(2.0);
    step->setB(1.0);
    // Linear scaling turns the trend t into A·t + B, so 12 − (2·5 + 1) = 1.
    EXPECT_FLOAT_EQ(step->transform(12.0f, Vertex3(), cell), 1.0f);

    // Held references follow copies, as for the surface trend.
    step->setProperty(trend.get(), true);
    EXPECT_EQ(trend->getRefCount(), 2);
    shared::Ptr<DTProperty> copy = DTProperty::duplicate(step.get());
    // The duplicate takes its own reference to the same property.
    EXPECT_EQ(trend->getRefCount(), 3);
    EXPECT_EQ(copy->getProperty(), trend.get());
    copy = nullptr;
    step->setProperty(nullptr, false);
    // Dropping the copy and clearing the held property give back both extra references.
    EXPECT_EQ(trend->getRefCount(), 1);
}

using dttest::logScale;

TEST(PropertyBackTransform, OnlyDefinedFilterCellsAreTouched) {
    const std::vector<float> start{0.0f, 0.5f, UNDEF_FLOAT, 1.0f, 0.25f, NAN, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f};
    shared::Ptr<FloatProperty> values = transformPropertyOf(size322, start);
    shared::Ptr<FloatProperty> deltas = transformPropertyOf(size322, std::vector<float>(12, 1.0f));
    shared::Ptr<DefGrid3> mask = DefGrid3::create(size322);
    mask->setAllCellDefs(false);
    // Cells 1, 2, 3, 5 and 8 pass the mask; the zone then limits them to 1, 2, 3 and 5, and of
    // these, 2 holds UNDEF_FLOAT and 5 holds NaN.
    for (int n : {1, 2, 3, 5, 8}) mask->setCellDefAt(n, true);
    PropertyFilter filter(mask.get());
    filter.setInsideZone(0, 0);  // layer 0 only: cells 0..5

    IntVector horizons;
    const DataTransformations chain = logScale();
    // The back transform through logScale doubles v and exponentiates it, and each delta is
    // multiplied by both slopes, giving 2·exp(2v).
    chain.backTransform(values.get(), filter, nullptr, horizons, deltas.get());
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE(n);
        const float v = start[static_cast<size_t>(n)];
        if (n == 1 || n == 3) {
            EXPECT_FLOAT_EQ(values->getFloatAt(n), std::exp(2.0f * v));
            EXPECT_FLOAT_EQ(deltas->getFloatAt(n), 2.0f * std::exp(2.0f * v));
        } else {
            // Untouched cells keep their exact value; NaN needs isnan, because NaN never compares
            // equal.
            EXPECT_TRUE(values->getFloatAt(n) == v || (std::isnan(v) && std::isnan(values->getFloatAt(n))));
            EXPECT_EQ(deltas->getFloatAt(n), 1.0f);
        }
    }

    // Without deltas, through a threaded chain, with every cell.
    shared::Ptr<FloatProperty> all = transformPropertyOf(size322, start);
    const ThreadDataTransformations threaded(logScale());
    // PropertyFilter::null() selects every cell: cell 11 goes from 0.7 to exp(1.4), while the
    // undefined cell 2 stays undefined.
    threaded.backTransform(all.get(), PropertyFilter::null(), nullptr, horizons, nullptr);
    EXPECT_FLOAT_EQ(all->getFloatAt(11), std::exp(1.4f));
    EXPECT_EQ(all->getFloatAt(2), UNDEF_FLOAT);
}

TEST(PropertyBackTransform, AnythingOfAnotherSizeChangesNothing) {
    const std::vector<float> start(12, 0.5f);
    const shared::Ptr<FloatProperty> smallDeltas = transformPropertyOf(Index3(3, 2, 1), std::vector<float>(6, 1.0f));
    const shared::Ptr<DefGrid3> otherMask = DefGrid3::create(Index3(2, 2, 2));
    const shared::Ptr<PillarGrid2> otherGrid = fixtures::makeBoxGrid(Index3(3, 2, 3), Vertex3(10.0, 10.0, 1.0));
    const shared::Ptr<PillarGrid2> sameGrid = fixtures::makeBoxGrid(size322, Vertex3(10.0, 10.0, 1.0));
    const PropertyFilter otherFilter(otherMask.get());
    IntVector horizons;
    const DataTransformations chain = logScale();

    // Each case changes one argument; any size that differs from the 3×2×2 property leaves every
    // value at 0.5, while a grid of matching size lets 0.5 run back to 1 and then e.
    const struct {
        const char* name;
        const PropertyFilter& filter;
        const PillarGrid2* grid;
        FloatProperty* deltas;
        bool changes;
    } cases[] = {
        {"filter of another size", otherFilter, nullptr, nullptr, false},
        {"deltas of another size", PropertyFilter::null(), nullptr, smallDeltas.get(), false},
        {"grid of another size", PropertyFilter::null(), otherGrid.get(), nullptr, false},
        {"grid of the same size", PropertyFilter::null(), sameGrid.get(), nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shared::Ptr<FloatProperty> values = transformPropertyOf(size322, start);
        chain.backTransform(values.get(), c.filter, c.grid, horizons, c.deltas);
        EXPECT_FLOAT_EQ(values->getFloatAt(0), c.changes ? std::exp(1.0f) : 0.5f);
        // The too-small deltas are never written in any case.
        EXPECT_EQ(smallDeltas->getFloatAt(0), 1.0f);
    }
    // A null property must return without throwing.
    chain.backTransform(nullptr, PropertyFilter::null(), nullptr, horizons, nullptr);
}

}  // namespace
