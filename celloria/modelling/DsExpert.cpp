/*
 * Implements archive input and output for the search settings, along with their workflow-variable
 * expressions and switch setters. serialize takes the checked version, with 2 as the current one,
 * and runs serializeFields on a copy through serializeThroughCopy. serializeFields writes the
 * values in a single fixed order and uses the version to decide whether each Variable carries its
 * header and whether the version-2 fields are present. clearVariableExpr and getVariableExpr cover
 * the same six values in the same order.
 */
#include "celloria/modelling/DsExpert.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"

void DsExpert::serialize(CArchive& ar) {
    const int version = serializeVersionChecked(ar, 2);
    serializeThroughCopy(ar, *this, [&](DsExpert& record) { record.serializeFields(ar, version); });
}

void DsExpert::serializeFields(CArchive& ar, int version) {
    // From version 1 on, every Variable carries its record header. Version 0 held bare values.
    const bool withHeader = version >= 1;
    searchRadiusFactor_.serialize(ar, withHeader);
    minData_.serialize(ar, withHeader);
    maxData_.serialize(ar, withHeader);
    maxNodes_.serialize(ar, withHeader);
    serializeValue(ar, useSStrat_);
    serializeValue(ar, useNOct_);
    maxPerOctant_.serialize(ar, withHeader);
    serializeValue(ar, useNMult_);
    multipleGridCount_.serialize(ar, withHeader);
    // Records of version 0 or 1 stop here, so the fast-search, layer and XYZ switches and
    // grfMultipleGridCount_ keep their existing values.
    if (version < 2) return;
    serializeValue(ar, useFastSearch_);
    serializeValue(ar, useLayer_);
    serializeValue(ar, useXYZ_);
    // This value first appears at version 2, so it always carries its header.
    grfMultipleGridCount_.serialize(ar, true);
}

void DsExpert::clearVariableExpr() {
    searchRadiusFactor_.clearExpr();
    minData_.clearExpr();
    maxData_.clearExpr();
    maxNodes_.clearExpr();
    maxPerOctant_.clearExpr();
    multipleGridCount_.clearExpr();
}

// The six strings are appended after whatever out already holds.
void DsExpert::getVariableExpr(StringVector& out) const {
    out.push_back(searchRadiusFactor_.getString());
    out.push_back(minData_.getString());
    out.push_back(maxData_.getString());
    out.push_back(maxNodes_.getString());
    out.push_back(maxPerOctant_.getString());
    out.push_back(multipleGridCount_.getString());
}

bool DsExpert::useNOct(bool value) { return assignChanged(useNOct_, value); }
bool DsExpert::useSStrat(bool value) { return assignChanged(useSStrat_, value); }
bool DsExpert::useNMult(bool value) { return assignChanged(useNMult_, value); }
bool DsExpert::useFastSearch(bool value) { return assignChanged(useFastSearch_, value); }
bool DsExpert::useLayer(bool value) { return assignChanged(useLayer_, value); }
bool DsExpert::useXYZ(bool value) { return assignChanged(useXYZ_, value); }
