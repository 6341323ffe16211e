#pragma once
// The host's helper algorithms of the zone building. Only PillarGridWellAdjustAlg's ties change the
// grid (each defined top sets horizon h on every side of the pillar nearest to it in plan to the top's z);
// the others stand in for host work whose inner working the zone building does not rely on: they change
// nothing and answer as documented per member. The zone building reaches them through the hook table
// (ZoneBuildingHooks.h). Not thread-safe.
#include "host/geometry/GeoEnums.h"
#include "host/math/Undef.h"
#include "platform/mfc/CString.h"

class HorizonSequence;
class PillarGrid2;
class PillarGridInterpolator;
class Points3;
class SortPosGrid2;
class Surface;
class WellAdjustStyle;
class ZoneLogCorrectionVector;

class PillarGridWellAdjustAlg {
public:
    // Prepares a run of ties; nothing to do here.
    static void initialize(PillarGrid2* grid);
    // Prepares the tie of horizon h; nothing to do here.
    static void initializeBeforeAdjustment(PillarGrid2* grid, int h, const Points3* tops,
                                           const WellAdjustStyle* settings, const SortPosGrid2* sortGrid);
    // Sets horizon h at the pillar nearest (in plan) to each defined top to the top's z. The reference
    // horizon is the host's and unused here. False without a grid or tops, or for h outside 0 .. nk.
    static bool adjustWells(PillarGrid2* grid, int h, const Points3* tops, const WellAdjustStyle* settings,
                            int referenceHorizon, const SortPosGrid2* sortGrid);
    // Ties the interpolator's horizon to the points (PillarGridWellAdjust.h); the flag is the host's and
    // unused here. False, nothing changed, for null points, a horizon outside the grid or no usable point.
    static bool adjustLocal(PillarGridInterpolator& interpolator, const Points3* points, bool flag);
};

class PillarGrid2ZoneLogsAdjustAlg {
public:
    // The host's correction of horizon h to zone logs; changes nothing here and answers false.
    static bool adjust(PillarGrid2* grid, int h, const WellAdjustStyle* settings,
                       const ZoneLogCorrectionVector& corrections, int referenceHorizon);
};

// Builds a horizon by lifting it pillar by pillar. Here calculate keeps the value it is given.
class MakeZonesLiftAlg {
public:
    void initialize(PillarGrid2* grid, int h, bool alongNormal, bool upwards, bool normals, const Surface* surface,
                    double value, int liftParameter);
    // The new value of horizon h at one pillar; undefined or infinite when it fails.
    double calculate(HorizonSequence& pillar, double value, bool flag);
};

// Fills the values of a horizon that a lift could not compute; changes nothing here and answers false.
class InterpolateAlg {
public:
    struct Desc {
        int referenceHorizon = UNDEF_INT;  // the horizon the interpolation follows
    };

    InterpolateAlg(PillarGrid2* grid, int h) : grid_(grid), horizon_(h) {}
    bool execute(const Desc& desc);
    PillarGrid2* getGrid() const { return grid_; }
    int getHorizon() const { return horizon_; }

private:
    PillarGrid2* grid_;
    int horizon_;
};

// The host's compact normals of a horizon.
class CompactNormals {
public:
    // Shows the normals as an icon when they are used; here false, nothing shown.
    bool iconizeIfUsed(const CString& name, double value) const;
};
