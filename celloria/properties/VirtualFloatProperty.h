#pragma once
// VirtualFloatProperty: the base of the computed (read-only) float properties, whose cell value is
// computed on demand by getAtCell and never stored. Reads by linear index become getAtCell calls; writes
// through the simulation-grid edit interfaces are ignored. Subclasses set the grid size once when built.
//
// Undefined values: as VirtualProperty. The simulation-grid getters answer false and 0 for an undefined
// value, for an index outside the grid and (integer form) for a value outside the int range.
// Thread-safety: as the subclass's getAtCell.
#include "celloria/Export.h"
#include "celloria/properties/VirtualProperty.h"

class CELLORIA_API VirtualFloatProperty : public VirtualProperty {
    CELLORIA_IDENTITY(VirtualFloatProperty, VirtualProperty)
public:
    VirtualFloatProperty(const VirtualFloatProperty& other) : VirtualProperty(other) {}

    static shared::Ptr<VirtualFloatProperty> duplicate(const Shared* object);
    using Shared::duplicate;

    // getAtCell of the cell with linear index n; undefined outside the grid.
    float getVirtualAt(int n) const override;
    bool isDiscrete() const override { return false; }

    // Statistics of the filter's cells (see VirtualProperty); false only for a filter of another size.
    bool findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter,
                               const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const override;
    bool findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter, const PillarGrid2* grid,
                               double volumeArgument) const override;

    // The defined value (integer form: truncated toward zero) and true; 0 and false otherwise.
    bool simGetFloatPropValue(int n, double& value) const override;
    bool simGetIntPropValue(int n, int& value) const override;
    // A computed property cannot be written.
    void simSetFloatPropValue(int, double) override {}
    void simSetIntPropValue(int, int) override {}

protected:
    VirtualFloatProperty() = default;
    ~VirtualFloatProperty() override = default;
};
