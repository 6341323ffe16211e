#pragma once
// PropertyFilter: the set of cells of a grid that an operation touches. Up to three restrictions combine:
// a cell-definition mask (DefGrid3), an explicit cell list (Index3Vector) and a zone layer range
// [min K, max K]. A filter without any restriction means every cell.
//
// The filter owns nothing: it points at a mask and a list that belong to its creator, which must outlive
// it. It keeps the address of the mask's bit array (taken when the mask is set) and reads the bits at every
// test, so the mask may change its flags but must keep its array. Copies share the mask and the list.
//
// Layer values: UNDEF_INT means "not set"; the range is in force only when both ends are set.
// No operation reports an error. A mask of another size than the property's grid is seen only through
// hasSameSize, which every consumer calls first (FilterWalk.h does). Tests of cells outside the mask's
// lattice answer false.
//
// Thread-safety: no lock; a filter that is set up may be read from several threads. ThreadPropertyFilter
// locks every virtual operation.
#include "celloria/Export.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Index3Vector.h"

#include <cstdint>

class Bools;
class DefGrid3;
class Grid3;

class CELLORIA_API PropertyFilter {
public:
    // A filter over the mask (null: no mask), without layer range and without cell list.
    PropertyFilter(const DefGrid3* grid = nullptr);
    PropertyFilter(const PropertyFilter& other) = default;
    PropertyFilter& operator=(const PropertyFilter& other) = default;
    virtual ~PropertyFilter();

    // Entries of the cell list; 0 without one.
    virtual int getNoCells() const;
    // The stored layer values, also when the range is not in force.
    virtual int getMinK() const;
    virtual int getMaxK() const;
    // Cells of the grid's layer limits that the mask defines; the cell list is not consulted. 0 for a null
    // grid.
    virtual int getNoDefCells(const Grid3* grid) const;
    virtual void setFilterGrid(const DefGrid3* grid);
    // Both set and k1 > k2: swapped. Either one UNDEF_INT: no range, both values still stored.
    virtual void setInsideZone(int k1, int k2);
    // Null removes the list; an empty list selects no listed cell.
    virtual void setCells(const Index3Vector* cells);
    // No bit array, or the grid's cell count equals the bit array's length. A null grid has no cells.
    virtual bool hasSameSize(const Grid3* grid) const;
    // No bit array, no layer range and no cell list.
    virtual bool useAllCells() const;
    // Whether at least one cell can pass: with a list, one listed cell in the layer range (the mask is not
    // consulted); without, no mask, or a defined mask cell (in the range when one is set).
    virtual bool useSomeCells() const;
    virtual bool useCells() const;
    virtual bool useZones() const;
    // No mask: true. Otherwise the mask's flag of the cell (false outside the mask's lattice).
    virtual bool isFilterDef(const Index3& cell) const;
    // No bit array: true. Otherwise bit n (false outside the bit array).
    virtual bool isFilterDef(int n) const;
    virtual bool isInsideZone(int k) const;
    virtual bool isInsideZone(const Index3& cell) const;
    // The grid's ni and nj, the layer range clamped to the grid (kFirst > kLast when the range lies outside
    // it) and (kLast - kFirst + 1) * ni * nj. Null pointers are skipped; a null grid has no cells.
    virtual void findCellLimit(const Grid3* grid, int* ni, int* nj, int* kFirst, int* kLast, int* count) const;
    // Linear indices of cells (0, 0, kFirst) and (ni - 1, nj - 1, kLast) and last - first + 1. Values beyond
    // the int range saturate, so an empty range always has first > last.
    virtual void findCellIndexLimit(const Grid3* grid, int* first, int* last, int* count) const;

    // This object is the one null() gives (identity, not contents). No lock.
    bool isNull() const;
    // First entry of the cell list; null without a list or for an empty one.
    const Index3* getCells() const;
    const Index3Vector* getCellsArray() const { return cells_; }
    const DefGrid3* getFilterGrid() const { return filterGrid_; }
    // The mask's bit array as taken by setFilterGrid; null without one. No lock.
    const Bools* getCellDefs() const { return cellDefs_; }

    // The process-wide filter of every cell, for callers that have none. Never changed.
    static const PropertyFilter& null();

    // Makes `out` the intersection of `in` and the list: a cell stays defined in `out` exactly when it is
    // listed and `in` defines it. Duplicates are harmless and entries outside the lattice never match.
    // Nothing happens when the cell counts of out and in differ. (`and` is a C++ keyword.)
    static void and_(DefGrid3& out, const DefGrid3& in, const Index3Vector& cells);

private:
    const DefGrid3* filterGrid_ = nullptr;
    const Bools* cellDefs_ = nullptr;
    bool useZones_ = false;
    int minK_ = INT32_MAX;
    int maxK_ = INT32_MAX;
    const Index3Vector* cells_ = nullptr;
};
