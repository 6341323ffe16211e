#include "celloria/dataanalysis/DTOutputTruncation.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/AssignChanged.h"

IMPLEMENT_SERIAL(DTOutputTruncation, Storable, 1)
CELLORIA_IDENTITY_ID(DTOutputTruncation, "DTOutputTruncation")

DTOutputTruncation::DTOutputTruncation() { setName("Output truncation"); }

void DTOutputTruncation::copyFrom(const DTOutputTruncation& other) {
    DataTransformation::copyFrom(other);
    min_ = other.min_;
    max_ = other.max_;
    useMin_ = other.useMin_;
    useMax_ = other.useMax_;
}

bool DTOutputTruncation::setMin(float min) { return assignChanged(min_, min); }
bool DTOutputTruncation::setMax(float max) { return assignChanged(max_, max); }
bool DTOutputTruncation::useMin(bool use) { return assignChanged(useMin_, use); }
bool DTOutputTruncation::useMax(bool use) { return assignChanged(useMax_, use); }

bool DTOutputTruncation::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTOutputTruncation* o = narrow(&other);
    if (!o || !isBaseEqualTo(other, mode)) return false;
    return useMin_ == o->useMin_ && useMax_ == o->useMax_ && (!useMin_ || min_ == o->min_) &&
           (!useMax_ || max_ == o->max_);
}

bool DTOutputTruncation::isOk() const { return (!useMin_ || isDef(min_)) && (!useMax_ || isDef(max_)); }

float DTOutputTruncation::transform(float value, const Vertex3&, const Index3&) const { return value; }

float DTOutputTruncation::backTransform(float value, const Vertex3&, const Index3&) const {
    if (useMin_ && value < min_) return min_;
    if (useMax_ && value > max_) return max_;
    return value;
}

void DTOutputTruncation::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
    serializeValue(ar, min_);
    serializeValue(ar, max_);
    serializeValue(ar, useMin_);
    serializeValue(ar, useMax_);
    bool spare = false;   // keeps the record as long as the input truncation's
    serializeValue(ar, spare);
}
