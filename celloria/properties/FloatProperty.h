#pragma once
// FloatProperty: the continuous stored property, one float per cell (per slot when compressed) in a paged
// HugeVector<float> (4 bytes per slot, pages of 512 KB). Conversions to and from integers and logarithms,
// truncation to limits, statistics and histograms over a filter, value filtering of a cell mask, the
// simulation-grid accessors and the factories.
//
// Undefined: 3.4028235e38 or non-finite. The integer UNDEF_INT is the undefined integer: it stores the
// undefined float, and an undefined or out-of-range value reads as UNDEF_INT (getIntAt rounds with
// math::round; the simulation-grid getters truncate toward zero and answer false and 0 instead).
// A cell without slot reads undefined and ignores writes (nothing marked changed). Every write, clear,
// allocation, size change and load marks the property changed.
//
// Failures: allocateBuffer passes CMemoryException* on; loading throws CArchiveException* for a record
// that does not fit (see CellBasedProperty) and sys::NewerVersionException* for a newer version.
// Not thread-safe for writes; concurrent reads are safe.
#include "celloria/Export.h"
#include "celloria/properties/CellBasedProperty.h"
#include "celloria/properties/HugeVector.h"

class CELLORIA_API FloatProperty : public CellBasedProperty {
    DECLARE_SERIAL(FloatProperty)
    CELLORIA_IDENTITY(FloatProperty, CellBasedProperty)
public:
    // An empty property (no cells).
    static shared::Ptr<FloatProperty> create();
    // Sized by initialize; empty when that fails.
    static shared::Ptr<FloatProperty> createByCellSize(const Index3& cellCounts, const Grid3IndexMap* map = nullptr);
    // The other's cell counts and, for a cell-based other, its map.
    static shared::Ptr<FloatProperty> createBySameSize(const Property* other);
    // The source's cell counts and map (the source's own when none is given and it is cell based), every
    // value copied. withProgress shows a busy cursor and progress and stops at a cancel, returning the
    // partly filled property.
    static shared::Ptr<FloatProperty> createByVirtual(const VirtualProperty* source, const Grid3IndexMap* map = nullptr,
                                                      bool withProgress = false);
    static shared::Ptr<FloatProperty> duplicate(const Shared* object);
    // A deep copy; null when memory runs out.
    Shared* duplicate() const override;

    // Archive, version 1: int32 1; the CellBasedProperty record; int32 count and count raw floats.
    // Version 0: int32 0; the Property record; cell-count raw floats.
    void Serialize(CArchive& ar) override;

    float getFloatAt(int n) const {
        const int b = slotOf(n);
        return b >= 0 ? values_[b] : UNDEF_FLOAT;
    }
    float getFloatAt(const Index3& cell) const { return getFloatAt(getLinearIndex(cell)); }
    void setFloatAt(int n, float value) {
        const int b = slotOf(n);
        if (b < 0) return;
        values_[b] = value;
        setChanged();
    }
    void setFloatAt(const Index3& cell, float value) { setFloatAt(getLinearIndex(cell), value); }
    // UNDEF_INT for an undefined value, else math::round of the value.
    int getIntAt(int n) const { return floatToInt(getFloatAt(n)); }
    int getIntAt(const Index3& cell) const { return getIntAt(getLinearIndex(cell)); }
    // UNDEF_INT stores the undefined float.
    void setIntAt(int n, int value) { setFloatAt(n, intToFloat(value)); }
    void setIntAt(const Index3& cell, int value) { setIntAt(getLinearIndex(cell), value); }

    float getVirtualAt(int n) const override { return getFloatAt(n); }
    int getVirtualIntAt(int n) const override { return getIntAt(n); }
    void setVirtualAt(int n, float value) override { setFloatAt(n, value); }
    void setVirtualIntAt(int n, int value) override { setIntAt(n, value); }
    bool isDefAt(int n) const override {
        const int b = slotOf(n);
        return b >= 0 && ::isDef(values_[b]);
    }
    bool isDiscrete() const override { return false; }
    float getAtCell(const Index3& cell) const override { return getFloatAt(cell); }
    bool isCellDefAt(const Index3& cell) const override { return isDefAt(getLinearIndex(cell)); }
    void setAtCell(const Index3& cell, float value) override { setFloatAt(cell, value); }

    // Sizes the buffer to getBufferSize() with every page allocated; every value undefined with
    // `undefine`. False when the resize fails.
    bool allocateBuffer(bool undefine) override;
    void deleteBuffer() override;
    void clear() override;

    bool findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter,
                               const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const override;
    bool findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter, const PillarGrid2* grid,
                               double volumeArgument) const override;
    bool findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter, const PropertyFilter& second,
                                const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const override;
    bool findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter, const PropertyFilter& second,
                                const PillarGrid2* grid, double volumeArgument) const override;

    int getBufferLength() const override { return values_.size(); }
    bool makeSizeConsistent(const PillarGridChangedDesc& change) override;
    // The float value filter (VirtualProperty::filterCellsFloat).
    bool filterCells(DefGrid3* mask, const NumberFilterStyle* style) const override;

    // The value operations below walk the linear indices of the filter's cell index limits (the cell list
    // is not walked) and act on selected, defined values. False, nothing changed, for a filter of another
    // size.
    // v -> exp(v). True when the filter fits.
    bool convertFromLogarithm(const PropertyFilter& filter) override;
    // v -> ln(v), ln(0.0001) for v at or below 0. True when the filter fits.
    bool convertToLogarithm(const PropertyFilter& filter) override;
    // Values below min become min, values above max become max (strict); whether any changed. Pass
    // -FLT_MAX / FLT_MAX for a missing limit.
    bool trancateByLimits(const PropertyFilter& filter, float min, float max);

    // The defined value (integer form: truncated toward zero) and true; 0 and false for an undefined value,
    // a value outside the int range or an index outside the grid.
    bool simGetFloatPropValue(int n, double& value) const override;
    bool simGetIntPropValue(int n, int& value) const override;
    // Store the value as a float: an undefined or out-of-float-range double and the integer UNDEF_INT
    // store the undefined float.
    void simSetFloatPropValue(int n, double value) override;
    void simSetIntPropValue(int n, int value) override;

protected:
    FloatProperty() = default;
    FloatProperty(const FloatProperty& other);
    ~FloatProperty() override = default;

private:
    // The buffer element of linear index n; -1 for none.
    int slotOf(int n) const {
        const int b = getBufferIndex(n);
        return static_cast<unsigned>(b) < static_cast<unsigned>(values_.size()) ? b : -1;
    }

    HugeVector<float> values_;
};
