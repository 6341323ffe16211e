/*
 * Holds the estimation settings with setters that report changes, input-tag remapping and
 * archiving. Loading reads into a temporary record and assigns it only once the whole record has
 * been read.
 */
#include "host/grid2d/DsEstimation.h"

#include "host/base/Storable.h"
#include "host/util/UniqueTagMap.h"

void DsEstimation::localReset() { *this = DsEstimation(); }

bool DsEstimation::setEstimationType(int32_t type) {
    // An equal value returns false and leaves the record untouched.
    if (estimationType_ == type) return false;
    estimationType_ = type;
    return true;
}

bool DsEstimation::setInputTag(const UniqueTag& tag) {
    if (inputTag_ == tag) return false;
    inputTag_ = tag;
    return true;
}

bool DsEstimation::applyUniqueTagMap(const UniqueTagMap& map) { return map.apply(inputTag_); }

void DsEstimation::serialize(CArchive& ar) {
    // Writes version 0 when storing; when loading, a newer version throws before any field is
    // read.
    Storable::serializeVersion(ar, 0);
    if (ar.IsStoring()) {
        ar << estimationType_ << inputTag_;
        factor_.serialize(ar, true);
        return;
    }
    // Read whole before taking anything, so a short record leaves the settings as they were.
    DsEstimation loaded;
    ar >> loaded.estimationType_ >> loaded.inputTag_;
    loaded.factor_.serialize(ar, true);
    *this = loaded;
}
