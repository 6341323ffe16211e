/*
 * Every cell is read through the parent link. getParentIndex checks the local index and the mapped
 * parent index, and each getter then forwards to the parent or returns the undefined marker.
 * Statistics and histograms walk the filter's cells with forEachFilterCell. Their weights come
 * either from the simulation geometry query, by linear index, or from a pillar grid, by cell
 * triple. Writing operations are stubs that report false. The link lives only in memory: the copy
 * constructor, rebuild and loading all leave it empty, so the host must bind it again with
 * setParentProperty.
 */
#include "celloria/properties/LocalInheritedProperty.h"

#include "celloria/properties/CellValues.h"
#include "celloria/properties/FilterWalk.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/simgrid/ISimCellGeomQuery.h"
#include "host/util/AllocationGuard.h"
#include "host/util/Str.h"

IMPLEMENT_SERIAL(LocalInheritedProperty, Storable, 0)
CELLORIA_IDENTITY_ID(LocalInheritedProperty, "LocalInheritedProperty")

shared::Ptr<LocalInheritedProperty> LocalInheritedProperty::create(const Index3& cellCounts) {
    shared::Ptr<LocalInheritedProperty> property(sys::guardedAllocation([] { return new LocalInheritedProperty; }));
    // Node counts are one more than cell counts on each axis: cells 4 x 3 x 2 give nodes 5 x 4 x
    // 3.
    property->setNodeSize(Index3(cellCounts.i + 1, cellCounts.j + 1, cellCounts.k + 1));
    return property;
}

shared::Ptr<LocalInheritedProperty> LocalInheritedProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<LocalInheritedProperty>(object);
}

Shared* LocalInheritedProperty::duplicate() const {
    // MFC exceptions are heap objects, so the caught CMemoryException is deleted and the failure
    // is reported as a null copy instead of propagating.
    try {
        return sys::guardedAllocation([&] { return new LocalInheritedProperty(*this); });
    } catch (CMemoryException* e) {
        e->Delete();
        return nullptr;
    }
}

void LocalInheritedProperty::setParentProperty(const ParentQuery& query, const VirtualProperty* parent) const {
    // A half-given link is not kept: either argument missing clears both, so getParentIndex never
    // sees a query without a parent.
    if (!query || !parent) {
        clearParentProperty();
        return;
    }
    parentQuery_ = query;
    parent_ = parent;
}

void LocalInheritedProperty::clearParentProperty() const {
    parentQuery_ = ParentQuery();
    parent_ = nullptr;
}

int LocalInheritedProperty::getParentIndex(int n) const {
    // The local range is checked first, so the query is only asked about indices 0 to getNoCells()
    // - 1.
    if (!parentQuery_ || !parent_ || n < 0 || n >= getNoCells()) return -1;
    const int p = parentQuery_->getParentCellIndex(n);
    // The mapped index is also range-checked against the parent: for a parent of 100 values, a
    // mapped 100 or -3 both give -1.
    return p >= 0 && p < parent_->getSize() ? p : -1;
}

float LocalInheritedProperty::getVirtualAt(int n) const {
    const int p = getParentIndex(n);
    return p >= 0 ? parent_->getVirtualAt(p) : UNDEF_FLOAT;
}

int LocalInheritedProperty::getVirtualIntAt(int n) const {
    const int p = getParentIndex(n);
    return p >= 0 ? parent_->getVirtualIntAt(p) : UNDEF_INT;
}

bool LocalInheritedProperty::isDefAt(int n) const {
    const int p = getParentIndex(n);
    return p >= 0 && parent_->isDefAt(p);
}

CString LocalInheritedProperty::getStringAt(int n) const {
    const int p = getParentIndex(n);
    return p >= 0 ? parent_->getStringAt(p) : str::undef();
}

// Without a parent this is false, which sends the filter and statistics paths down their float
// branch.
bool LocalInheritedProperty::isDiscrete() const { return parent_ && parent_->isDiscrete(); }

bool LocalInheritedProperty::simGetFloatPropValue(int n, double& value) const {
    const float v = getVirtualAt(n);
    const bool def = ::isDef(v);
    // value is always written, 0.0 for an undefined cell, so the caller gets a known number even
    // when the result is false.
    value = def ? double(v) : 0.0;
    return def;
}

bool LocalInheritedProperty::simGetIntPropValue(int n, int& value) const {
    const int v = getVirtualIntAt(n);
    value = isIntDef(v) ? v : 0;
    return isIntDef(v);
}

namespace {

// Visits the filter's cells with their volume (1 when the record is unweighted).
template <class VolumeAt, class Fn>
void walkWeighted(const PropertyFilter& filter, const Grid3& grid, bool weighted, VolumeAt volumeAt, Fn fn) {
    forEachFilterCell(filter, grid, true, [&](int n, const Index3& cell) {
        // weighted is fixed per record, so an unweighted record never calls volumeAt and never
        // touches the geometry.
        if (weighted)
            fn(n, true, volumeAt(n, cell));
        else
            fn(n, false, 1.0);
    });
}

}  // namespace

bool LocalInheritedProperty::findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter,
                                                   const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const {
    if (!parent_) return false;
    // Discreteness comes from the parent, not from this object: a discrete parent feeds integer
    // codes through getIntAt, a continuous one feeds floats through getFloatAt.
    const bool discrete = parent_->isDiscrete();
    stats.setDiscrete(discrete);
    if (!filter.hasSameSize(this)) return false;
    walkWeighted(
        filter, *this, stats.isWeighted(), [&](int n, const Index3&) { return geometry.getCellVolume(n); },
        [&](int n, bool weighted, double w) {
            if (discrete) {
                if (weighted)
                    addToStatDesc(stats, int32_t(getIntAt(n)), w);
                else
                    addToStatDesc(stats, int32_t(getIntAt(n)));
            } else if (weighted) {
                addToStatDesc(stats, getFloatAt(n), w);
            } else {
                addToStatDesc(stats, getFloatAt(n));
            }
        });
    return true;
}

bool LocalInheritedProperty::findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter,
                                                   const PillarGrid2* grid, double volumeArgument) const {
    if (!parent_) return false;
    const bool discrete = parent_->isDiscrete();
    stats.setDiscrete(discrete);
    if (!filter.hasSameSize(this)) return false;
    walkWeighted(
        filter, *this, stats.isWeighted(),
        [&](int, const Index3& cell) { return grid ? grid->getCellVolume(cell, volumeArgument) : 1.0; },
        [&](int n, bool weighted, double w) {
            if (discrete) {
                if (weighted)
                    addToStatDesc(stats, int32_t(getIntAt(n)), w);
                else
                    addToStatDesc(stats, int32_t(getIntAt(n)));
            } else if (weighted) {
                addToStatDesc(stats, getFloatAt(n), w);
            } else {
                addToStatDesc(stats, getFloatAt(n));
            }
        });
    return true;
}

namespace {

template <class VolumeAt>
bool histogramOf(const LocalInheritedProperty& property, bool discrete, HistogramDesc& histogram,
                 const PropertyFilter& filter, const PropertyFilter& second, VolumeAt volumeAt) {
    // A null second filter puts every cell in series 0; otherwise cells the second filter defines
    // go to series 0 and the rest to series 1.
    const bool allSecond = second.isNull();
    // Both filters must match this lattice; the second one is only checked when it is given.
    if (!filter.hasSameSize(&property) || (!allSecond && !second.hasSameSize(&property))) return false;
    const bool weighted = histogram.isWeighted();
    forEachFilterCell(filter, property, true, [&](int n, const Index3& cell) {
        const int series = allSecond || second.isFilterDef(n) ? 0 : 1;
        if (discrete) {
            if (weighted)
                addToHistogram(histogram, series, int32_t(property.getIntAt(n)), volumeAt(n, cell));
            else
                addToHistogram(histogram, series, int32_t(property.getIntAt(n)));
        } else if (weighted) {
            addToHistogram(histogram, series, property.getFloatAt(n), volumeAt(n, cell));
        } else {
            addToHistogram(histogram, series, property.getFloatAt(n));
        }
    });
    return true;
}

}  // namespace

bool LocalInheritedProperty::findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter,
                                                    const PropertyFilter& second,
                                                    const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const {
    if (!parent_) return false;
    // The geometry query takes the linear index, while the pillar-grid overload below looks
    // volumes up by cell triple.
    return histogramOf(*this, parent_->isDiscrete(), histogram, filter, second,
                       [&](int n, const Index3&) { return geometry.getCellVolume(n); });
}

bool LocalInheritedProperty::findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter,
                                                    const PropertyFilter& second, const PillarGrid2* grid,
                                                    double volumeArgument) const {
    if (!parent_) return false;
    return histogramOf(*this, parent_->isDiscrete(), histogram, filter, second,
                       [&](int, const Index3& cell) { return grid ? grid->getCellVolume(cell, volumeArgument) : 1.0; });
}

bool LocalInheritedProperty::assign(const VirtualProperty*, const PropertyFilter&, bool) { return false; }

bool LocalInheritedProperty::assign(float, const PropertyFilter&, bool) { return false; }

bool LocalInheritedProperty::convertFromLogarithm(const PropertyFilter&) { return false; }

bool LocalInheritedProperty::convertToLogarithm(const PropertyFilter&) { return false; }

bool LocalInheritedProperty::filterCells(DefGrid3* mask, const NumberFilterStyle* style) const {
    if (!parent_) return false;
    return parent_->isDiscrete() ? filterCellsInt(mask, style) : filterCellsFloat(mask, style);
}

bool LocalInheritedProperty::rebuild() {
    if (!isChanged() || !isRebuildFlag()) return true;
    // Clearing first means cells read undefined after a rebuild until the host calls
    // setParentProperty again.
    clearParentProperty();
    return Numbers::rebuild();
}

void LocalInheritedProperty::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    Property::Serialize(ar);
    // Only the Property record is archived, so after loading any link set earlier is dropped
    // rather than applied to the newly read lattice.
    if (ar.IsLoading()) clearParentProperty();
}
