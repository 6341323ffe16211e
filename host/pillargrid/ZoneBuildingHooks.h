#pragma once
// The one table through which the zone building calls the host's grid operations, the backups of its
// base, the helper algorithms (ZoneBuildingAlgs.h) and the perturbation of a horizon for uncertainty.
// The default table calls the real host members. A test copies the current table, wraps the entries it
// wants to see, and installs its table for one scope with ScopedZoneBuildingHooks; every call then passes
// through it with its arguments, in order.
//
// adjustUncertainty has no host behaviour: by default it changes nothing and answers false; the library
// installs its perturbation with setDefaultAdjustUncertainty.
//
// Installing is not thread-safe: install and remove a table while no zone building runs.
#include "host/geometry/GeoEnums.h"
#include "host/pillargrid/ZoneBuildingAlgs.h"
#include "host/util/KidTag.h"

#include <functional>

class CompactNormals;
class FactorStyle;
class HorizonSequence;
class MakeZonesBase;
class PillarGrid2;
class Points3;
class SortPosGrid2;
class Surface;
class UncertaintyStyle;
class WellAdjustStyle;
class ZoneLogCorrectionVector;

struct ZoneBuildingHooks {
    using BaseOperation = std::function<bool(MakeZonesBase&)>;
    using AdjustUncertainty = std::function<bool(const UncertaintyStyle*, const FactorStyle*, PillarGrid2*, int h,
                                                 int referenceHorizon, const Points3* tops)>;

    // PillarGrid2 members.
    std::function<bool(PillarGrid2&, int from, int to)> assignHorizonFromTo;
    std::function<bool(PillarGrid2&, int h, bool upwards, double value, const Surface*, KidTag, geoEnums::HeightAlong,
                       const CompactNormals*, const CompactNormals*, int)>
        calculateHorizonAt;
    std::function<bool(PillarGrid2&, int h)> repairDiagonalCellsInEdgesAt;
    // HorizonSequence members.
    std::function<bool(HorizonSequence&, int master, int slave, double minThickness)> collapseTowardsMaster;
    std::function<bool(HorizonSequence&, int top, int base, double minThickness)> collapseIntermediateBetween;
    // MakeZonesBase backups.
    BaseOperation copyToBackupIfNeeded;
    BaseOperation copyFromBackupIfNeeded;
    BaseOperation copyToTopBackup;
    BaseOperation restoreTopHorizon;
    BaseOperation copyFromTopBackup;
    BaseOperation copyToBaseBackup;
    BaseOperation restoreBaseHorizon;
    BaseOperation copyFromBaseBackup;
    // Helper algorithms.
    std::function<void(PillarGrid2*)> wellInitialize;
    std::function<void(PillarGrid2*, int h, const Points3*, const WellAdjustStyle*, const SortPosGrid2*)>
        wellInitializeBeforeAdjustment;
    std::function<bool(PillarGrid2*, int h, const Points3*, const WellAdjustStyle*, int referenceHorizon,
                       const SortPosGrid2*)>
        adjustWells;
    std::function<bool(PillarGrid2*, int h, const WellAdjustStyle*, const ZoneLogCorrectionVector&,
                       int referenceHorizon)>
        zoneLogsAdjust;
    std::function<void(MakeZonesLiftAlg&, PillarGrid2*, int h, bool alongNormal, bool upwards, bool normals,
                       const Surface*, double value, int liftParameter)>
        liftInitialize;
    std::function<double(MakeZonesLiftAlg&, HorizonSequence&, double value, bool)> liftCalculate;
    std::function<bool(InterpolateAlg&, const InterpolateAlg::Desc&)> interpolate;
    std::function<bool(const CompactNormals&, const CString& name, double value)> iconizeIfUsed;
    // The perturbation of one horizon for uncertainty.
    AdjustUncertainty adjustUncertainty;

    // The table in force.
    static const ZoneBuildingHooks& get();
    // The default table: the real host members.
    static ZoneBuildingHooks defaults();
    // Replaces the default of adjustUncertainty (null restores the one that does nothing); also changes the
    // table in force when no test table is installed.
    static void setDefaultAdjustUncertainty(AdjustUncertainty adjust);
};

// Installs a table for its lifetime and puts back the one before.
class ScopedZoneBuildingHooks {
public:
    explicit ScopedZoneBuildingHooks(const ZoneBuildingHooks& hooks);
    ~ScopedZoneBuildingHooks();
    ScopedZoneBuildingHooks(const ScopedZoneBuildingHooks&) = delete;
    ScopedZoneBuildingHooks& operator=(const ScopedZoneBuildingHooks&) = delete;

private:
    const ZoneBuildingHooks* previous_;
    ZoneBuildingHooks hooks_;
};
