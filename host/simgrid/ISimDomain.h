#pragma once
// The simulation-grid framework's domain: the cell counts of the grid it covers and which of its cells
// are active. Cells are addressed by the linear index (nj * k + j) * ni + i. Thread-safety is that of
// the implementing domain; the interface itself holds no state.
#include "host/geometry/Index3.h"

namespace Qmk::Trov::SimGrid {

class ISimDomain {
public:
    // Cell counts (ni, nj, nk).
    virtual Index3 getCellCounts() const = 0;
    // Whether a cell takes part in the simulation; false for an index outside the domain.
    virtual bool isCellActive(int cellIndex) const = 0;

protected:
    virtual ~ISimDomain() = default;
};

}  // namespace Qmk::Trov::SimGrid
