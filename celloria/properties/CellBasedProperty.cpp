/*
 * Stores one value per cell, either as a plain buffer or compressed through a Grid3IndexMap with a
 * DefGrid3 marking the stored cells. setCompression records the definition grid, the map and the
 * map's stamp together, and adoptShape calls it after every reshape. makeSizeConsistentInternal
 * decides whether a grid change needs a reshape; reshapeBuffer then either moves values through
 * moveValues or refills the buffer with undefined. Archives carry only the definition grid, so a
 * loaded property has no map.
 */
#include "celloria/properties/CellBasedProperty.h"

#include <cstdint>
#include <memory>

#include "celloria/properties/HugeVector.h"
#include "host/pillargrid/PillarGridChangedDesc.h"
#include "host/util/Messages.h"
#include "platform/mfc/CException.h"

IMPLEMENT_DYNAMIC(CellBasedProperty, Property)
CELLORIA_IDENTITY_ID(CellBasedProperty, "CellBasedProperty")

CellBasedProperty::CellBasedProperty(const CellBasedProperty& other)
    : Property(other),
      cellDefs_(other.cellDefs_ ? DefGrid3::duplicate(other.cellDefs_.get()) : nullptr),
      indexMap_(other.indexMap_),
      mapStamp_(other.mapStamp_) {}

shared::Ptr<CellBasedProperty> CellBasedProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<CellBasedProperty>(object);
}

// Layout after the Property part: an int32 that loading reads and ignores, a byte flag, then the
// DefGrid3 when the flag is set.
void CellBasedProperty::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    Property::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(0);
        ar << BYTE(cellDefs_ ? 1 : 0);
        if (cellDefs_) cellDefs_->Serialize(ar);
        return;
    }
    int32_t unused = 0;
    BYTE hasCellDefs = 0;
    ar >> unused >> hasCellDefs;
    shared::Ptr<DefGrid3> cellDefs;
    if (hasCellDefs) {
        cellDefs = new DefGrid3;
        cellDefs->Serialize(ar);
    }
    setCompression(cellDefs, nullptr);
}

void CellBasedProperty::resetCompression() { setCompression(nullptr, nullptr); }

// Example: a definition grid on the property's lattice with 250 of 1000 cells defined gives 250. A
// grid on another lattice is ignored and the count is all 1000 cells.
int CellBasedProperty::getStoredCount() const {
    const bool fromCellDefs = cellDefs_ && cellDefs_->getCell3Size() == getCell3Size();
    return fromCellDefs ? cellDefs_->getNoDefCells() : getNoCells();
}

void CellBasedProperty::checkLoadedCount(CArchive& ar, int count) const {
    // Throws an archive exception with badIndex when the count read from the archive differs.
    if (count != getStoredCount()) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
}

CString CellBasedProperty::getResolutionText() const {
    if (indexMap_) return "Per cell with volume (compressed)";
    if (getSize() == getBufferLength()) return "Per cell (uncompressed)";
    return "Per cell (unknown status)";
}

float CellBasedProperty::getCompressedPercent() const {
    const int cells = getNoCells();
    if (cells <= 0) return 0.0f;
    // The int64 product keeps large buffers from overflowing, and the division truncates: 1 slot
    // of 3 cells gives 33, not 33.33.
    return static_cast<float>(int64_t(getBufferLength()) * 100 / cells);
}

void CellBasedProperty::swapCell(const Index3& a, const Index3& b) {
    Property::swapCell(a, b);
    // With an index map, or with no definition grid, the definition flags stay as they are.
    if (indexMap_ || !cellDefs_) return;
    const bool da = cellDefs_->isCellDefAt(a), db = cellDefs_->isCellDefAt(b);
    cellDefs_->setCellDefAt(a, db);
    cellDefs_->setCellDefAt(b, da);
}

// The copy is reshaped first; each old cell's value then goes to its transformed index, and cells
// that map to a negative index are dropped.
shared::Ptr<Property> CellBasedProperty::duplicateEx(const PillarGridChangedDesc& change) const {
    shared::Ptr<CellBasedProperty> copy = CellBasedProperty::duplicate(this);
    if (!copy) return {};
    copy->makeSizeConsistent(change);
    for (int i = 0, n = getNoCells(); i < n; ++i) {
        const int j = change.transformCellIndex(i);
        if (j >= 0) copy->setVirtualAt(j, getVirtualAt(i));
    }
    return copy;
}

bool CellBasedProperty::initialize(const Index3& cellCounts, const Grid3IndexMap* map) {
    // The map must address this lattice: one of the same cell count but another shape is ignored as well,
    // since makeSizeConsistent refuses a map of another lattice.
    if (map && cellCounts.i >= 0 && cellCounts.j >= 0 && cellCounts.k >= 0 &&
        int64_t(cellCounts.i) * cellCounts.j <= INT_MAX &&
        int64_t(cellCounts.i) * cellCounts.j * cellCounts.k == map->getSize() && map->getCell3Size() == cellCounts) {
        // Values do not move, so the reshaped buffer holds undefined in every slot.
        PillarGridChangedDesc change(getCell3Size(), cellCounts);
        change.setCellsChanged(true, true);
        change.setValuesMove(false);
        change.setIndexMap(map);
        return makeSizeConsistent(change);
    }
    // Without an accepted map, the property becomes uncompressed on the new lattice.
    if (!setCellSize(cellCounts)) return false;
    resetCompression();
    return allocateBuffer(true);
}

bool CellBasedProperty::makeSizeConsistentInternal(const PillarGridChangedDesc& change, HugeVectorInterface* buffer) {
    // Refused: no buffer, a map of another lattice than the one the property ends on (it would address the
    // wrong cells), or a cell-definition grid that does not fit. Nothing changes.
    if (!buffer) return false;
    const Grid3IndexMap* map = change.getIndexMap();
    const bool sizeChanged = change.isSizeChanged();
    const Index3 target = sizeChanged ? change.getNewCellSize() : getCell3Size();
    if (map && !(map->getCell3Size() == target)) return false;
    if (!sizeChanged) {
        // Nothing to reshape: the buffer follows this map already, or can follow it as it is.
        if (map && map->getStamp() == mapStamp_) return true;
        // The map matches the current definition grid and the buffer already has the right size,
        // so only the compression is adopted and the values are kept.
        if (map && map->isConsistent(cellDefs_.get()) && buffer->size() == map->getBufferSize()) {
            setCompression(cellDefs_, map);
            return true;
        }
        if (!map && !indexMap_ && !cellDefs_) return true;
    }
    // The definition grid must cover the current lattice, because moveValues walks it cell by
    // cell.
    if (cellDefs_ && cellDefs_->getNoCells() != getNoCells()) return false;

    // Emptied: a change that leaves no slot releases everything, and fails.
    const int newSize = map ? map->getBufferSize() : sizeChanged ? change.getNewLattice().getNoCells() : getNoCells();
    if (newSize == 0) {
        buffer->clear();
        adoptShape(Index3(0, 0, 0), nullptr);
        return false;
    }

    // On failure the shape and compression stay as they were, but after running out of memory the
    // buffer is empty.
    if (!reshapeBuffer(change, newSize, buffer)) return false;
    adoptShape(target, map);
    return true;
}

bool CellBasedProperty::reshapeBuffer(const PillarGridChangedDesc& change, int newSize, HugeVectorInterface* buffer) {
    // newSize > 0: every resize below accepts its count, so memory is the only way to fail.
    try {
        if (change.isValuesMove()) {
            moveValues(change, newSize, buffer);
        } else {
            if (buffer->size() != newSize) buffer->resize(newSize, false);
            buffer->setUndef();
        }
    } catch (CMemoryException* e) {
        // Out of memory: the walk frees the old pages behind it and a failed resize leaves nothing, so what
        // is left cannot be read safely and every cell of the property reads undefined from here on.
        buffer->clear();
        setChanged();
        // When values move, the memory exception is rethrown after the clear; otherwise it is
        // deleted and ms::outOfMemory gives the result.
        if (change.isValuesMove()) throw;
        e->Delete();
        return ms::outOfMemory();
    }
    return true;
}

// Old cells are walked in order. With a definition grid the source slot is the running count of
// defined cells: if cells 0, 2 and 3 are defined, cell 2 reads slot 1 and cell 3 reads slot 2. The
// destination is the change's transformed index, then the map's buffer index, and a negative
// result at either step skips the cell.
void CellBasedProperty::moveValues(const PillarGridChangedDesc& change, int newSize, HugeVectorInterface* buffer) {
    const Grid3IndexMap* map = change.getIndexMap();
    const bool sizeChanged = change.isSizeChanged();
    std::unique_ptr<HugeVectorInterface> moved(buffer->create());
    moved->resize(newSize, true);
    moved->setUndef();
    const int oldSize = buffer->size();
    int nextSourcePage = 0;
    int compressedIndex = 0;
    for (int i = 0, cells = getNoCells(); i < cells; ++i) {
        int from = i;
        if (cellDefs_) {
            if (!cellDefs_->isCellDefAt(i)) continue;
            from = compressedIndex++;
        }
        int to = sizeChanged ? change.transformCellIndex(i) : i;
        if (to < 0) continue;
        if (map && (to = map->getBufferIndexAt(to)) < 0) continue;
        if (from < oldSize && to < newSize) moved->lazyCopy(to, buffer, from, nextSourcePage);
    }
    // After the swap, resetting moved releases the old storage.
    buffer->swap(moved.get());
    moved.reset();
    buffer->ensureBuffers(true);
}

void CellBasedProperty::adoptShape(const Index3& cellCounts, const Grid3IndexMap* map) {
    setCellSize(cellCounts);
    shared::Ptr<DefGrid3> cellDefs;
    if (map) {
        // The current definition grid is reused when its lattice matches, otherwise a new one is
        // created; the map then fills it. Without a map the definition grid is dropped.
        cellDefs = cellDefs_ && cellDefs_->getCell3Size() == cellCounts ? cellDefs_ : DefGrid3::create(cellCounts);
        if (cellDefs) map->findDefGrid(cellDefs.get());
    }
    setCompression(cellDefs, map);
    setChanged();
}

void CellBasedProperty::setCompression(const shared::Ptr<DefGrid3>& cellDefs, const Grid3IndexMap* map) {
    cellDefs_ = cellDefs;
    indexMap_ = map;
    // The stamp lets makeSizeConsistentInternal recognise the same map later and skip the reshape.
    mapStamp_ = map ? map->getStamp() : NO_MAP_STAMP;
}
