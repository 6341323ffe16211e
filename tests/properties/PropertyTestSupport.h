#pragma once
// Small builders for the property tests: float properties with a value pattern, compressing maps, a
// computed property and a cell-volume query.
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/VirtualFloatProperty.h"
#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/Grid3IndexMap.h"
#include "host/simgrid/ISimCellGeomQuery.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace proptest {

// Value of cell (i, j, k) in the default pattern: distinct for every cell of small grids.
inline float patternAt(const Index3& c) { return float(100 * c.k + 10 * c.j + c.i); }

inline shared::Ptr<FloatProperty> makeFloat(const Index3& cells, const Grid3IndexMap* map = nullptr,
                                            const std::function<float(const Index3&)>& value = patternAt) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(cells, map);
    for (int n = 0; n < p->getNoCells(); ++n)
        p->setAtCell(p->getCellFromCellIndex(n), value(p->getCellFromCellIndex(n)));
    p->setChanged(false);
    return p;
}

// A mask of the lattice with exactly the listed linear indices defined.
inline shared::Ptr<DefGrid3> makeMask(const Index3& cells, std::initializer_list<int> defined) {
    shared::Ptr<DefGrid3> mask = DefGrid3::create(cells);
    mask->setAllCellDefs(false);
    for (int n : defined) mask->setCellDefAt(n, true);
    return mask;
}

inline shared::Ptr<Grid3IndexMap> makeMap(const Index3& cells, std::initializer_list<int> withSlot) {
    return Grid3IndexMap::create(*makeMask(cells, withSlot));
}

// A computed property: value(cell) for every cell of the lattice.
class FunctionProperty : public VirtualFloatProperty {
public:
    FunctionProperty(const Index3& cells, std::function<float(const Index3&)> fn) : fn_(std::move(fn)) {
        setCellSize(cells);
    }
    float getAtCell(const Index3& cell) const override { return isCellInside(cell) ? fn_(cell) : UNDEF_FLOAT; }
    using VirtualProperty::filterCellsFloat;
    using VirtualProperty::filterCellsInt;

private:
    std::function<float(const Index3&)> fn_;
};

inline shared::Ptr<FunctionProperty> makeFunction(const Index3& cells, std::function<float(const Index3&)> fn) {
    return shared::Ptr<FunctionProperty>(new FunctionProperty(cells, std::move(fn)));
}

// Cell volumes by linear index.
class VolumeQuery : public Qmk::Trov::SimGrid::ISimCellGeomQuery {
public:
    explicit VolumeQuery(std::vector<double> volumes) : volumes_(std::move(volumes)) {}
    double getCellVolume(int n) const override {
        return n >= 0 && n < int(volumes_.size()) ? volumes_[size_t(n)] : 0.0;
    }

private:
    std::vector<double> volumes_;
};

inline std::vector<float> valuesOf(const Property& p) {
    std::vector<float> out;
    for (int n = 0; n < p.getSize(); ++n) out.push_back(p.getVirtualAt(n));
    return out;
}

}  // namespace proptest
