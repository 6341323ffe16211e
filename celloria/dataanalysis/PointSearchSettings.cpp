#include "celloria/dataanalysis/PointSearchSettings.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/AssignChanged.h"

bool PointSearchSettings::filterN(bool use) { return assignChanged(filterN_, use); }
bool PointSearchSettings::filterRandom(bool use) { return assignChanged(filterRandom_, use); }
bool PointSearchSettings::setMaxPoints(int count) { return assignChanged(maxPoints_, count); }

bool PointSearchSettings::isPointSearchEqualTo(const PointSearchSettings& other) const {
    return filterN_ == other.filterN_ && filterRandom_ == other.filterRandom_ && maxPoints_ == other.maxPoints_;
}

void PointSearchSettings::serializePointSearch(CArchive& ar) {
    serializeValue(ar, filterN_);
    serializeValue(ar, filterRandom_);
    serializeValue(ar, maxPoints_);
}
