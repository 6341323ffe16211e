#pragma once
// An edit of a pillar grid as the properties stored on it see it: the cell counts before and after, the
// two cell-change flags (columns changed, layers changed; neither set means the cell layout is kept),
// whether values move to their cells' new places or are all lost, where every old cell went (one map
// per axis from old to new index, -1 for a dropped index; identity by default), the grid after the edit
// with its zonation, and optionally the index map (compressed storage) of the new grid.
//
// The description holds plain pointers to the grid and the index map: the caller keeps both alive while
// the description is used. A value type; const members are thread-safe.
#include "host/geometry/Grid3.h"
#include "host/geometry/Index3.h"
#include "host/util/Vectors.h"

class Grid3IndexMap;
class PillarGrid2;

class PillarGridChangedDesc {
public:
    // An edit from oldCellSize to newCellSize. The flags start as "columns changed" when ni or nj differ
    // and "layers changed" when nk differs; values move; axis maps are the identity; the zonation is the
    // grid's (empty without grid). Invalid counts count as the empty lattice.
    PillarGridChangedDesc(const Index3& oldCellSize, const Index3& newCellSize, const PillarGrid2* grid = nullptr);

    const PillarGrid2* getGrid() const { return grid_; }
    Index3 getOldCellSize() const { return old_.getCell3Size(); }
    Index3 getNewCellSize() const { return new_.getCell3Size(); }
    const Grid3& getOldLattice() const { return old_; }
    const Grid3& getNewLattice() const { return new_; }

    bool isColumnsChanged() const { return columnsChanged_; }
    bool isLayersChanged() const { return layersChanged_; }
    // Either flag set.
    bool isSizeChanged() const { return columnsChanged_ || layersChanged_; }
    void setCellsChanged(bool columns, bool layers);

    bool isValuesMove() const { return valuesMove_; }
    void setValuesMove(bool move) { valuesMove_ = move; }

    const IntVector& getNewZonation() const { return zonation_; }
    void setNewZonation(const IntVector& zonation) { zonation_ = zonation; }

    const Grid3IndexMap* getIndexMap() const { return indexMap_; }
    void setIndexMap(const Grid3IndexMap* map) { indexMap_ = map; }

    // Where the old indices along an axis (0 = i, 1 = j, 2 = k) went: entry n is the new index of old
    // index n, or -1. False, and the map unchanged, for another axis, a list whose length is not the old
    // count along the axis or an entry outside -1 .. new count - 1.
    bool setAxisMap(int axis, const IntVector& oldToNew);

    // The new cell of an old cell; false (cell unchanged) when the old cell lies outside the old lattice
    // or has no counterpart in the new one.
    bool transformCell(Index3& cell) const;
    // The new linear index of an old linear index (split with the old lattice); -1 without counterpart.
    int transformCellIndex(int oldIndex) const;

private:
    int mapAxis(int axis, int index) const;

    Grid3 old_;
    Grid3 new_;
    const PillarGrid2* grid_ = nullptr;
    bool columnsChanged_ = false;
    bool layersChanged_ = false;
    bool valuesMove_ = true;
    IntVector axisMaps_[3];  // empty: identity
    IntVector zonation_;
    const Grid3IndexMap* indexMap_ = nullptr;
};
