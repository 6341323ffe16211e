/*
 * Reads or writes one table entry's archive record and remaps its surface tag through a
 * UniqueTagMap.
 */
#include "celloria/calculators/SinglePropertyStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/UniqueTagMap.h"

void SinglePropertyStyle::serialize(CArchive& ar) {
    // Storing writes version 1 and returns it, so a store always takes the first branch.
    const int version = serializeVersionChecked(ar, 1);
    if (version >= 1) {
        value_.serialize(ar, true);
    } else {
        value_.serialize(ar, false);
        // A version 0 record holds no expression, so the loaded value is left unbound.
        value_.setExpr(CString());
    }
    serializeValue(ar, useSurface_);
    if (ar.IsStoring())
        ar << surfaceTag_;
    else
        ar >> surfaceTag_;
}

bool SinglePropertyStyle::applyUniqueTagMap(const UniqueTagMap& map) { return map.apply(surfaceTag_); }
