#pragma once
// Builders for the tests of the tensor upscaling driver: a fine and a coarse grid over the same volume, the seven
// properties, the coarse mask and the horizon indices (fine layers per coarse layer), and one run.
#include "celloria/properties/FloatProperty.h"
#include "celloria/tensorupscaling/TensorUpscalerPsk.h"
#include "celloria/upscaling/ScaleUpPropStyle.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Undef.h"
#include "tests/fixtures/GridFixtures.h"

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace tensortest {

inline shared::Ptr<FloatProperty> tensorProperty(const Index3& counts, const std::function<double(const Index3&)>& f) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(counts);
    for (int k = 0; k < counts.k; ++k)
        for (int j = 0; j < counts.j; ++j)
            for (int i = 0; i < counts.i; ++i) p->setAtCell(Index3(i, j, k), float(f(Index3(i, j, k))));
    return p;
}
inline shared::Ptr<FloatProperty> tensorConstant(const Index3& counts, double v) {
    return tensorProperty(counts, [v](const Index3&) { return v; });
}
// Seeded lognormal values (median 100, σ of ln k = 1).
inline shared::Ptr<FloatProperty> tensorLognormal(const Index3& counts, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    return tensorProperty(counts, [&](const Index3&) { return 100.0 * std::exp(normal(random)); });
}

// A fine grid under a coarse one: every coarse layer takes `ratio` fine layers, one zone per coarse layer.
struct TensorSetup {
    shared::Ptr<PillarGrid2> fine, coarse;
    shared::Ptr<FloatProperty> permI, permJ, permK, fineA, fineB, coarseA, coarseB;
    shared::Ptr<DefGrid3> mask;
    shared::Ptr<ScaleUpPropStyle> style = ScaleUpPropStyle::create();
    IntVector tops, bases, zoneTops, zoneBases;

    TensorSetup(shared::Ptr<PillarGrid2> fineGrid, shared::Ptr<PillarGrid2> coarseGrid, double k = 5.0)
        : fine(fineGrid), coarse(coarseGrid) {
        const Index3 f = fine->getCell3Size(), c = coarse->getCell3Size();
        permI = permJ = permK = tensorConstant(f, k);
        fineA = fineB = tensorConstant(f, 1.0);
        coarseA = coarseB = tensorConstant(c, 1.0);
        mask = DefGrid3::create(c);
        const int ratio = f.k / c.k;
        for (int layer = 0; layer < c.k; ++layer) {
            tops.push_back(layer * ratio);
            bases.push_back((layer + 1) * ratio);
            zoneTops.push_back(layer);
            zoneBases.push_back(layer);
        }
    }

    // A driver with everything set.
    TensorUpscalerPsk driver(bool full) const {
        TensorUpscalerPsk d(full);
        d.initialize(fine.get(), coarse.get(), permI.get(), permJ.get(), permK.get(), fineB.get(), fineA.get(),
                     coarseA.get(), coarseB.get(), mask.get());
        d.setStyle(style.get());
        d.setTopHorizonIndices(tops);
        d.setBaseHorizonIndices(bases);
        d.setTopBaseZoneIndices(zoneTops, zoneBases);
        return d;
    }
};

// The values of a result, one per coarse cell in linear order (empty for no result).
inline std::vector<float> tensorValues(const shared::Ptr<FloatProperty>& p) {
    std::vector<float> values;
    if (!p) return values;
    for (int n = 0; n < p->getSize(); ++n) values.push_back(p->getFloatAt(n));
    return values;
}

}  // namespace tensortest
