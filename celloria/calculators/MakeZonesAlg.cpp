/*
 * Runs a zone building on a pillar grid: execute saves the edge horizons it needs, builds each
 * sub-zone horizon from the one before it, then corrects, ties to wells, perturbs, truncates and
 * clips them in a fixed order. HorizonIndexItr supplies the steps (current horizon, previous
 * horizon, zone) that makeHorizons, adjustHorizons and truncateHorizons walk the same way: they
 * skip zones without settings and stop a pass at a REST zone. Per-zone settings and per-horizon
 * well tops are vectors indexed by offset from the top horizon. Well settings are made lazily and
 * cached in wellStyle_ and conformStyle_, and the no-settings warnings are tracked per run in
 * zonesWithoutSettings_.
 */
#include "celloria/calculators/MakeZonesAlg.h"

#include "host/pillargrid/HorizonSequence.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/grid2d/WellAdjustInfo.h"
#include "host/pillargrid/ZoneBuildingHooks.h"
#include "host/shapes/Points3.h"
#include "host/util/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Shorthand for the shared hook registry that performs the grid, well, lift and interpolation work
// below.
const ZoneBuildingHooks& zoneHooks() { return ZoneBuildingHooks::get(); }

// The backup value of sequence n; undefined past the backup.
double backupValueAt(const DoubleVector& backup, size_t n) { return n < backup.size() ? backup[n] : UNDEF_DOUBLE; }

}  // namespace

// ---- HorizonIndexItr ----

HorizonIndexItr::HorizonIndexItr(const MakeZonesAlg& alg, bool includeEdges, int mode, bool useGivenMode)
    : top_(alg.getTopHorizonIndex()), base_(alg.getBaseHorizonIndex()) {
    mode_ = useGivenMode ? mode : alg.settings().buildingDirection;
    // Indices grow downwards, so only mode 0 (upwards) walks them in decreasing order; in mode 2
    // the direction is settled per pass by first().
    increasing_ = mode_ != 0;
    const bool correct = includeEdges && (mode_ == 0 || mode_ == 1) && alg.canCorrect();
    // This groups as (a || b) ? top_ : top_ + 1. Example: top 2 and base 6, with neither edge
    // allowed to change and no correction, give first_ 3 and last_ 5; correcting while building
    // upwards widens first_ to 2, so the top edge is rebuilt as well.
    first_ = alg.getTopMayChange() || (correct && mode_ == 0) ? top_ : top_ + 1;
    last_ = alg.getBaseMayChange() || (correct && mode_ == 1) ? base_ : base_ - 1;
}

void HorizonIndexItr::first(bool up) {
    // In mode 2 the first pass (up true) walks downwards from the top and the second upwards from
    // the base.
    if (mode_ == 2) increasing_ = up;
    // previous_ is one step behind on the side the pass starts from: the first step builds 3 from
    // 2 (zone 2), or 5 from 6 (zone 5), in the example above.
    if (increasing_) {
        current_ = first_;
        previous_ = first_ - 1;
    } else {
        current_ = last_;
        previous_ = last_ + 1;
    }
}

void HorizonIndexItr::next() {
    const int step = increasing_ ? 1 : -1;
    current_ += step;
    previous_ += step;
}

// A pass ends once current_ leaves [first_, last_]; when first_ > last_ there are no steps at all.
bool HorizonIndexItr::more() const { return increasing_ ? current_ <= last_ : current_ >= first_; }

// ---- MakeZonesAlg: set-up and queries ----

MakeZonesAlg::MakeZonesAlg(PillarGrid2* grid) : MakeZonesBase(grid) {}

MakeZonesAlg::~MakeZonesAlg() = default;

void MakeZonesAlg::setMakeZoneStyles(const std::vector<const MakeZoneStyle*>& styles) {
    zoneStyles_ = styles;
    // The correction flags are derived from these styles, so the cache is cleared and rebuilt on
    // the next doCorrectZone call.
    doCorrect_.clear();
    doCorrectRead_ = false;
}

void MakeZonesAlg::setWellTops(const std::vector<const Points3*>& tops) { wellTops_ = tops; }

void MakeZonesAlg::setHorizonsWellStyle(const WellAdjustStyle* style) {
    horizonsWellStyle_ = style;
    // Dropping the cached duplicate makes getWellAdjustStyle choose its source again;
    // conformStyle_ is not dropped here.
    wellStyle_ = nullptr;
}

int MakeZonesAlg::getFromIndex() const {
    // Only building direction 1 starts from the top; directions 0 and 2 report the base as the
    // start.
    return settings().buildingDirection == 1 ? getTopHorizonIndex() : getBaseHorizonIndex();
}

int MakeZonesAlg::getToIndex() const {
    return settings().buildingDirection == 1 ? getBaseHorizonIndex() : getTopHorizonIndex();
}

const MakeZoneStyle* MakeZonesAlg::getSubZoneStyle(int zone) const {
    // The offset is computed in long long so that the subtraction cannot overflow int for extreme
    // indices; zone 4 with top 2 reads entry 2.
    const long long n = static_cast<long long>(zone) - getTopHorizonIndex();
    if (n < 0 || n >= static_cast<long long>(zoneStyles_.size())) return nullptr;
    return zoneStyles_[static_cast<size_t>(n)];
}

const MakeZoneStyle* MakeZonesAlg::getStepStyle(int zone) const {
    const MakeZoneStyle* style = getSubZoneStyle(zone);
    // The insert succeeds only the first time a zone is seen, so each zone warns once until
    // execute clears the set; the set is mutable because this is a const query.
    if (!style && zonesWithoutSettings_.insert(zone).second)
        ms::warning(
            CString("No settings for zone ") + CString(std::to_string(zone).c_str()) + ": the zone is left as it is.",
            false);
    return style;
}

const Points3* MakeZonesAlg::getWellTopsAt(int h) const {
    // Indexed like the zone styles: horizon h maps to entry h - top.
    const long long n = static_cast<long long>(h) - getTopHorizonIndex();
    if (n < 0 || n >= static_cast<long long>(wellTops_.size())) return nullptr;
    return wellTops_[static_cast<size_t>(n)];
}

bool MakeZonesAlg::hasWellTopsAt(int h) const {
    const Points3* tops = getWellTopsAt(h);
    // An entry that is present but holds no points counts as having no tops.
    return tops && tops->getSize() > 0;
}

bool MakeZonesAlg::canChangeHorizon(int h) const {
    const int top = getTopHorizonIndex(), base = getBaseHorizonIndex();
    // Only horizons inside [top, base] may change, and each edge only when its may-change flag is
    // set.
    if (h < top || h > base) return false;
    if (h == top && !getTopMayChange()) return false;
    if (h == base && !getBaseMayChange()) return false;
    return true;
}

const SortPosGrid2* MakeZonesAlg::getSortGrid() const {
    // The grid drops its sort grid on every geometry edit, so it is asked for (and made again) each time
    // rather than kept.
    PillarGrid2* grid = getGrid();
    if (!grid) return nullptr;
    if (!grid->getSortGrid()) grid->createSortGrid();
    return grid->getSortGrid();
}

// ---- execute ----

bool MakeZonesAlg::execute() {
    // Without a grid nothing is built, yet the run still reports true.
    if (!getGrid()) return true;
    // Clears the once-per-run record, so zones without settings warn again in this run.
    zonesWithoutSettings_.clear();
    const MakeZonesStyle::Values& v = settings();
    bool topRestored = false, baseRestored = false;
    // An unconformity edge is saved to its own backup and restored before building, except when
    // correction mode 2 builds towards it (direction 0 for the top, 1 for the base); the flags
    // remember the restore so the saved values are put back at the end.
    if (v.topUnconformity && isIntDef(getTopUnconformityIndex()) &&
        !(v.correctionMode == 2 && v.buildingDirection == 0)) {
        copyToTopBackup();
        topRestored = restoreTopHorizon();
    }
    if (v.baseUnconformity && isIntDef(getBaseUnconformityIndex()) &&
        !(v.correctionMode == 2 && v.buildingDirection == 1)) {
        copyToBaseBackup();
        baseRestored = restoreBaseHorizon();
    }
    ms::ProgressScope progress;
    ms::progress(5, 100);
    // The interval is saved before makeHorizons rewrites it, because volumeCorrectHorizons and
    // PERCENTAGE zones read the rebuilt edge from the backup.
    copyToBackupIfNeeded();
    ms::progress(30, 100);
    makeHorizons();
    ms::progress(50, 100);
    if (canCorrect()) volumeCorrectHorizons();
    // The saved edge goes back only after the correction, which compares the built edge with the
    // saved one.
    copyFromBackupIfNeeded();
    ms::progress(75, 100);
    // Wells are tied again afterwards only if a correction ran since building or if they were not
    // tied during building.
    if (v.adjustAfterwards && (canCorrect() || !v.adjustWhileBuilding)) wellAdjustHorizons();
    if (isUncertaintyOn()) uncertaintyAdjustHorizons();
    if (const ZoneLogCorrectionStyle* zoneLogs = getZoneLogCorrectionStyle(); zoneLogs && zoneLogs->isOn())
        zoneLogAdjustHorizons();
    truncateHorizons(false);
    ms::progress(96, 100);
    forceInsideIntervalAfterCorrection();
    ms::progress(98, 100);
    // Restored unconformity edges get their saved values back last, and the inner horizons are
    // then clipped again against them.
    if (topRestored) copyFromTopBackup();
    if (baseRestored) copyFromBaseBackup();
    if (topRestored || baseRestored) forceInsideIntervalAfterCorrection();
    ms::progress(100, 100);
    // When the minimum thickness changed anything, the inner horizons are clipped to the fixed
    // edges once more.
    if (forceMinThickness()) forceInsideIntervalAfterCorrection();
    if (v.normals) {
        if (const CompactNormals* top = getTopNormals()) zoneHooks().iconizeIfUsed(*top, "Top normals", 50.0);
        if (const CompactNormals* base = getBaseNormals()) zoneHooks().iconizeIfUsed(*base, "Base normals", 50.0);
    }
    return true;
}

// ---- building ----

void MakeZonesAlg::makeHorizons() {
    // Edges are included, so when correction is possible the backed-up edge is rebuilt too.
    HorizonIndexItr itr(*this, true, 0, false);
    ms::ProgressScope progress;
    // Counts the horizons from top to base inclusive, e.g. 5 for top 2 and base 6, to scale the
    // progress.
    const int total = std::abs(getTopHorizonIndex() - getBaseHorizonIndex()) + 1;
    zoneHooks().wellInitialize(getGrid());
    int step = 0;
    for (int pass = 0; pass < getNoLoops(); ++pass)
        for (itr.first(pass == 0); itr.more(); itr.next()) {
            const MakeZoneStyle* style = getStepStyle(itr.getZone());
            if (!style) continue;
            if (style->getMethod() == MakeZoneStyle::REST) break;
            ms::progress(step, total);
            bool adjusted = false;
            // A pass with decreasing indices builds upwards, towards the top.
            makeHorizonAt(itr.getCurrent(), itr.getPrevious(), itr.getZone(), !itr.isIncreasing(), adjusted);
            // Each horizon is truncated right after it is built, so the next step builds from a
            // horizon that crosses none of its neighbours.
            truncateAgainstEachOther(itr.getCurrent(), itr.getPrevious(), adjusted, itr, true);
            ++step;
        }
}

void MakeZonesAlg::makeHorizonAt(int h, int prev, int zone, bool upwards, bool& adjusted) {
    // adjusted reports whether wells were tied during the build; truncateAgainstEachOther uses it
    // to decide which horizon yields.
    adjusted = false;
    const MakeZoneStyle* style = getSubZoneStyle(zone);
    if (!style) return;
    const int method = style->getMethod();
    if (method == MakeZoneStyle::REST) return;
    const MakeZonesStyle::Values& v = settings();
    const bool correct = canCorrect();
    // Without correction the normals of the edge being built towards are left out: building
    // upwards drops the top normals, building downwards the base normals.
    const CompactNormals* topNormals = upwards && !correct ? nullptr : getTopNormals();
    const CompactNormals* baseNormals = !upwards && !correct ? nullptr : getBaseNormals();
    const WellAdjustStyle* wellSettings =
        method == MakeZoneStyle::CONFORMABLE ? getConformStyle() : getWellAdjustStyle();
    zoneHooks().wellInitializeBeforeAdjustment(getGrid(), h, getWellTopsAt(h), wellSettings, getSortGrid());
    // Called for every method before the switch; PERCENTAGE below adds its thickness to whatever h
    // holds after this call.
    zoneHooks().assignHorizonFromTo(*getGrid(), prev, h);
    switch (method) {
    case MakeZoneStyle::CONFORMABLE:
        // With well tops the conformable horizon comes from the wells alone and the function
        // returns, so no adjust-while-building follows; without tops only a warning is given.
        if (hasWellTopsAt(h)) {
            zoneHooks().adjustWells(getGrid(), h, getWellTopsAt(h), getConformStyle(), UNDEF_INT, getSortGrid());
            adjusted = true;
            return;
        }
        conformableWarning(h);
        break;
    case MakeZoneStyle::ISOCHORE:
        // ISOCHORE passes the surface with an undefined constant, while CONSTANT passes the
        // constant with no surface.
        if (const Surface* isochore = style->getIsochore())
            calculateHorizonAt(h, prev, upwards, v.normals, UNDEF_DOUBLE, isochore, v.thicknessDirection, v.lift,
                               topNormals, baseNormals);
        else
            ms::warning("Isochore: One of the isochore surfaces is not found, assume 0 thickness", false);
        break;
    case MakeZoneStyle::CONSTANT: {
        const double t = style->getConstant().get();
        if (t < 0.0)
            ms::warning("Constant: Thickness is less than 0, assume 0 thickness", false);
        else
            calculateHorizonAt(h, prev, upwards, v.normals, t, nullptr, v.thicknessDirection, v.lift, topNormals,
                               baseNormals);
        break;
    }
    case MakeZoneStyle::PERCENTAGE: {
        const double q = style->getPercentage().get();
        if (q < 0.0)
            ms::warning("Percentage: Thickness is less than 0, assume 0 thickness", false);
        else
            calculatePercentThickness(h, q, upwards);
        break;
    }
    default: break;
    }
    // adjusted is set before the call, whatever wellAdjustHorizonAt returns; prev is the reference
    // only for ISOCHORE zones.
    if (!adjusted && v.adjustWhileBuilding) {
        adjusted = true;
        wellAdjustHorizonAt(h, method == MakeZoneStyle::ISOCHORE ? prev : UNDEF_INT);
    }
}

bool MakeZonesAlg::calculateHorizonAt(int h, int prev, bool upwards, bool normalsFlag, double value,
                                      const Surface* surface, geoEnums::HeightAlong along, bool lift,
                                      const CompactNormals* topNormals, const CompactNormals* baseNormals) {
    PillarGrid2* grid = getGrid();
    // No lift, or thickness along z, goes straight to the hook; otherwise each sequence is lifted
    // one by one.
    if (!lift || along == geoEnums::HEIGHT_ALONG_Z)
        return zoneHooks().calculateHorizonAt(*grid, h, upwards, value, surface, KidTag::undef(), along, topNormals,
                                              baseNormals, UNDEF_INT);
    MakeZonesLiftAlg liftAlg;
    zoneHooks().liftInitialize(liftAlg, grid, h, along == geoEnums::HEIGHT_ALONG_NORMAL, upwards, normalsFlag, surface,
                               value, settings().liftParameter);
    bool processed = false, failed = false;
    HorizonSequenceItr itr(grid, KidTag::undef());
    for (itr.first(); itr.more(); itr.next()) {
        // Sequences where h is undefined are left as they are.
        if (!isDef(itr->getAt(h, false))) continue;
        const double result = zoneHooks().liftCalculate(liftAlg, itr.get(), value, false);
        itr->setAt(h, result);
        processed = true;
        if (!isDef(result)) failed = true;
    }
    // Any failed sequence leaves an undefined value in h, so the whole horizon is interpolated
    // with prev as its reference.
    if (failed) {
        InterpolateAlg interpolate(grid, h);
        InterpolateAlg::Desc desc;
        desc.referenceHorizon = prev;
        zoneHooks().interpolate(interpolate, desc);
    }
    const bool repaired = zoneHooks().repairDiagonalCellsInEdgesAt(*grid, h);
    // True when any sequence was lifted or the diagonal repair reported a change.
    return processed || repaired;
}

void MakeZonesAlg::calculatePercentThickness(int h, double percent, bool upwards) {
    const int bk = getBackupHorizonIndex();
    const int top = getTopHorizonIndex(), base = getBaseHorizonIndex();
    const DoubleVector& backup = getBackupValues();
    HorizonSequenceItr itr(getGrid(), KidTag::undef());
    size_t n = 0;
    for (itr.first(); itr.more(); itr.next(), ++n) {
        // n counts sequences in iteration order and indexes the backup, so the edge being rebuilt
        // is read as it stood before the building.
        const double topValue = bk == top ? backupValueAt(backup, n) : itr->getAt(top, false);
        const double baseValue = bk == base ? backupValueAt(backup, n) : itr->getAt(base, false);
        if (!isDef(topValue) || !isDef(baseValue)) continue;
        // The thickness is a percentage of the whole top-to-base interval, not of the zone.
        // Example: top 1000, base 900 and 25 give 25; building downwards this becomes -25, moving
        // h 25 below its current value. An inverted interval gives 0.
        double d = std::max((topValue - baseValue) * percent / 100.0, 0.0);
        if (!upwards) d = -d;
        const double value = itr->getAt(h, false);
        // An undefined h stays undefined.
        if (isDef(value)) itr->setAt(h, value + d);
    }
}

void MakeZonesAlg::conformableWarning(int h) const {
    CString text = "Conformable: No well tops are found for ";
    if (h == getTopHorizonIndex() || h == getBaseHorizonIndex()) {
        const bool top = h == getTopHorizonIndex();
        const char* side = top ? "below the top" : "above the base";
        text += CString("the ") + (top ? "top" : "base") + " horizon.\n" + "Assuming 0 thickness for the zone " + side +
                " horizon.\n" + "\n" + "Hint: Use \"Rest\" instead of \"Conformable\" for the zone\n" + side +
                " horizon " + "or turn off the volume correction.";
    } else {
        text += CString("one of horizons in between.\n") + "Assuming 0 thickness for the zone.\n";
    }
    ms::warning(text, false);
}

// ---- adjustments ----

void MakeZonesAlg::adjustHorizons(Pass pass) {
    // Walks the same steps as makeHorizons, so each adjustment sees the horizons in building
    // order.
    HorizonIndexItr itr(*this, true, 0, false);
    ms::ProgressScope progress;
    const int total = std::abs(getTopHorizonIndex() - getBaseHorizonIndex()) + 1;
    int step = 0;
    for (int loop = 0; loop < getNoLoops(); ++loop)
        for (itr.first(loop == 0); itr.more(); itr.next()) {
            const MakeZoneStyle* style = getStepStyle(itr.getZone());
            if (!style) continue;
            if (style->getMethod() == MakeZoneStyle::REST) break;
            // Progress advances even for steps whose horizon may not change.
            ms::progress(step++, total);
            const int h = itr.getCurrent();
            if (!canChangeHorizon(h)) continue;
            const int reference = style->getMethod() == MakeZoneStyle::ISOCHORE ? itr.getPrevious() : UNDEF_INT;
            // The uncertainty pass leaves adjusted true, so its horizons take the well-tied
            // truncation branch.
            bool adjusted = true;
            switch (pass) {
            case Pass::WELLS: adjusted = wellAdjustHorizonAt(h, reference); break;
            case Pass::UNCERTAINTY: uncertaintyAdjustHorizonAt(h, itr.getZone(), reference); break;
            case Pass::ZONE_LOGS: adjusted = zoneLogAdjustHorizonAt(h, reference); break;
            }
            // fromBuilding false makes the truncation search start next to the interval edges
            // rather than at the iterator range.
            truncateAgainstEachOther(h, itr.getPrevious(), adjusted, itr, false);
        }
}

bool MakeZonesAlg::wellAdjustHorizonAt(int h, int reference) {
    // Without tops at h, or without well settings, nothing changes and false is returned.
    if (!hasWellTopsAt(h)) return false;
    const WellAdjustStyle* wellSettings = getWellAdjustStyle();
    if (!wellSettings) return false;
    const Points3* tops = getWellTopsAt(h);
    zoneHooks().wellInitializeBeforeAdjustment(getGrid(), h, tops, wellSettings, getSortGrid());
    zoneHooks().adjustWells(getGrid(), h, tops, wellSettings, reference, getSortGrid());
    return true;
}

bool MakeZonesAlg::uncertaintyAdjustHorizonAt(int h, int, int reference) {
    // Needs the uncertainty switch, a horizon-style map and a non-null entry for h; the zone
    // argument is not used.
    if (!isUncertaintyOn() || !horizonStyles_) return false;
    const auto found = horizonStyles_->find(h);
    if (found == horizonStyles_->end() || !found->second) return false;
    zoneHooks().adjustUncertainty(getUncertaintyStyle(), found->second->getUncertainty(), getGrid(), h, reference,
                                  getWellTopsAt(h));
    return true;
}

bool MakeZonesAlg::zoneLogAdjustHorizonAt(int h, int reference) {
    if (!hasWellTopsAt(h)) return false;
    const WellAdjustStyle* wellSettings = getWellAdjustStyle();
    const ZoneLogCorrectionStyle* zoneLogs = wellSettings ? wellSettings->getZoneLogCorrectionStyle() : nullptr;
    // Besides well tops, zone-log correction needs its style switched on and log data for h in the
    // map.
    if (!zoneLogs || !zoneLogs->isOn() || !zoneLogData_) return false;
    const auto found = zoneLogData_->find(h);
    if (found == zoneLogData_->end()) return false;
    zoneHooks().zoneLogsAdjust(getGrid(), h, wellSettings, found->second, reference);
    return true;
}

const WellAdjustStyle* MakeZonesAlg::getWellAdjustStyle() {
    if (!wellStyle_) {
        // The horizons' well settings are used only when requested and set; otherwise the
        // MakeZonesStyle serves through its WellAdjustStyle base.
        const WellAdjustStyle* source = settings().useHorizonsWellSettings && horizonsWellStyle_
                                            ? horizonsWellStyle_
                                            : static_cast<const WellAdjustStyle*>(getMakeZonesStyle());
        wellStyle_ = WellAdjustStyle::duplicate(source);
        // adjustAllWells is forced on the held duplicate, which stays cached until
        // setHorizonsWellStyle drops it.
        if (wellStyle_) wellStyle_->wellValues().adjustAllWells = true;
    }
    return wellStyle_.get();
}

const WellAdjustStyle* MakeZonesAlg::getConformStyle() {
    if (!conformStyle_) {
        // Built once from selected well values of MakeZonesStyle; only zone-log use follows the
        // well-adjust settings.
        conformStyle_ = WellAdjustStyle::create();
        const WellAdjustStyle::Values& from = getMakeZonesStyle()->getWellValues();
        WellAdjustStyle::Values& to = conformStyle_->wellValues();
        to.radius = from.radius;
        to.useRadius = from.useRadius;
        to.tieMethod = from.tieMethod;
        to.extrapolate = from.extrapolate;
        to.smooth = from.smooth;
        to.smoothIterations = from.smoothIterations;
        const WellAdjustStyle* wellSettings = getWellAdjustStyle();
        to.useZoneLogs = wellSettings && wellSettings->getWellValues().useZoneLogs;
        to.adjustAllWells = true;
        to.conformable = true;
    }
    return conformStyle_.get();
}

const ZoneLogCorrectionStyle* MakeZonesAlg::getZoneLogCorrectionStyle() {
    // Follows whichever source getWellAdjustStyle chose, so execute and zoneLogAdjustHorizonAt
    // test the same switch.
    const WellAdjustStyle* wellSettings = getWellAdjustStyle();
    return wellSettings ? wellSettings->getZoneLogCorrectionStyle() : nullptr;
}
