#pragma once
// Small builders for the tests of the general property upscaling: box grids with their cells addressed by
// (i, j, k), float properties from value lists, and one function that runs a coordinator.
#include "celloria/properties/FloatProperty.h"
#include "celloria/upscaling/PropertyUpscalingCoordinator.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex3.h"
#include "host/util/Vectors.h"
#include "tests/fixtures/GridFixtures.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <vector>

namespace upscalingtest {

// A box grid of unit-free cells whose top lies at z = -1000 over the origin (x, y).
inline shared::Ptr<PillarGrid2> boxGrid(const Index3& cells, const Vertex3& cellSize, double x0 = 0.0,
                                        double y0 = 0.0) {
    return fixtures::makeBoxGrid(cells, cellSize, Vertex3(x0, y0, -1000.0));
}

// A float property of the counts with every cell `fill`, then the listed cells set.
struct CellValue {
    Index3 cell;
    float value;
};
inline shared::Ptr<FloatProperty> floatProperty(const Index3& cells, float fill,
                                                const std::vector<CellValue>& values = {}) {
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(cells);
    for (int n = 0; n < property->getSize(); ++n) property->setAtCell(property->getCellFromCellIndex(n), fill);
    for (const CellValue& v : values) property->setAtCell(v.cell, v.value);
    return property;
}

inline IntVector intVector(std::initializer_list<int> values) {
    IntVector v;
    v.assign(values.begin(), values.end());
    return v;
}

// Constructs a coordinator, adds the algorithms in order, runs them over the mask and, with ensure set, fills
// the holes; the coordinator is returned for further looks.
inline PropertyUpscalingCoordinator runCoordinator(
    const PillarGrid2* source, const PillarGrid2* target, UpscalingCellSamplingType type, const IntVector& tops,
    const IntVector& bases, const std::vector<boost::shared_ptr<PropertyUpscalingAlgorithm>>& algs,
    const DefGrid3* mask = nullptr, bool ensure = false) {
    PropertyUpscalingCoordinator coordinator(source, target, type, tops, bases, nullptr);
    for (const auto& alg : algs) coordinator.addUpscale(alg);
    coordinator.runAllUpscales(mask);
    if (ensure) coordinator.ensureAllValues(mask);
    return coordinator;
}

}  // namespace upscalingtest
