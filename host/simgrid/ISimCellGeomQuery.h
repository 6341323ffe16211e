#pragma once
// The simulation-grid framework's cell geometry query: what a property needs to weight its cells.
// Cells are addressed by the linear index (nj * k + j) * ni + i of the grid the property lives on.
// Thread-safety is that of the implementing grid; the interface itself holds no state.

namespace Qmk::Trov::SimGrid {

class ISimCellGeomQuery {
public:
    // Bulk volume of a cell in the grid's length unit cubed; 0 for a cell without volume and for an index
    // outside the grid.
    virtual double getCellVolume(int cellIndex) const = 0;

protected:
    virtual ~ISimCellGeomQuery() = default;
};

}  // namespace Qmk::Trov::SimGrid
