/*
 * Reads or writes the point-search values in the order filter N, filter random, max points.
 */
#include "celloria/dataanalysis/PointSearchSettings.h"

#include "celloria/dataanalysis/ArchiveRecords.h"

void PointSearchValues::serialize(CArchive& ar) {
    serializeValue(ar, filterN);
    serializeValue(ar, filterRandom);
    serializeValue(ar, maxPoints);
}
