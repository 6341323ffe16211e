/*
 * Turns a subclass's getAtCell into the linear-index, statistics and simulation-grid read
 * interfaces. Every path ends in one getAtCell call per cell, and the write hooks do nothing.
 */
#include "celloria/properties/VirtualFloatProperty.h"

#include "celloria/properties/FilterStatistics.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/simgrid/ISimCellGeomQuery.h"

CELLORIA_IDENTITY_ID(VirtualFloatProperty, "VirtualFloatProperty")

shared::Ptr<VirtualFloatProperty> VirtualFloatProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<VirtualFloatProperty>(object);
}

float VirtualFloatProperty::getVirtualAt(int n) const {
    // The bounds check comes first, so getCellFromCellIndex only ever sees indices of real cells.
    if (n < 0 || n >= getNoCells()) return UNDEF_FLOAT;
    return getAtCell(getCellFromCellIndex(n));
}

bool VirtualFloatProperty::findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter,
                                                 const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const {
    return propertystats::statDescForFilter(
        stats, filter, *this, [&](int, const Index3& cell) { return getAtCell(cell); },
        [&](int n, const Index3&) { return geometry.getCellVolume(n); });
}

bool VirtualFloatProperty::findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter, const PillarGrid2* grid,
                                                 double volumeArgument) const {
    return propertystats::statDescForFilter(
        stats, filter, *this, [&](int, const Index3& cell) { return getAtCell(cell); },
        [&](int, const Index3& cell) { return grid ? grid->getCellVolume(cell, volumeArgument) : 1.0; });
}

bool VirtualFloatProperty::simGetFloatPropValue(int n, double& value) const {
    const float v = getVirtualAt(n);
    // An undefined cell reports 0.0 so that callers reading only the value still see a number.
    value = ::isDef(v) ? double(v) : 0.0;
    return ::isDef(v);
}

bool VirtualFloatProperty::simGetIntPropValue(int n, int& value) const {
    const int v = truncateToInt(getVirtualAt(n));
    // A value that becomes UNDEF_INT is reported as 0 and false, the same way as an undefined
    // float.
    value = v != UNDEF_INT ? v : 0;
    return v != UNDEF_INT;
}
