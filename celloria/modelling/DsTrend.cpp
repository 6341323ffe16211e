/*
 * Archives the trend record, hands the fields that records before version 2 carried over to the
 * kriging and fraction records, remaps the surface and function tags, and sets each field with
 * change reporting. serialize checks the version, then reads or writes through
 * serializeThroughCopy. Its lambda sets version_ on the record it receives before serializeFields
 * branches on it. moveOldVersionTo has to run after a load, while version_ still holds the version
 * that was read.
 */
#include "celloria/modelling/DsTrend.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/DsKriging.h"
#include "host/util/UniqueTagMap.h"

void DsTrend::serialize(CArchive& ar) {
    const int version = serializeVersionChecked(ar, currentVersion);
    serializeThroughCopy(ar, *this, [&](DsTrend& record) {
        record.version_ = version;
        record.serializeFields(ar);
    });
}

void DsTrend::serializeFields(CArchive& ar) {
    // useDan exists only from version 1 on; a version 0 load does not read it.
    if (version_ >= 1) serializeValue(ar, useDan_);
    serializeValue(ar, useProperty_);
    serializeTag(ar, propertyTag_);
    serializeValue(ar, usePropLog_);
    serializeValue(ar, useSurface_);
    serializeTag(ar, surfaceTag_);
    serializeValue(ar, useFunction_);
    serializeTag(ar, functionTag_);
    serializeValue(ar, useDepth_);
    // The enum travels as an unsigned 32-bit value and comes back through int32_t, so a stored 2
    // loads as TrendType 2.
    unsigned type = static_cast<unsigned>(verticalType_);
    serializeValue(ar, type);
    verticalType_ = static_cast<propEnums::TrendType>(static_cast<int32_t>(type));
    serializeValue(ar, scaleTrends_);
    // Only versions 0 and 1 carry this scale; a store writes version 2, so it is never written.
    if (version_ <= 1) serializeValue(ar, oldTrendScale_);
}

void DsTrend::moveOldVersionTo(DsKriging& kriging, DsFraction& fraction) const {
    if (version_ >= 2) return;
    fraction.useDanVertProb(useDan_);
    fraction.scaleTrends(scaleTrends_);
    fraction.getTrendScale().set(oldTrendScale_);
    // The moved scale is a plain number with an empty expression.
    fraction.getTrendScale().setExpr(CString());
    kriging.setSecPropertyTag(propertyTag_);
    kriging.useSecSurface(useSurface_);
    kriging.setSecSurfaceTag(surfaceTag_);
    kriging.useSecFunction(useFunction_);
    kriging.setSecFunctionTag(functionTag_);
    kriging.setVerticalType(verticalType_);
}

void DsTrend::resetRedundant() const {
    property_ = nullptr;
    surface_ = nullptr;
    function_ = nullptr;
}

bool DsTrend::applyUniqueTagMap(const UniqueTagMap& map) {
    bool changed = map.apply(surfaceTag_);
    // apply runs before the || so the function tag is remapped even when the surface tag already
    // changed; propertyTag_ is a KidTag and is not remapped here.
    changed = map.apply(functionTag_) || changed;
    return changed;
}

bool DsTrend::useDan(bool value) { return assignChanged(useDan_, value); }
bool DsTrend::useProperty(bool value) { return assignChanged(useProperty_, value); }
bool DsTrend::setPropertyTag(KidTag tag) { return assignChanged(propertyTag_, tag); }
bool DsTrend::usePropLog(bool value) { return assignChanged(usePropLog_, value); }
// The run-time links are mutable, which lets these setters work on a const record.
bool DsTrend::setProperty(const Property* property) const { return assignChanged(property_, property); }
bool DsTrend::useSurface(bool value) { return assignChanged(useSurface_, value); }
bool DsTrend::setSurfaceTag(const UniqueTag& tag) { return assignChanged(surfaceTag_, tag); }
bool DsTrend::setSurface(const Surface* surface) const { return assignChanged(surface_, surface); }
bool DsTrend::useFunction(bool value) { return assignChanged(useFunction_, value); }
bool DsTrend::setFunctionTag(const UniqueTag& tag) { return assignChanged(functionTag_, tag); }
bool DsTrend::setFunction(const Function2* function) const { return assignChanged(function_, function); }
bool DsTrend::useDepth(bool value) { return assignChanged(useDepth_, value); }
bool DsTrend::setVerticalType(propEnums::TrendType type) { return assignChanged(verticalType_, type); }
bool DsTrend::scaleTrends(bool value) { return assignChanged(scaleTrends_, value); }
