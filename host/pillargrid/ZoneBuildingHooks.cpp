/*
 * Keeps the table of hooks that zone building calls through, and decides which table is in force.
 * Three function-local statics hold the shared state: the current default of adjustUncertainty,
 * the default table built by defaults() on first use, and a pointer to a table installed by
 * ScopedZoneBuildingHooks, null when none is installed. get() answers the installed table when
 * there is one, else the default table. Each default entry is a thin forwarder to the matching
 * host member or helper algorithm, so a test can wrap any one entry without touching the others.
 */
#include "host/pillargrid/ZoneBuildingHooks.h"

#include "host/pillargrid/HorizonSequence.h"
#include "host/pillargrid/MakeZonesBase.h"
#include "host/pillargrid/PillarGrid2.h"

namespace {

// The default perturbation: ignores every argument, leaves the grid as it is and reports that
// nothing changed.
bool adjustUncertaintyNothing(const UncertaintyStyle*, const FactorStyle*, PillarGrid2*, int, int, const Points3*) {
    return false;
}

// Built on first use, so setDefaultAdjustUncertainty and defaults() see the same value whatever
// the order of static initialisation; defaults() copies it into each table it builds.
ZoneBuildingHooks::AdjustUncertainty& defaultAdjustUncertainty() {
    static ZoneBuildingHooks::AdjustUncertainty adjust = adjustUncertaintyNothing;
    return adjust;
}

// Built by defaults() on the first call; if setDefaultAdjustUncertainty ran earlier, this table
// already carries the replaced perturbation.
ZoneBuildingHooks& defaultTable() {
    static ZoneBuildingHooks table = ZoneBuildingHooks::defaults();
    return table;
}

// Null while no scope has installed a table; each ScopedZoneBuildingHooks saves the value it finds
// here and puts it back when it is destroyed.
const ZoneBuildingHooks*& installedTable() {
    static const ZoneBuildingHooks* installed = nullptr;
    return installed;
}

}  // namespace

ZoneBuildingHooks ZoneBuildingHooks::defaults() {
    ZoneBuildingHooks h;
    h.assignHorizonFromTo = [](PillarGrid2& grid, int from, int to) { return grid.assignHorizonFromTo(from, to); };
    h.calculateHorizonAt = [](PillarGrid2& grid, int horizon, bool upwards, double value, const Surface* surface,
                              KidTag segment, geoEnums::HeightAlong along, const CompactNormals* top,
                              const CompactNormals* base, int flag) {
        return grid.calculateHorizonAt(horizon, upwards, value, surface, segment, along, top, base, flag);
    };
    h.repairDiagonalCellsInEdgesAt = [](PillarGrid2& grid, int horizon) {
        return grid.repairDiagonalCellsInEdgesAt(horizon);
    };
    h.collapseTowardsMaster = [](HorizonSequence& sequence, int master, int slave, double m) {
        return sequence.collapseTowardsMaster(master, slave, m);
    };
    h.collapseIntermediateBetween = [](HorizonSequence& sequence, int top, int base, double m) {
        return sequence.collapseIntermediateBetween(top, base, m);
    };
    h.copyToBackupIfNeeded = [](MakeZonesBase& base) { return base.doCopyToBackupIfNeeded(); };
    h.copyFromBackupIfNeeded = [](MakeZonesBase& base) { return base.doCopyFromBackupIfNeeded(); };
    h.copyToTopBackup = [](MakeZonesBase& base) { return base.doCopyToTopBackup(); };
    h.restoreTopHorizon = [](MakeZonesBase& base) { return base.doRestoreTopHorizon(); };
    h.copyFromTopBackup = [](MakeZonesBase& base) { return base.doCopyFromTopBackup(); };
    h.copyToBaseBackup = [](MakeZonesBase& base) { return base.doCopyToBaseBackup(); };
    h.restoreBaseHorizon = [](MakeZonesBase& base) { return base.doRestoreBaseHorizon(); };
    h.copyFromBaseBackup = [](MakeZonesBase& base) { return base.doCopyFromBaseBackup(); };
    h.wellInitialize = PillarGridWellAdjustAlg::initialize;
    h.wellInitializeBeforeAdjustment = PillarGridWellAdjustAlg::initializeBeforeAdjustment;
    h.adjustWells = PillarGridWellAdjustAlg::adjustWells;
    h.zoneLogsAdjust = PillarGrid2ZoneLogsAdjustAlg::adjust;
    h.liftInitialize = [](MakeZonesLiftAlg& lift, PillarGrid2* grid, int horizon, bool alongNormal, bool upwards,
                          bool normals, const Surface* surface, double value, int parameter) {
        lift.initialize(grid, horizon, alongNormal, upwards, normals, surface, value, parameter);
    };
    h.liftCalculate = [](MakeZonesLiftAlg& lift, HorizonSequence& pillar, double value, bool flag) {
        return lift.calculate(pillar, value, flag);
    };
    h.interpolate = [](InterpolateAlg& alg, const InterpolateAlg::Desc& desc) { return alg.execute(desc); };
    h.iconizeIfUsed = [](const CompactNormals& normals, const CString& name, double value) {
        return normals.iconizeIfUsed(name, value);
    };
    // Taken from the current default rather than adjustUncertaintyNothing, so a table built after
    // setDefaultAdjustUncertainty keeps the library's perturbation.
    h.adjustUncertainty = defaultAdjustUncertainty();
    return h;
}

const ZoneBuildingHooks& ZoneBuildingHooks::get() {
    const ZoneBuildingHooks* installed = installedTable();
    return installed ? *installed : defaultTable();
}

void ZoneBuildingHooks::setDefaultAdjustUncertainty(AdjustUncertainty adjust) {
    // An empty std::function would throw std::bad_function_call when called, so null is turned
    // back into the function that does nothing.
    defaultAdjustUncertainty() = adjust ? std::move(adjust) : AdjustUncertainty(adjustUncertaintyNothing);
    // Only the default table is updated; a table installed by a scope keeps the entry it was
    // given, so the new perturbation reaches get() only after that scope ends.
    defaultTable().adjustUncertainty = defaultAdjustUncertainty();
}

// The table is copied into hooks_ and the installed pointer points at that copy, so the caller's
// table need not outlive the scope. Nested scopes must end in reverse order of creation, because
// each destructor restores only the pointer it saved.
ScopedZoneBuildingHooks::ScopedZoneBuildingHooks(const ZoneBuildingHooks& hooks)
    : previous_(installedTable()), hooks_(hooks) {
    installedTable() = &hooks_;
}

ScopedZoneBuildingHooks::~ScopedZoneBuildingHooks() { installedTable() = previous_; }
