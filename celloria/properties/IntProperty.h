#pragma once
// IntProperty: the stored property of integer codes (facies codes), one non-negative code per cell (per
// slot when compressed by an index map). The codes live in a discrete code buffer kept as narrow as the
// codes allow: a new property stores 8 bits per cell; a store of a code that does not fit widens the
// buffer on the spot (to 16 bits for codes up to 65534, else 32 bits), and the buffer narrows again only
// on saveMemory and before an archive store. A width change moves the codes page by page, so it needs
// about one page of each width beyond the cells already moved, never both buffers in full.
//
// Undefined: the code UNDEF_INT, which reads as the undefined float 3.4028235e38. Negative
// codes store as undefined. Float stores turn an undefined float (FLT_MAX, NaN, infinite) into INT_MAX and
// round every other value with math::round (out of the int range: undefined); the simulation-grid float
// setter truncates toward zero instead. A cell without slot reads undefined and ignores writes (nothing
// marked changed). Every store, clear, allocation, release and load marks the property changed.
//
// Concurrency: every float store (setFloatAt, and so setVirtualAt, setAtCell and the value form of assign
// without a cell list) runs under one process-wide lock, whether or not it widens: a widening replaces the
// buffer, and no other store may run on the old one meanwhile. Per-cell calculators may therefore store
// distinct cells through setAtCell from the workers of a parallel loop. Integer stores, the simulation-grid
// setters, reads and every other operation take no lock and must not run while another thread stores floats
// into the same property.
//
// Failures: allocateBuffer and the widening pass CMemoryException* on (a widening that runs out of memory
// leaves the property readable, the cells already moved undefined); loading throws CArchiveException* for a
// record whose element count does not fit the property or whose buffer object is missing or no code buffer,
// and sys::NewerVersionException* for a newer version. Statistics report no message; smoothing reports its
// validation errors through ms::error.
//
// Archive, version 2 (always written): int32 2; the CellBasedProperty record; the buffer as an MFC object
// record naming its width class, narrowed first (a buffer record that refers back to one already read
// from the archive loads as a copy, so no two properties share codes). Version 1: int32 1; the
// CellBasedProperty record; int32 count and count raw bytes. Version 0: int32 0; the Property record;
// cell-count raw bytes.
#include "celloria/Export.h"
#include "celloria/properties/CellBasedProperty.h"
#include "celloria/properties/DiscreteVector.h"
#include "host/geometry/Index3Vector.h"
#include "host/math/CodeStatistics.h"
#include "host/math/Undef.h"
#include "host/util/Vectors.h"

class CELLORIA_API IntProperty : public CellBasedProperty {
    DECLARE_SERIAL(IntProperty)
    CELLORIA_IDENTITY(IntProperty, CellBasedProperty)
public:
    // An empty property (no cells, 8-bit buffer).
    static shared::Ptr<IntProperty> create();
    // Sized by initialize (every cell undefined); empty when that fails.
    static shared::Ptr<IntProperty> createByCellSize(const Index3& cellCounts, const Grid3IndexMap* map = nullptr);
    // The other's cell counts and, for a cell-based other, its map; empty for a null other.
    static shared::Ptr<IntProperty> createBySameSize(const Property* other);
    // The source's cell counts and map (the source's own when none is given and it is cell based), every
    // cell's code copied from the last linear index down to 0. Empty for a null source or a failed size.
    static shared::Ptr<IntProperty> createByVirtual(const VirtualProperty* source, const Grid3IndexMap* map = nullptr);
    static shared::Ptr<IntProperty> duplicate(const Shared* object);
    // A deep copy of the same width; null when the copy could not allocate all its codes.
    Shared* duplicate() const override;

    void Serialize(CArchive& ar) override;

    // ---- cell access (n a linear cell index; Index3 forms compute n first) ----
    int getIntAt(int n) const {
        const int b = slotOf(n);
        if (b < 0) return UNDEF_INT;
        int code = 0;
        buffer_->getAt(static_cast<unsigned>(b), code);
        return code;
    }
    int getIntAt(const Index3& cell) const { return getIntAt(getCellIndex(cell)); }
    float getFloatAt(int n) const { return intToFloat(getIntAt(n)); }
    float getFloatAt(const Index3& cell) const { return getFloatAt(getCellIndex(cell)); }
    // Stores the code, widening the buffer when it does not fit. No lock.
    void setIntAt(int n, int code);
    void setIntAt(const Index3& cell, int code) { setIntAt(getCellIndex(cell), code); }
    // Converts and stores the value under the process-wide float-store lock.
    void setFloatAt(int n, float value);
    void setFloatAt(const Index3& cell, float value) { setFloatAt(getCellIndex(cell), value); }

    float getVirtualAt(int n) const override { return getFloatAt(n); }
    int getVirtualIntAt(int n) const override { return getIntAt(n); }
    void setVirtualAt(int n, float value) override { setFloatAt(n, value); }
    void setVirtualIntAt(int n, int value) override { setIntAt(n, value); }
    bool isDefAt(int n) const override { return getIntAt(n) != UNDEF_INT; }
    bool isDiscrete() const override { return true; }
    float getAtCell(const Index3& cell) const override { return getFloatAt(cell); }
    bool isCellDefAt(const Index3& cell) const override { return isDefAt(getCellIndex(cell)); }
    void setAtCell(const Index3& cell, float value) override { setFloatAt(cell, value); }

    // "Resolution" (labels) or the buffer's width ("8 bits", "16 bits", "32 bits"), then the Property lines.
    void findInfo(StringVector& lines, bool labels) const override;

    // ---- storage ----
    // Every stored code undefined; the width is kept.
    void clear() override;
    // Sizes the buffer to getBufferSize() with every page allocated (codes undefined with clearValues);
    // false when the size is refused. The width is kept.
    bool allocateBuffer(bool clearValues) override;
    // Frees every page (size 0); the width is kept.
    void deleteBuffer() override;
    // Narrows the buffer to the narrowest width that holds its codes; whether the width changed.
    bool saveMemory() override;
    int getBufferLength() const override { return buffer_->size(); }
    bool makeSizeConsistent(const PillarGridChangedDesc& change) override;

    // ---- cell selection and assignment ----
    // The code-set filter: keeps the mask cells whose code is in the style's set (outside it when
    // inverted); undefined codes and codes beyond the set are always removed. False (mask untouched) for an
    // inactive style, a mask of other cell counts or a style without a code set; else whether a cell was
    // removed.
    bool filterCells(DefGrid3* mask, const NumberFilterStyle* style) const override;
    // The mask defines exactly the cells holding the code (INT_MAX: the undefined cells). A mask of other
    // cell counts is left alone.
    void filterOutAllExceptCode(DefGrid3* mask, int code) const;
    // From an IntProperty source: each chosen cell gets the source's code. Another kind of source goes
    // through Property::assign. False for a null source, a source or filter of another size; else whether
    // a cell was written.
    bool assign(const VirtualProperty* source, const PropertyFilter& filter, bool inside) override;
    // The value becomes a code (undefined float: INT_MAX, else math::round) written into each chosen cell.
    bool assign(float value, const PropertyFilter& filter, bool inside) override;
    // Codes are never converted: nothing happens, false.
    bool convertFromLogarithm(const PropertyFilter& filter) override;
    bool convertToLogarithm(const PropertyFilter& filter) override;

    // ---- statistics (no messages; a filter of another size gives false) ----
    // Offers the code of every filter cell (volume-weighted when the record asks for weights) and sets the
    // record's discrete flag, also on failure. The record is not reset.
    bool findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter,
                               const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const override;
    bool findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter, const PillarGrid2* grid,
                               double volumeArgument) const override;
    // Series 0 for the cells that `second` selects (all for the null filter), series 1 for the others;
    // weighted by cell volume when the histogram is weighted. The discrete flag is not touched.
    bool findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter, const PropertyFilter& second,
                                const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const override;
    bool findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter, const PropertyFilter& second,
                                const PillarGrid2* grid, double volumeArgument) const override;
    // counts[c] = the number of filter cells of code c over the filter's index range (the cell list is not
    // used); the vector is emptied first and grows to the largest code + 1. Whether a cell was counted;
    // when the counts do not fit in memory, ms::outOfMemory's result with the vector empty.
    bool findFastHistogram(IntVector& counts, const PropertyFilter& filter) const;
    // used[c] is true when code c (0..254) occurs in a filter cell; the vector is as long as the largest
    // such code + 1 (empty, false, when none occurs). Codes of 255 and above are ignored. A filter of
    // another size leaves the vector alone.
    bool findUseCodes(BoolVector& used, const PropertyFilter& filter) const;
    // Adds the vertical code intervals of the filter's cells to the map (bottom and top of every cell to
    // its code's statistics); cellCount gets the number of cells added. useRegularGrid takes the depths
    // from the grid's regular grid, else from the pillar geometry. False for a filter of another size, a
    // null grid or a missing regular grid. Intervals still open at the end are left open.
    bool addToCodeStatForFilter(CodeStatisticsMap& map, int& cellCount, const PropertyFilter& filter,
                                const PillarGrid2* grid, bool useRegularGrid) const;
    // addToCodeStatForFilter, then calculate(cell count) on every entry of the map in code order.
    bool findCodeStatForFilter(CodeStatisticsMap& map, const PropertyFilter& filter, const PillarGrid2* grid,
                               bool useRegularGrid) const;

    // ---- facies smoothing ----
    // Each filter cell takes the code that dominates the box of half-widths ijDistance (i, j) and kDistance
    // (k) around it, nearer cells weighing more (rMax - distance, rMax the distance to the box's corner),
    // neighbours in upscaledCells weighing upscaledImportance times more, and each code's score scaled by
    // its initial over its current count so that proportions stay close to the initial ones. Upscaled cells
    // never change. Only codes 0..254 in use in the filter take part; other codes are neither changed nor
    // counted. The neighbourhoods see the codes from before the pass. Writes the initial and final
    // fractions to the message log. True when a cell changed; a negative distance or an importance that is
    // not a positive finite number gives the result of ms::error and changes nothing; a filter of another
    // size gives false.
    bool smooth(const PropertyFilter& filter, int ijDistance, int kDistance, double upscaledImportance,
                Index3Vector* upscaledCells);

    // ---- simulation-grid interfaces (n used as the linear cell index) ----
    // The code (as double); 0 and false for an undefined code.
    bool simGetIntPropValue(int n, int& value) const override;
    bool simGetFloatPropValue(int n, double& value) const override;
    void simSetIntPropValue(int n, int value) override { setIntAt(n, value); }
    // The value truncated toward zero; an undefined, NaN or out-of-range value stores undefined. No lock.
    void simSetFloatPropValue(int n, double value) override;

protected:
    IntProperty();
    IntProperty(const IntProperty& other);
    ~IntProperty() override = default;

    // Replaces the buffer by a 16-bit one for codes below 65535, else by a 32-bit one.
    void extendBuffer(int code);
    // Narrows the buffer to the narrowest width holding every defined code; never widens.
    void optimizeBuffer();
    // Moves every code into the new buffer, freeing the old one page by page, and makes it the buffer.
    // Nothing happens for a buffer of the current class (the caller keeps it).
    void replaceBuffer(DiscreteVector* newBuffer);

private:
    // The buffer index of linear index n; -1 for a cell without slot.
    int slotOf(int n) const {
        const int b = getBufferIndex(n);
        return static_cast<unsigned>(b) < static_cast<unsigned>(buffer_->size()) ? b : -1;
    }
    // Stores a code at buffer index b, widening as needed.
    void storeCode(int b, int code);

    shared::Ptr<DiscreteVector> buffer_;
};
