#pragma once
// Ties of a pillar grid's horizon to well points. PillarGridInterpolator names the horizon (node layer h) of a
// grid; PillarGridWellAdjustAlg::adjustLocal moves its corner points by the tie of host/grid2d/WellAdjust.h:
// the horizon's value at a point is the inverse-squared-distance mean of its corner points' z (a point on a
// corner takes that corner's z), so a horizon meets every point that lies on a corner. Not thread-safe.
class PillarGrid2;
class Points3;

class PillarGridInterpolator {
public:
    PillarGridInterpolator(PillarGrid2* grid, int horizon) : grid_(grid), horizon_(horizon) {}
    PillarGrid2* getGrid() const { return grid_; }
    int getHorizon() const { return horizon_; }

private:
    PillarGrid2* grid_;
    int horizon_;
};

class PillarGridWellAdjustAlg {
public:
    // Ties the interpolator's horizon to the points; the flag is the host's and unused here. False, nothing
    // changed, for null points, a horizon outside the grid or no usable point.
    static bool adjustLocal(PillarGridInterpolator& interpolator, const Points3* points, bool flag);
};
