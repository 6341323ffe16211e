/*
 * Describes a pillar grid edit as two cell lattices, one before and one after. The constructor
 * sets the change flags from the cell counts and takes the zonation from the grid. setAxisMap
 * checks and stores the per-axis maps from old to new index. transformCell moves an old cell
 * through those maps and checks the result against the new lattice. transformCellIndex does the
 * same for linear indices.
 */
#include "host/pillargrid/PillarGridChangedDesc.h"

#include <algorithm>

#include "host/pillargrid/PillarGrid2.h"

PillarGridChangedDesc::PillarGridChangedDesc(const Index3& oldCellSize, const Index3& newCellSize,
                                             const PillarGrid2* grid)
    : old_(oldCellSize), new_(newCellSize), grid_(grid) {
    // Counts come back from the lattices, so invalid sizes given to the constructor compare as the
    // empty lattice.
    const Index3 before = old_.getCell3Size(), after = new_.getCell3Size();
    columnsChanged_ = before.i != after.i || before.j != after.j;
    layersChanged_ = before.k != after.k;
    // Without a grid the zonation stays empty until setNewZonation.
    if (grid_) zonation_ = grid_->findZonation();
}

// Replaces the flags the constructor derived from the cell counts.
void PillarGridChangedDesc::setCellsChanged(bool columns, bool layers) {
    columnsChanged_ = columns;
    layersChanged_ = layers;
}

bool PillarGridChangedDesc::setAxisMap(int axis, const IntVector& oldToNew) {
    if (axis < 0 || axis > 2) return false;
    const int oldCount = old_.getCell3Size()[axis], newCount = new_.getCell3Size()[axis];
    if (oldToNew.size() != static_cast<size_t>(oldCount)) return false;
    // Entries may be -1 for a dropped index. Example with old ni 3 and new ni 2: {0, -1, 1} keeps
    // old i 0, drops old i 1 and moves old i 2 to 1.
    if (!std::all_of(oldToNew.begin(), oldToNew.end(), [&](int n) { return n >= -1 && n < newCount; })) return false;
    axisMaps_[axis] = oldToNew;
    return true;
}

int PillarGridChangedDesc::mapAxis(int axis, int index) const {
    const IntVector& map = axisMaps_[axis];
    // An empty map is the identity. The index is in range because transformCell checks the old
    // lattice first.
    return map.empty() ? index : map[static_cast<size_t>(index)];
}

bool PillarGridChangedDesc::transformCell(Index3& cell) const {
    if (!old_.isCellInside(cell)) return false;
    const Index3 moved(mapAxis(0, cell.i), mapAxis(1, cell.j), mapAxis(2, cell.k));
    // Catches -1 entries, and identity axes whose new count is smaller. Example: old nk 5 and new
    // nk 3 leave k 4 outside, so the answer is false.
    if (!new_.isCellInside(moved)) return false;
    cell = moved;
    return true;
}

int PillarGridChangedDesc::transformCellIndex(int oldIndex) const {
    Index3 cell = old_.getCellFromCellIndex(oldIndex);
    // Splits with the old lattice and joins again with the new one.
    return transformCell(cell) ? new_.getCellIndex(cell) : -1;
}
