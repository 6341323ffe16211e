#include "celloria/dataanalysis/TruncationLimits.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/AssignChanged.h"

bool TruncationLimits::setMin(float min) { return assignChanged(min_, min); }
bool TruncationLimits::setMax(float max) { return assignChanged(max_, max); }
bool TruncationLimits::useMin(bool use) { return assignChanged(useMin_, use); }
bool TruncationLimits::useMax(bool use) { return assignChanged(useMax_, use); }

bool TruncationLimits::areLimitsEqualTo(const TruncationLimits& other) const {
    return useMin_ == other.useMin_ && useMax_ == other.useMax_ && (!useMin_ || min_ == other.min_) &&
           (!useMax_ || max_ == other.max_);
}

bool TruncationLimits::areLimitsOk() const { return (!useMin_ || isDef(min_)) && (!useMax_ || isDef(max_)); }

float TruncationLimits::truncate(float value, bool undefOutside) const {
    if (useMin_ && value < min_) return undefOutside ? UNDEF_FLOAT : min_;
    if (useMax_ && value > max_) return undefOutside ? UNDEF_FLOAT : max_;
    return value;
}

void TruncationLimits::serializeLimits(CArchive& ar) {
    serializeValue(ar, min_);
    serializeValue(ar, max_);
    serializeValue(ar, useMin_);
    serializeValue(ar, useMax_);
}
