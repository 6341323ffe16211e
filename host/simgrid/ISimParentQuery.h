#pragma once
// The simulation-grid framework's parent query of a local (refined) grid: which cell of the parent grid
// holds a local cell. Cells are addressed by linear index (nj * k + j) * ni + i of their own grid. The
// interface holds no state; thread-safety is that of the implementing grid.

namespace Qmk::Trov::SimGrid {

class ISimParentQuery {
public:
    // The parent cell's linear index in the parent grid; negative when the local cell has no parent cell.
    virtual int getParentCellIndex(int localCellIndex) const = 0;

protected:
    virtual ~ISimParentQuery() = default;
};

}  // namespace Qmk::Trov::SimGrid
