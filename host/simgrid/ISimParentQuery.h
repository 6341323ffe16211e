#pragma once
// The simulation-grid framework's link between a local (refined) grid and its parent grid. Cells are
// addressed by linear index (nj * k + j) * ni + i of their own grid. The interface holds no state; its
// thread-safety is that of the implementing grid.

namespace Qmk::Trov::SimGrid {

class ISimParentQuery {
public:
    // The parent cell's linear index of a local cell; negative when the local cell has no parent cell.
    virtual int getParentCellIndex(int localIndex) const = 0;
    // The number of source (child) cells of a target cell, by the target's linear index; 0 when none.
    virtual int getNoSourceCells(int targetIndex) const = 0;
    // The linear index of source cell `position` (0 .. getNoSourceCells - 1) of a target cell.
    virtual int getSourceCellIndex(int targetIndex, int position) const = 0;

protected:
    virtual ~ISimParentQuery() = default;
};

}  // namespace Qmk::Trov::SimGrid
