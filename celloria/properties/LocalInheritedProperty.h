#pragma once
// LocalInheritedProperty: the property of a local (refined) grid that owns no values. Each cell shows the
// value of the parent-grid cell holding it, through a link the host supplies: a parent query that maps a
// local linear index to the parent's linear index, and the parent property. Every write is ignored.
//
// Without a link, for a cell outside the lattice, and for a parent index that is negative or not below
// the parent's size, a cell reads undefined (UNDEF_FLOAT, UNDEF_INT, str::undef()), isDiscrete is false
// and the filter and statistics operations answer false. The link is mutable state changed by const
// members; it is never stored or copied: a copy, a loaded object and a rebuilt one start without it.
// Memory per cell: none.
//
// Not thread-safe: the link must not change while another thread reads through it.
#include "celloria/Export.h"
#include "celloria/properties/Property.h"
#include "host/simgrid/ISimParentQuery.h"
#include "host/simgrid/SimPtr.h"

class CELLORIA_API LocalInheritedProperty : public Property {
    DECLARE_SERIAL(LocalInheritedProperty)
    CELLORIA_IDENTITY(LocalInheritedProperty, Property)
public:
    using ParentQuery = Qmk::Trov::SimGrid::SimPtr<const Qmk::Trov::SimGrid::ISimParentQuery>;

    // A property on a lattice of the given cell counts, without link.
    static shared::Ptr<LocalInheritedProperty> create(const Index3& cellCounts);
    static shared::Ptr<LocalInheritedProperty> duplicate(const Shared* object);
    // A copy without link; null when memory runs out.
    Shared* duplicate() const override;

    // Binds the link (the handle copied, the parent held with one reference) when the handle holds an
    // interface and the parent is not null; otherwise clears the link.
    void setParentProperty(const ParentQuery& query, const VirtualProperty* parent) const;
    // Empties the parent query and drops the reference to the parent.
    void clearParentProperty() const;
    bool isParentPropertySet() const { return static_cast<bool>(parentQuery_); }

    float getVirtualAt(int n) const override;
    float getFloatAt(int n) const { return getVirtualAt(n); }
    int getVirtualIntAt(int n) const override;
    int getIntAt(int n) const { return getVirtualIntAt(n); }
    bool isDefAt(int n) const override;
    CString getStringAt(int n) const override;
    bool isDiscrete() const override;
    // Nothing to clear: the values are the parent's.
    void clear() override {}

    float getAtCell(const Index3& cell) const override { return getVirtualAt(getCellIndex(cell)); }
    bool isCellDefAt(const Index3& cell) const override { return isDefAt(getCellIndex(cell)); }

    Resolution getResolution() const override { return PER_CELL; }
    bool isGridDivided() const override { return false; }

    // Statistics and histograms of the filter's cells with the parent's values (codes for a discrete
    // parent), weighted by cell volume when the record asks for weights. False without a parent or for a
    // filter of another size (the statistics record's discrete flag is set to the parent's first).
    bool findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter,
                               const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const override;
    bool findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter, const PillarGrid2* grid,
                               double volumeArgument) const override;
    bool findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter, const PropertyFilter& second,
                                const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const override;
    bool findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter, const PropertyFilter& second,
                                const PillarGrid2* grid, double volumeArgument) const override;

    // Writes are ignored: false, nothing changed.
    bool assign(const VirtualProperty* source, const PropertyFilter& filter, bool inside) override;
    bool assign(float value, const PropertyFilter& filter, bool inside) override;
    bool convertFromLogarithm(const PropertyFilter& filter) override;
    bool convertToLogarithm(const PropertyFilter& filter) override;
    void simSetFloatPropValue(int, double) override {}
    void simSetIntPropValue(int, int) override {}
    // False without a parent; else the integer filter for a discrete parent, the float filter otherwise.
    bool filterCells(DefGrid3* mask, const NumberFilterStyle* style) const override;

    // The value as getVirtualAt / getVirtualIntAt gives it and whether it is defined; 0 when it is not.
    bool simGetFloatPropValue(int n, double& value) const override;
    bool simGetIntPropValue(int n, int& value) const override;

    // When both the changed flag and the host's rebuild flag are set, the link is cleared and the base
    // rebuild runs; otherwise nothing happens (true).
    bool rebuild() override;

    // Archive, version 0: int32 0 and the Property record. Loading clears the link.
    void Serialize(CArchive& ar) override;

protected:
    LocalInheritedProperty() = default;
    LocalInheritedProperty(const LocalInheritedProperty& other) : Property(other) {}
    ~LocalInheritedProperty() override = default;

private:
    // The parent's linear index of local index n; -1 without link, outside the lattice or the parent.
    int getParentIndex(int n) const;

    mutable ParentQuery parentQuery_;
    mutable shared::Ptr<const VirtualProperty> parent_;
};
