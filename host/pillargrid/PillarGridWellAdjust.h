#pragma once
// Ties of a pillar grid's horizon to well points. PillarGridInterpolator names the horizon (node layer h) of a
// grid; PillarGridWellAdjustAlg::adjustLocal (ZoneBuildingAlgs.h) moves its corner points by the tie of host/grid2d/WellAdjust.h:
// the horizon's value at a point is the inverse-squared-distance mean of its corner points' z (a point on a
// corner takes that corner's z), so a horizon meets every point that lies on a corner. Not thread-safe.
#include "host/pillargrid/ZoneBuildingAlgs.h"

class PillarGrid2;

class PillarGridInterpolator {
public:
    PillarGridInterpolator(PillarGrid2* grid, int horizon) : grid_(grid), horizon_(horizon) {}
    PillarGrid2* getGrid() const { return grid_; }
    int getHorizon() const { return horizon_; }

private:
    PillarGrid2* grid_;
    int horizon_;
};
