#pragma once
// DefGrid3: a three-dimensional cell-definition mask, one flag per cell of an ni x nj x nk lattice
// (the Grid3 base), held in a Bools bit array in linear cell order (cell n is bit n % 8 of byte n / 8).
//
// A mask may hold no bit array at all; then every cell of its lattice counts as defined. `create` always
// makes a bit array. Setting a flag on a mask without one first makes a bit array of defined cells: a
// PropertyFilter given the mask before keeps the old (null) array pointer, so give it the mask again.
// The bit array is a member object: its address stays the same for the mask's lifetime.
//
// Every test of a cell outside the lattice answers false and every change there does nothing; a mask
// never reads or writes bits outside its array. Change the lattice only through DefGrid3::setCellSize
// (Grid3's own setter would leave the bit array at its old length).
//
// Archive record (Serialize, version 0): version int32; ni, nj, nk as three int32; one byte, 1 when a bit
// array follows; then (ni * nj * nk + 7) / 8 raw bytes in the layout above, bits past the last cell written
// as 0 and ignored when read. Loading throws CArchiveException* for negative counts or a cell count beyond
// int32 (genericException) and for a short record (endOfFile), before allocating; the mask keeps its old
// contents on every failure. A newer version throws sys::NewerVersionException*.
//
// Shared and reference counted; const members may be called from several threads, changes need one.
#include "host/base/Storable.h"
#include "host/geometry/Grid3.h"
#include "host/geometry/Index3.h"
#include "host/util/Bools.h"

class DefGrid3 : public Storable, public Grid3 {
    DECLARE_SERIAL(DefGrid3)
    CELLORIA_IDENTITY(DefGrid3, Storable)

public:
    // An empty lattice without bit array.
    DefGrid3() = default;
    DefGrid3(const DefGrid3& other);

    // A mask of these cell counts with every cell defined; an empty handle for invalid counts (negative,
    // undefined or more than INT32_MAX cells). Allocation failure throws CMemoryException*.
    static shared::Ptr<DefGrid3> create(const Index3& cellCounts);
    // Deep copy of a DefGrid3; an empty handle for anything else.
    static shared::Ptr<DefGrid3> duplicate(const Shared* object);
    Shared* duplicate() const override;

    // New cell counts: false, with an empty lattice, for invalid counts. An existing bit array is resized
    // and every cell set defined; a mask without one stays without. Allocation failure throws
    // CMemoryException* and changes nothing.
    bool setCellSize(const Index3& cellCounts);
    bool setNodeSize(const Index3& nodeCounts);

    // The bit array, or null when the mask holds none.
    const Bools* getCellDefs() const { return hasBits_ ? &cellDefs_ : nullptr; }
    // Drops the bit array: every cell counts as defined.
    void deleteCellDefs();

    // Inside the lattice and defined. Both forms answer the same; the linear form is the fast one.
    bool isCellDefAt(const Index3& cell) const { return isCellDefAt(getCellIndex(cell)); }
    bool isCellDefAt(int n) const { return n >= 0 && n < getNoCells() && (!hasBits_ || cellDefs_.get(n)); }
    bool isCellInsideDef(const Index3& cell) const { return isCellDefAt(cell); }

    void setCellDefAt(const Index3& cell, bool defined);
    void setCellDefAt(int n, bool defined);
    // Every cell of the lattice; `true` on a mask without bit array leaves it without.
    void setAllCellDefs(bool defined);

    // Number of defined cells.
    int getNoDefCells() const;
    // At least one cell is defined.
    bool hasCellDefs() const;
    // At least one cell is defined in the layers k1..k2 (taken in either order, clamped to the lattice).
    bool hasCellDefsForZone(int k1, int k2) const;
    // Keeps only the cells that `other` also defines. False, and nothing changed, when the cell counts differ.
    bool makeCommonCellDefs(const DefGrid3& other);
    // The first and last defined cell in linear order; false, and both left alone, when none is defined.
    bool findDefCellLimit(Index3* first, Index3* last) const;

    void Serialize(CArchive& ar) override;

protected:
    ~DefGrid3() override = default;

private:
    void ensureBits();
    void takeLattice(const Grid3& lattice);

    Bools cellDefs_;
    bool hasBits_ = false;
};
