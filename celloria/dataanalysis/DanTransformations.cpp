/*
 * The setters report whether the value changed. serialize uses one path for storing and loading:
 * the two settings go through locals, which are written back only after the chain's record was
 * read.
 */
#include "celloria/dataanalysis/DanTransformations.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"

bool DanTransformations::setNoIntervals(int value) { return assignChanged(noIntervals_, value); }
bool DanTransformations::isPercent(bool value) { return assignChanged(percent_, value); }

void DanTransformations::serialize(CArchive& ar) {
    serializeVersionChecked(ar, 0);
    int noIntervals = noIntervals_;
    bool percent = percent_;
    serializeValue(ar, noIntervals);
    serializeValue(ar, percent);
    transformations_.serialize(ar);
    noIntervals_ = noIntervals;
    percent_ = percent;
}
