#pragma once
// The simulation-grid framework's cell geometry query: what a property needs to weight its cells.
// Cells are addressed by the linear index (nj * k + j) * ni + i of the grid the property lives on.
// Thread-safety is that of the implementing grid; the interface itself holds no state.
#include "host/geometry/Vertex3.h"

namespace Qmk::Trov::SimGrid {

class ISimCellGeomQuery {
public:
    // Bulk volume of a cell in the grid's length unit cubed; 0 for a cell without volume and for an index
    // outside the grid.
    virtual double getCellVolume(int cellIndex) const = 0;
    // Centre of a cell (z is elevation); the undefined point when the grid has none for the index. The
    // default answers undefined for every cell.
    virtual Vertex3 getCellCenter(int /*cellIndex*/) const { return Vertex3::undef(); }
    // A vertical coordinate of a cell: selector 0 its top, 1 its bottom (elevations); the third argument
    // is reserved (0). UNDEF_DOUBLE when the grid has none; the default answers UNDEF_DOUBLE.
    virtual double getCellVerticalValue(int /*cellIndex*/, int /*selector*/, int /*reserved*/) const {
        return UNDEF_DOUBLE;
    }

protected:
    virtual ~ISimCellGeomQuery() = default;
};

}  // namespace Qmk::Trov::SimGrid
