// The members of MakeZonesAlg that keep the built horizons consistent: the volume correction to the
// interval as it stood before the building, the truncations and the minimum thickness.
#include "celloria/calculators/MakeZonesAlg.h"

#include "host/pillargrid/HorizonSequence.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/grid2d/WellAdjustInfo.h"
#include "host/pillargrid/ZoneBuildingHooks.h"
#include "host/shapes/Points3.h"
#include "host/util/Messages.h"

#include <algorithm>

bool MakeZonesAlg::canCorrect() const {
    const MakeZonesStyle::Values& v = settings();
    // Correction needs a fixed interval: correction mode 2, building in both directions, or an
    // edge that may change rules it out.
    if (v.correctionMode == 2 || v.buildingDirection == 2) return false;
    if (getTopMayChange() || getBaseMayChange()) return false;
    if (getNoCorrectedZones() > 0) return true;
    // warned_ keeps this to one warning per object; execute does not reset it.
    if (!warned_) {
        ms::warning("Correction is choisen, but no zones can be corrected", false);
        warned_ = true;
    }
    return false;
}

int MakeZonesAlg::getBackupHorizonIndex() const {
    if (!canCorrect()) return UNDEF_INT;
    // The backup holds the edge the building arrives at and rewrites: the top when building
    // upwards from the base, else the base. Example: top 2, base 6 and direction 0 give 2.
    return settings().buildingDirection == 0 ? getTopHorizonIndex() : getBaseHorizonIndex();
}

void MakeZonesAlg::initializeDoCorrectZones() const {
    // Flags are read once from the styles until setMakeZoneStyles clears them; a null style counts
    // as not corrected.
    if (doCorrectRead_) return;
    doCorrect_.assign(zoneStyles_.size(), 0);
    for (size_t n = 0; n < zoneStyles_.size(); ++n) doCorrect_[n] = zoneStyles_[n] && zoneStyles_[n]->getCorrection();
    doCorrectRead_ = true;
}

bool MakeZonesAlg::doCorrectZone(int zone) const {
    initializeDoCorrectZones();
    // Zones outside the styles vector are never corrected.
    const long long n = static_cast<long long>(zone) - getTopHorizonIndex();
    return n >= 0 && n < static_cast<long long>(doCorrect_.size()) && doCorrect_[static_cast<size_t>(n)] != 0;
}

int MakeZonesAlg::getNoCorrectedZones() const {
    int count = 0;
    // Zones run from top to base - 1, zone i lying between horizons i and i + 1.
    for (int zone = getTopHorizonIndex(); zone < getBaseHorizonIndex(); ++zone)
        if (doCorrectZone(zone)) ++count;
    return count;
}

// For each pillar sequence, fits the corrected zones so that the stack spans the original
// interval, then rewrites the inner horizons from the original base upwards.
void MakeZonesAlg::volumeCorrectHorizons() {
    if (!canCorrect()) return;
    const int bk = getBackupHorizonIndex();
    const int top = getTopHorizonIndex(), base = getBaseHorizonIndex();
    const int mode = settings().correctionMode;
    const bool upwards = settings().buildingDirection == 0;
    const DoubleVector& backup = getBackupValues();
    HorizonSequenceItr itr(getGrid(), KidTag::undef());
    size_t n = 0;
    for (itr.first(); itr.more(); itr.next(), ++n) {
        HorizonSequence& seq = itr.get();
        const double sTop = seq.getAt(top, false), sBase = seq.getAt(base, false);
        // The edge being rebuilt is read from the backup by sequence order; the other edge is
        // taken as it stands now.
        const double oTop = bk == top ? (n < backup.size() ? backup[n] : UNDEF_DOUBLE) : sTop;
        const double oBase = bk == base ? (n < backup.size() ? backup[n] : UNDEF_DOUBLE) : sBase;
        if (!isDef(sTop) || !isDef(sBase) || !isDef(oTop) || !isDef(oBase)) continue;

        // The thickness of the zones that may be corrected; a horizon below its lower neighbour is left out.
        int count = 0;
        double corrected = 0.0;
        double running = sBase;
        // running is the nearest defined horizon below that was not left out, so each d is the
        // thickness of zone i measured from it.
        for (int i = base - 1; i >= top; --i) {
            const double value = seq.getAt(i, false);
            if (!isDef(value)) continue;
            const double d = value - running;
            if (d < 0.0) continue;
            if (d > 0.0 && doCorrectZone(i)) {
                // Mode 1 counts the corrected zones for an equal shift; other modes sum their
                // thicknesses for a common factor.
                if (mode == 1)
                    ++count;
                else
                    corrected += d;
            }
            running = value;
        }

        double amount;
        if (mode == 1) {
            if (count == 0) continue;
            // Mode 1 spreads the mismatch of the rebuilt edge equally. Example: original top 1000,
            // built top 990 and two corrected zones make each grow by 5; building downwards the
            // base mismatch is used instead.
            amount = (upwards ? oTop - sTop : sBase - oBase) / count;
        } else {
            if (corrected <= 0.0) continue;
            const double others = (sTop - sBase) - corrected;
            // Other modes scale: with an original interval of 100, a built one of 120 and
            // corrected zones 80 thick, the others take 40 and amount = (100 - 40) / 80 = 0.75,
            // shrinking the corrected zones to 60 so the stack spans 100.
            amount = ((oTop - oBase) - others) / corrected;
        }

        // Rebuild from the base as it stood before the building; the top horizon is never written here.
        double position = oBase;
        running = sBase;
        for (int k = base - 1; k >= top; --k) {
            const double value = seq.getAt(k, false);
            if (!isDef(value)) continue;
            const double raw = value - running;
            double d = raw;
            // The same d rule as the analysis picks the same zones; a negative mode-1 result is
            // clipped to 0 below.
            if (d > 0.0 && doCorrectZone(k)) d = mode == 1 ? d + amount : d * amount;
            // The base is not written either; positions start from the original base.
            if (k == top) continue;
            // A horizon below its lower neighbour was left out of the analysis: it takes no thickness and
            // the zones above measure theirs from the neighbour, so that the stack fills the interval.
            position += std::max(d, 0.0);
            if (raw >= 0.0) running = value;
            seq.setAt(k, position);
        }
    }
}

void MakeZonesAlg::truncateSlaveByMaster(int slave, int master) {
    HorizonSequenceItr itr(getGrid(), KidTag::undef());
    for (itr.first(); itr.more(); itr.next()) {
        const double s = itr->getAt(slave, false), m = itr->getAt(master, false);
        if (!isDef(s) || !isDef(m)) continue;
        // A deeper slave above the master, or a shallower slave below it, takes the master's
        // value. Example: master 5 at 950 and slave 6 at 960 set the slave to 950. Undefined pairs
        // are skipped.
        if ((slave > master && m < s) || (slave < master && m > s)) itr->setAt(slave, m);
    }
}

void MakeZonesAlg::truncateAgainstTop(int top, int from, int to) {
    HorizonSequenceItr itr(getGrid(), KidTag::undef());
    for (itr.first(); itr.more(); itr.next()) {
        const double limit = itr->getAt(top, false);
        if (!isDef(limit)) continue;
        // Horizons from..to (inclusive) above the top's value are lowered onto it;
        // truncateAgainstBase raises those below the base likewise.
        for (int i = from; i <= to; ++i) {
            const double value = itr->getAt(i, false);
            if (isDef(value) && value > limit) itr->setAt(i, limit);
        }
    }
}

void MakeZonesAlg::truncateAgainstBase(int base, int from, int to) {
    HorizonSequenceItr itr(getGrid(), KidTag::undef());
    for (itr.first(); itr.more(); itr.next()) {
        const double limit = itr->getAt(base, false);
        if (!isDef(limit)) continue;
        for (int i = from; i <= to; ++i) {
            const double value = itr->getAt(i, false);
            if (isDef(value) && value < limit) itr->setAt(i, limit);
        }
    }
}

void MakeZonesAlg::forceInsideIntervalAfterCorrection() {
    const int top = getTopHorizonIndex(), base = getBaseHorizonIndex();
    // Only inner horizons are clipped, and only against an edge that is held fixed.
    if (!getTopMayChange()) truncateAgainstTop(top, top + 1, base - 1);
    if (!getBaseMayChange()) truncateAgainstBase(base, top + 1, base - 1);
}

void MakeZonesAlg::forceInsideIntervalBeforeCorrection() {
    const HorizonIndexItr itr(*this, true, 0, false);
    const int top = getTopHorizonIndex(), base = getBaseHorizonIndex();
    // An edge clips the iterator's range only when that range excludes it, that is when the edge
    // is not itself built.
    if (itr.getFirst() > top) truncateAgainstTop(top, itr.getFirst(), itr.getLast());
    if (itr.getLast() < base) truncateAgainstBase(base, itr.getFirst(), itr.getLast());
}

void MakeZonesAlg::truncateHorizons(bool all) {
    HorizonIndexItr itr(*this, true, 0, false);
    for (int pass = 0; pass < getNoLoops(); ++pass)
        for (itr.first(pass == 0); itr.more(); itr.next()) {
            const MakeZoneStyle* style = getStepStyle(itr.getZone());
            if (!style) continue;
            if (style->getMethod() == MakeZoneStyle::REST) break;
            // Each step's current horizon is truncated by the one it was built from; with all
            // false only changeable horizons are touched.
            if (all || canChangeHorizon(itr.getCurrent())) truncateSlaveByMaster(itr.getCurrent(), itr.getPrevious());
        }
}

int MakeZonesAlg::getSurfaceIndex(int h) const {
    const Points3* tops = getWellTopsAt(h);
    if (!tops || tops->getSize() == 0) return UNDEF_INT;
    // The surface index comes from the WellAdjustInfo attached to h's tops; no tops or no info
    // gives UNDEF_INT.
    const WellAdjustInfo* info = WellAdjustInfo::narrow(tops->getUserData(WellAdjustInfo::ID));
    return info ? info->getSurfaceIndex() : UNDEF_INT;
}

bool MakeZonesAlg::holdsSurfaceIndex(int h, int surfaceIndex) const {
    const Points3* tops = getWellTopsAt(h);
    if (!tops || !isIntDef(surfaceIndex)) return false;
    // True when any point of h's tops carries the given surface index in its surface-index
    // attribute; an undefined index or a missing attribute gives false.
    const int attribute = tops->getAttrIndexOf(WellAdjustInfo::SURFACE_INDEX, 2);
    if (attribute < 0) return false;
    for (int p = tops->getSize() - 1; p >= 0; --p)
        if (doubleToInt(tops->getAt(attribute, p)) == surfaceIndex) return true;
    return false;
}

int MakeZonesAlg::getTopHorizonToTruncate(int h, int start) const {
    const int surfaceIndex = getSurfaceIndex(h);
    // Searches from start down to h - 1 and returns the first, highest, horizon whose tops share
    // h's surface index.
    for (int i = start; i <= h - 1; ++i)
        if (holdsSurfaceIndex(i, surfaceIndex)) return i;
    return UNDEF_INT;
}

int MakeZonesAlg::getBaseHorizonToTruncate(int h, int start) const {
    const int surfaceIndex = getSurfaceIndex(h);
    // The mirror search from start up to h + 1 returns the deepest match.
    for (int i = start; i >= h + 1; --i)
        if (holdsSurfaceIndex(i, surfaceIndex)) return i;
    return UNDEF_INT;
}

void MakeZonesAlg::truncateAgainstEachOther(int h, int previous, bool adjusted, const HorizonIndexItr& itr,
                                            bool fromBuilding) {
    // A well-tied horizon becomes the master: building downwards, the horizons from h - 1 up to
    // the matching c must not lie below h; building upwards, those from h + 1 down to c must not
    // lie above it. Example: h 5 and c 3 truncate horizons 4 and 3 by 5.
    if (adjusted) {
        if (previous < h) {
            // During building the search starts at the iterator's first horizon, in adjustment
            // passes just below the top.
            const int start = fromBuilding ? itr.getFirst() : getTopHorizonIndex() + 1;
            const int c = getTopHorizonToTruncate(h, start);
            if (isIntDef(c)) {
                for (int i = h - 1; i >= c; --i) truncateSlaveByMaster(i, h);
                return;
            }
        } else {
            const int start = fromBuilding ? itr.getLast() : getBaseHorizonIndex() - 1;
            const int c = getBaseHorizonToTruncate(h, start);
            if (isIntDef(c)) {
                for (int i = h + 1; i <= c; ++i) truncateSlaveByMaster(i, h);
                return;
            }
        }
    }
    // Otherwise, or when no horizon matches, h alone yields to the horizon it was built from.
    truncateSlaveByMaster(h, previous);
}

bool MakeZonesAlg::forceMinThickness() {
    const MakeZonesStyle::Values& v = settings();
    // When switched off nothing changes and false is returned.
    if (!v.minThicknessOn) return false;
    const double m = v.minThickness;
    const int top = getTopHorizonIndex(), base = getBaseHorizonIndex();
    bool changed = false;
    if (v.minThicknessPerZone) {
        // A minimum-thickness direction of 2 falls back to the building direction.
        const int mode = v.minThicknessDirection == 2 ? v.buildingDirection : v.minThicknessDirection;
        // Edges are excluded unless they may change, and the given mode replaces the building
        // direction.
        HorizonIndexItr steps(*this, false, mode, true);
        const int passes = mode == 2 ? 2 : 1;
        HorizonSequenceItr itr(getGrid(), KidTag::undef());
        for (itr.first(); itr.more(); itr.next()) {
            HorizonSequence& seq = itr.get();
            for (int pass = 0; pass < passes; ++pass) {
                steps.first(pass == 0);
                // reference is the edge the pass starts from.
                const double reference = seq.getAt(steps.isIncreasing() ? top : base, false);
                for (; steps.more(); steps.next()) {
                    const int current = steps.getCurrent(), previous = steps.getPrevious();
                    // The step onto the far edge is never moved.
                    if (current == (steps.isIncreasing() ? base : top)) break;
                    const MakeZoneStyle* style = getStepStyle(steps.getZone());
                    if (!style) continue;
                    if (style->getMethod() == MakeZoneStyle::REST) break;
                    const double vp = seq.getAt(previous, false), vc = seq.getAt(current, false);
                    // A horizon lying exactly on the starting edge is left alone, as is any
                    // undefined pair.
                    if (!isDef(vp) || !isDef(vc) || (isDef(reference) && vc == reference)) continue;
                    // Example: walking downwards with previous 1000, current 998 and minimum 5,
                    // current moves to 995; walking upwards it is placed 5 above previous.
                    if (steps.isIncreasing() ? vp - vc < m : vc - vp < m) {
                        seq.setAt(current, steps.isIncreasing() ? vp - m : vp + m);
                        changed = true;
                    }
                }
            }
        }
    }
    const bool downwards = v.buildingDirection == 1;
    // The edge pair is collapsed in both orders, first with the edge the building starts from as
    // master: the top for direction 1, else the base.
    const int firstPair[2] = {downwards ? top : base, downwards ? base : top};
    for (int pass = 0; pass < 2; ++pass) {
        const int master = pass == 0 ? firstPair[0] : firstPair[1];
        const int slave = pass == 0 ? firstPair[1] : firstPair[0];
        HorizonSequenceItr itr(getGrid(), KidTag::undef());
        for (itr.first(); itr.more(); itr.next())
            changed = ZoneBuildingHooks::get().collapseTowardsMaster(itr.get(), master, slave, m) || changed;
    }
    HorizonSequenceItr itr(getGrid(), KidTag::undef());
    for (itr.first(); itr.more(); itr.next())
        changed = ZoneBuildingHooks::get().collapseIntermediateBetween(itr.get(), top, base, m) || changed;
    return changed;
}
