#pragma once
// The simulation-grid framework's domain: the cell counts of the grid it covers, which of its cells are
// active, its child domains (local grids) and handles to its cell-geometry queries. Cells are addressed by
// the linear index (nj * k + j) * ni + i. Thread-safety is that of the implementing domain; the interface
// itself holds no state. The defaults describe a domain without children and without geometry.
#include "host/geometry/Index3.h"
#include "host/simgrid/ISimCellGeomQuery.h"
#include "host/simgrid/SimPtr.h"

namespace Qmk::Trov::SimGrid {

class ISimDomain {
public:
    // Cell counts (ni, nj, nk).
    virtual Index3 getCellCounts() const = 0;
    // Whether a cell takes part in the simulation; false for an index outside the domain.
    virtual bool isCellActive(int cellIndex) const = 0;
    // Child domains, by position 0 .. getNoChildDomains() - 1; null for another position.
    virtual int getNoChildDomains() const { return 0; }
    virtual const ISimDomain* getChildDomain(int /*position*/) const { return nullptr; }
    // A counted handle to this domain's cell-geometry query; empty when the domain has none.
    virtual SimPtr<const ISimCellGeomQuery> getCellGeomQuery() const { return {}; }
    // A counted handle to the cell-geometry query of this domain taken as a root domain (over the whole
    // grid it roots); empty when it has none. By default the domain's own query.
    virtual SimPtr<const ISimCellGeomQuery> getRootCellGeomQuery() const { return getCellGeomQuery(); }

protected:
    virtual ~ISimDomain() = default;
};

}  // namespace Qmk::Trov::SimGrid
