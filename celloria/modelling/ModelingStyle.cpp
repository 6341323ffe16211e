/*
 * Holds the settings of one modelling process: a list of per-zone Interpolate3Style entries, a
 * DsSeed and a set of switches and counts. Construction and reset both go through localReset,
 * while copying goes through copyFrom, which builds new zone entries instead of sharing the other
 * object's. The variable-expression and tag-map calls pass on to the Style base, the seed and the
 * zone list. Serialize reads or writes the fields in one fixed order, gated by archive version,
 * and after a load it prunes the zone list with removeDuplicates.
 */
#include "celloria/modelling/ModelingStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "celloria/modelling/Interpolate3Style.h"

#include <cstdint>
#include <utility>

IMPLEMENT_SERIAL(ModelingStyle, Storable, 1)
CELLORIA_IDENTITY_ID(ModelingStyle, "ModelingStyle")

ModelingStyle::ModelingStyle() { localReset(); }

// Style(other) copies the base part and copyFrom fills the rest; the self check in copyFrom never
// fires here because the object is new.
ModelingStyle::ModelingStyle(const ModelingStyle& other) : Style(other) { copyFrom(other); }

shared::Ptr<ModelingStyle> ModelingStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<ModelingStyle>(object);
}

// Restores every own field to the same defaults the member initialisers give, so a constructed
// object and a reset one match; the Style part is left to the caller.
void ModelingStyle::localReset() {
    zoneStyles_.clear();
    seed_ = DsSeed();
    // The replaced seed is explicitly marked as not used.
    seed_.setUsed(false);
    useZones_ = true;
    uiZoneIndex_ = 0;
    useUiCommon_ = false;
    doEnsureValues_ = true;
    useFilter_ = false;
    useRealizations_ = false;
    noRealizations_ = 2;
    doCopyRealizations_ = true;
    doOverwriteOld_ = true;
    useDaZones_ = true;
    useProperty_ = false;
    useUpscaled_ = true;
    useLogs_ = false;
}

// The base resets first, then the fields of this class.
void ModelingStyle::reset() {
    Style::reset();
    localReset();
}

void ModelingStyle::copyFrom(const ModelingStyle& other) {
    if (&other == this) return;
    // The copies are made before the old zones go, so nothing the other holds is freed while it is read.
    Interpolate3Styles zones;
    zones.appendDuplicates(other.zoneStyles_);
    zoneStyles_ = std::move(zones);
    seed_ = other.seed_;
    useZones_ = other.useZones_;
    uiZoneIndex_ = other.uiZoneIndex_;
    useUiCommon_ = other.useUiCommon_;
    doEnsureValues_ = other.doEnsureValues_;
    useFilter_ = other.useFilter_;
    useRealizations_ = other.useRealizations_;
    noRealizations_ = other.noRealizations_;
    doCopyRealizations_ = other.doCopyRealizations_;
    doOverwriteOld_ = other.doOverwriteOld_;
    useDaZones_ = other.useDaZones_;
    useProperty_ = other.useProperty_;
    useUpscaled_ = other.useUpscaled_;
    useLogs_ = other.useLogs_;
}

void ModelingStyle::clearVariableExpr() {
    Style::clearVariableExpr();
    seed_.clearVariableExpr();
    zoneStyles_.clearVariableExpr();
}

// The seed's return value is not kept; the result is the zone list's.
bool ModelingStyle::getVariableExpr(StringVector& out) const {
    seed_.getVariableExpr(out);
    return zoneStyles_.getVariableExpr(out);
}

// The seed is not passed the map, and the results of the base and the zone list are ignored.
bool ModelingStyle::applyUniqueTagMap(const UniqueTagMap& map) {
    Style::applyUniqueTagMap(map);
    zoneStyles_.applyUniqueTagMap(map);
    return false;
}

// Empty entries in the list are skipped.
void ModelingStyle::moveOldVersion(bool flag) {
    for (int i = zoneStyles_.size() - 1; i >= 0; --i)
        if (Interpolate3Style* zone = zoneStyles_.getAt(i)) zone->moveOldVersion(flag, true);
}

void ModelingStyle::resetDefaults(bool indicator) const {
    for (int i = 0; i < zoneStyles_.size(); ++i)
        if (const Interpolate3Style* zone = zoneStyles_.getAt(i)) zone->resetDefaults(indicator, false, true);
}

// Three passes in this order: the empty entries go first because the later passes call through
// every entry. The second pass erases the later of two zones with the same hierarchy tag, so the
// first one stays; walking i downwards keeps the indexes below i valid after an erase. Example
// with tags A, B, A, B: i=3 matches j=1 and is erased, i=2 matches j=0 and is erased, leaving A,
// B.
void ModelingStyle::removeDuplicates() const {
    for (int i = zoneStyles_.size() - 1; i >= 0; --i)
        if (!zoneStyles_.getAt(i)) zoneStyles_.erase(i);
    for (int i = zoneStyles_.size() - 1; i > 0; --i) {
        const KidTag tag = zoneStyles_.getAt(i)->getHierarchyTag();
        for (int j = i - 1; j >= 0; --j) {
            if (zoneStyles_.getAt(j)->getHierarchyTag() == tag) {
                zoneStyles_.erase(i);
                break;
            }
        }
    }
    for (int i = zoneStyles_.size() - 1; i >= 0; --i) zoneStyles_.getAt(i)->removeDuplicates();
}

bool ModelingStyle::useZones(bool value) { return assignChanged(useZones_, value); }
bool ModelingStyle::setUiZoneIndex(int value) { return assignChanged(uiZoneIndex_, value); }
bool ModelingStyle::useUiCommon(bool value) { return assignChanged(useUiCommon_, value); }
bool ModelingStyle::doEnsureValues(bool value) { return assignChanged(doEnsureValues_, value); }
bool ModelingStyle::useFilter(bool value) { return assignChanged(useFilter_, value); }
bool ModelingStyle::useRealizations(bool value) { return assignChanged(useRealizations_, value); }
bool ModelingStyle::setNoRealizations(int value) { return assignChanged(noRealizations_, value); }
bool ModelingStyle::doCopyRealizations(bool value) { return assignChanged(doCopyRealizations_, value); }
bool ModelingStyle::doOverwriteOld(bool value) { return assignChanged(doOverwriteOld_, value); }
bool ModelingStyle::useDaZones(bool value) { return assignChanged(useDaZones_, value); }
bool ModelingStyle::useProperty(bool value) { return assignChanged(useProperty_, value); }
bool ModelingStyle::useUpscaled(bool value) { return assignChanged(useUpscaled_, value); }
bool ModelingStyle::useLogs(bool value) { return assignChanged(useLogs_, value); }

// Field order is fixed and must match existing archives; note that doOverwriteOld is written
// before doCopyRealizations, the reverse of the member order.
void ModelingStyle::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, 6);
    if (version >= 3) Style::Serialize(ar);
    if (version >= 4) serializeValue(ar, useZones_);
    // Example: a version-1 archive holding index 3 loads as 2.
    if (version >= 1) {
        serializeValue(ar, uiZoneIndex_);
        // Version 1 counted the zones from 1 (a corrupt lowest value stays as it is rather than wrap).
        if (ar.IsLoading() && version == 1 && uiZoneIndex_ != INT32_MIN) --uiZoneIndex_;
    }
    if (version >= 2) serializeValue(ar, useUiCommon_);
    // These six values are present in every version.
    serializeValue(ar, doEnsureValues_);
    serializeValue(ar, useFilter_);
    serializeValue(ar, useRealizations_);
    serializeValue(ar, noRealizations_);
    serializeValue(ar, doOverwriteOld_);
    serializeValue(ar, doCopyRealizations_);
    if (version >= 3) {
        serializeValue(ar, useDaZones_);
        serializeValue(ar, useProperty_);
        serializeValue(ar, useUpscaled_);
        serializeValue(ar, useLogs_);
    }
    zoneStyles_.serialize(ar);
    // The reserved byte is written as false and its loaded value is discarded.
    if (version >= 5) {
        bool reserved = false;
        serializeValue(ar, reserved);
    }
    if (version >= 6) seed_.serialize(ar);
    // Storing stops here; only a load goes on to the fix-ups.
    if (ar.IsStoring()) return;
    // A loaded zone list may contain empty entries or repeated tags, so it is pruned before use.
    removeDuplicates();
    // Archives older than 3 lack the Style part and its used flag, so the flag follows the zone
    // count: two zones give used, none gives unused.
    if (version < 3) setUsed(zoneStyles_.size() > 0);
}
