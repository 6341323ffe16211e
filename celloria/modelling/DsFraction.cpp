/*
 * Reads and writes the facies fraction settings, converts old input types, and holds the mutable
 * fraction statistics. serialize stores the checked version in version_ on the copy that
 * serializeThroughCopy works on, and serializeFields branches on that member. A record loaded
 * below version 2 keeps its oldInputType_, which moveOldVersionTo later carries into a DsKriging.
 * The statistics setters are const and never touch the archive.
 */
#include "celloria/modelling/DsFraction.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "celloria/modelling/DsKriging.h"

void DsFraction::serialize(CArchive& ar) {
    const int version = serializeVersionChecked(ar, currentVersion);
    serializeThroughCopy(ar, *this, [&](DsFraction& record) {
        // The version is set inside the lambda, so it lands on the record together with the loaded
        // fields.
        record.version_ = version;
        record.serializeFields(ar);
    });
}

void DsFraction::serializeFields(CArchive& ar) {
    const int version = version_;
    if (version >= 1) serializeValue(ar, useDanAttrProb_);
    if (version >= 2) {
        serializeValue(ar, useDanVertProb_);
    } else {
        // Below version 2, the old input type sits where useDanVertProb now sits. On loading, old
        // type 1 turns the global fraction on and type 4 turns it off. Version 3 and later then
        // read useGlobalFraction_ itself, while a version-2 record keeps its existing value.
        serializeValue(ar, oldInputType_);
        if (ar.IsLoading()) useGlobalFraction_ = oldInputType_ == 1;
    }
    if (version >= 3) serializeValue(ar, useGlobalFraction_);
    // The flag selects the Variable record form from version 4 on and a bare double before that.
    globalFraction_.serialize(ar, version >= 4);
    serializeValue(ar, trustFraction_);
    if (version >= 2) serializeValue(ar, scaleTrends_);
    trendScale_.serialize(ar, version >= 4);
    // Records below version 5 keep their existing fractionType_ and useManual_.
    if (version < 5) return;
    unsigned type = static_cast<unsigned>(fractionType_);
    serializeValue(ar, type);
    fractionType_ = static_cast<FractionType>(static_cast<int32_t>(type));
    serializeValue(ar, useManual_);
}

void DsFraction::moveOldVersionTo(DsKriging& kriging) const {
    // A new record holds the current version, so this does nothing unless version_ came from a
    // loaded record below 2. For old type 4 the secondary property is switched on, and for old
    // type 1 it is switched off.
    if (version_ >= 2) return;
    kriging.useSecProperty(oldInputType_ == 4);
}

void DsFraction::clearVariableExpr() {
    globalFraction_.clearExpr();
    trendScale_.clearExpr();
}

void DsFraction::getVariableExpr(StringVector& out) const {
    out.push_back(globalFraction_.getString());
    out.push_back(trendScale_.getString());
}

bool DsFraction::useDanAttrProb(bool value) { return assignChanged(useDanAttrProb_, value); }
bool DsFraction::useDanVertProb(bool value) { return assignChanged(useDanVertProb_, value); }
bool DsFraction::useGlobalFraction(bool value) { return assignChanged(useGlobalFraction_, value); }
bool DsFraction::trustFraction(bool value) { return assignChanged(trustFraction_, value); }
bool DsFraction::scaleTrends(bool value) { return assignChanged(scaleTrends_, value); }
bool DsFraction::setFractionType(FractionType type) { return assignChanged(fractionType_, type); }
bool DsFraction::useManual(bool value) { return assignChanged(useManual_, value); }

// These setters are const because the statistics are mutable display values that are never
// archived.
bool DsFraction::setCellFraction(double value) const { return assignChanged(cellFraction_, value); }
bool DsFraction::setNoCells(int count) const { return assignChanged(noCells_, static_cast<int32_t>(count)); }
bool DsFraction::setLogFraction(double value) const { return assignChanged(logFraction_, value); }
bool DsFraction::setNoLogSamples(int count) const { return assignChanged(noLogSamples_, static_cast<int32_t>(count)); }
bool DsFraction::setPropertyFraction(double value) const { return assignChanged(propertyFraction_, value); }
