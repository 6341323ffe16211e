#pragma once
// "VALUE_WELL_REGION": every cell whose centre lies nearer than the region distance (strictly) to the centre of a
// cell of a well receives the region number of the nearest such well. Where the zones of wells of different
// numbers overlap, the farther well's number is replaced by the nearer one's everywhere (a merge map, applied
// to the cells written before in a last pass), unless overlapTruncate asks to keep both numbers and cut the
// regions at the nearer well. Each well's cells are those of its trace, or its section cells with
// connectedSectionsOnly; a box per well (its cell centres widened by the distance) rejects far wells first.
//
// The wells and their region numbers come from the settings (findWellRegionParams) through the data locator of
// the grid's project (getProjectDataLocator). The property is cleared (every cell undefined) first once the
// settings exist; cells no well reaches stay undefined. Failures: false for null settings or property, no
// well found, a cancel in any of the three passes (the cells
// written so far keep their values). The grid and the domain describe the same grid and must outlive the
// calculator. Not thread-safe: one execute at a time.
#include <vector>

#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "host/geometry/Vertex3.h"

namespace Qmk::Trov::SimGrid {
class ISimDomain;
}

class CELLORIA_API MakePropertyAlg_ValueWellRegion : public MakePropertyAlg {
public:
    MakePropertyAlg_ValueWellRegion(const PillarGrid2& grid, const Qmk::Trov::SimGrid::ISimDomain& domain)
        : MakePropertyAlg(grid), domain_(domain) {}
    MakePropertyAlg_ValueWellRegion(const MakePropertyAlg_ValueWellRegion& other) = default;
    ~MakePropertyAlg_ValueWellRegion() override;

    bool execute(const MakePropertyStyle* settings, Property* property) override;

    // The smallest Euclidean distance from a point to the centres; false (distance 0) for no centre.
    static bool getDistance(const Vertex3& point, const std::vector<Vertex3>& centres, double& distance);

private:
    const Qmk::Trov::SimGrid::ISimDomain& domain_;
};
