#pragma once
// CellBasedProperty: the stored property with one value per cell, the common base of the float and the
// integer kind. It can be compressed: with an index map (Grid3IndexMap) only the cells that own a slot of
// the map (in practice the cells with volume) own a buffer element, and every other cell reads undefined
// and ignores writes. It keeps buffer, map and cell-definition grid consistent when the host edits the
// grid (makeSizeConsistentInternal).
//
// For a derived storage kind (FloatProperty, IntProperty):
// - the kind owns a buffer (a HugeVector<T> behind HugeVectorInterface) of getBufferSize() elements and
//   finds a cell's element with getBufferIndex(n); an index at or beyond the buffer's real size means "no
//   slot" as well (a property loaded compressed keeps a short buffer until the host hands it its map);
// - its makeSizeConsistent calls makeSizeConsistentInternal(change, &buffer);
// - its allocateBuffer sizes the buffer to getBufferSize(); getBufferLength() gives the buffer's size;
// - its Serialize writes its version, then CellBasedProperty::Serialize, then getStoredCount() elements;
//   after loading, checkLoadedCount(count) tells whether the stored element count fits the record.
//
// Archive, version 0: int32 version; the Property record; int32 0 (ignored on loading); one byte, 1 when
// a cell-definition grid follows; the DefGrid3 record. The index map is not stored.
//
// Memory per cell: the kind's element (4 bytes for float) per slot, plus 1 bit for a cell-definition grid
// and 1.5 bits for a map (shared). Not thread-safe for writes.
#include "celloria/Export.h"
#include "celloria/properties/Property.h"

#include <climits>

#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/Grid3IndexMap.h"

class HugeVectorInterface;

class CELLORIA_API CellBasedProperty : public Property {
    DECLARE_DYNAMIC(CellBasedProperty)
    CELLORIA_IDENTITY(CellBasedProperty, Property)
public:
    static shared::Ptr<CellBasedProperty> duplicate(const Shared* object);
    using Shared::duplicate;

    void Serialize(CArchive& ar) override;

    Resolution getResolution() const override { return PER_CELL; }
    // "Per cell with volume (compressed)" with a map, "Per cell (uncompressed)" when the buffer holds one
    // element per cell, else "Per cell (unknown status)".
    CString getResolutionText() const override;
    // (float)(buffer length * 100 / cell count), integer division in 64 bits; 0 without cells.
    float getCompressedPercent() const override;
    bool isGridDivided() const override { return false; }
    // Property::swapCell; an uncompressed property with a cell-definition grid swaps the two flags too.
    void swapCell(const Index3& a, const Index3& b) override;
    // A copy reshaped by the grid edit, with every mapped cell's value carried into the copy.
    shared::Ptr<Property> duplicateEx(const PillarGridChangedDesc& change) const override;

    // Sizes the property: with a map of these cell counts, compressed by that map (no values move);
    // otherwise uncompressed with every cell undefined (a map of another size or shape is ignored). False
    // when the storage cannot be made.
    bool initialize(const Index3& cellCounts, const Grid3IndexMap* map);

    // The map's slot count when compressed, else the cell count.
    int getBufferSize() const { return indexMap_ ? indexMap_->getBufferSize() : getNoCells(); }
    // The buffer index of linear index n; false for a cell without slot.
    bool findBufferIndex(int n, int& bufferIndex) const {
        bufferIndex = getBufferIndex(n);
        return bufferIndex >= 0;
    }
    bool hasBufferValueAt(int n) const { return getBufferIndex(n) >= 0; }

    bool isCompressed() const { return indexMap_ != nullptr; }
    // The number of elements the kind's buffer holds now: getBufferSize(), except for a property loaded
    // compressed that has not yet been handed its map. Each storage kind supplies it.
    virtual int getBufferLength() const = 0;
    const Grid3IndexMap* getIndexMap() const { return indexMap_.get(); }
    const DefGrid3* getCellDefsGrid() const { return cellDefs_.get(); }
    // The stamp of a property that follows no map (UNDEF_INT).
    static constexpr int NO_MAP_STAMP = INT_MAX;
    // The stamp of the map the buffer was last made consistent with; NO_MAP_STAMP for none.
    int getMapStamp() const { return mapStamp_; }

protected:
    CellBasedProperty() = default;
    CellBasedProperty(const CellBasedProperty& other);
    ~CellBasedProperty() override = default;

    // The linear index of a cell, -1 outside the grid: Grid3::getCellIndex, inline for the per-cell accessors.
    int getLinearIndex(const Index3& cell) const {
        const Index3 size = getCell3Size();
        if (static_cast<unsigned>(cell.i) >= static_cast<unsigned>(size.i) ||
            static_cast<unsigned>(cell.j) >= static_cast<unsigned>(size.j) ||
            static_cast<unsigned>(cell.k) >= static_cast<unsigned>(size.k))
            return -1;
        return (size.j * cell.k + cell.j) * size.i + cell.i;
    }

    // Linear index n through the map when compressed; -1 for a cell without slot (and n outside the map).
    // The kind must still check the result against its buffer's real size.
    int getBufferIndex(int n) const { return indexMap_ ? indexMap_->getBufferIndexAt(n) : n; }

    // Reshapes `buffer` (the kind's own) after a grid edit: moves values to their transformed cells when
    // the edit says values move, else leaves every cell undefined; adopts the edit's map. True when done or
    // when nothing was to be done. Each failure has one form:
    // - refused (null buffer, a map of another lattice, a cell-definition grid that does not fit): false,
    //   nothing changed;
    // - emptied (the change leaves no slot): false, cell counts, buffer, grid and map all released;
    // - out of memory: the buffer is left empty (every cell reads undefined) and the property changed;
    //   while values move the CMemoryException* passes on (the values asked for are lost), otherwise the
    //   failure is reported through ms::outOfMemory and the call gives false.
    bool makeSizeConsistentInternal(const PillarGridChangedDesc& change, HugeVectorInterface* buffer);

    // Forgets the map and the cell-definition grid (uncompressed, NO_MAP_STAMP) without touching the
    // buffer: for a kind that reads an old record that holds neither, before Property::Serialize.
    void resetCompression();

    // The element count that follows this record: the number of cells the cell-definition grid marks (when
    // it has the property's cell counts), else the cell count. A kind stores exactly this many elements.
    int getStoredCount() const;
    // Loading check: throws CArchiveException* for a stored count other than getStoredCount().
    void checkLoadedCount(CArchive& ar, int count) const;

private:
    // The buffer reshaped to newSize (> 0) slots, values moved or all undefined; the memory failures of
    // makeSizeConsistentInternal.
    bool reshapeBuffer(const PillarGridChangedDesc& change, int newSize, HugeVectorInterface* buffer);
    // Moves every old value to its new slot through a new buffer that takes the old one's place.
    void moveValues(const PillarGridChangedDesc& change, int newSize, HugeVectorInterface* buffer);
    // The state after a reshape: the cell counts, a cell-definition grid filled from the map (kept when it
    // has the new counts), the map and its stamp, and the changed flag.
    void adoptShape(const Index3& cellCounts, const Grid3IndexMap* map);
    // Every change of the compression state goes through here.
    void setCompression(const shared::Ptr<DefGrid3>& cellDefs, const Grid3IndexMap* map);

    shared::Ptr<DefGrid3> cellDefs_;
    shared::Ptr<const Grid3IndexMap> indexMap_;
    int mapStamp_ = NO_MAP_STAMP;
};
