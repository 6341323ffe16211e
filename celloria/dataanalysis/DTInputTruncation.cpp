#include "celloria/dataanalysis/DTInputTruncation.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/AssignChanged.h"

IMPLEMENT_SERIAL(DTInputTruncation, Storable, 1)
CELLORIA_IDENTITY_ID(DTInputTruncation, "DTInputTruncation")

DTInputTruncation::DTInputTruncation() { setName("Input truncation"); }

void DTInputTruncation::copyFrom(const DTInputTruncation& other) {
    DataTransformation::copyFrom(other);
    min_ = other.min_;
    max_ = other.max_;
    useMin_ = other.useMin_;
    useMax_ = other.useMax_;
    undefOutside_ = other.undefOutside_;
}

bool DTInputTruncation::setMin(float min) { return assignChanged(min_, min); }
bool DTInputTruncation::setMax(float max) { return assignChanged(max_, max); }
bool DTInputTruncation::useMin(bool use) { return assignChanged(useMin_, use); }
bool DTInputTruncation::useMax(bool use) { return assignChanged(useMax_, use); }
bool DTInputTruncation::undefOutside(bool undefine) { return assignChanged(undefOutside_, undefine); }

bool DTInputTruncation::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTInputTruncation* o = narrow(&other);
    if (!o || !isBaseEqualTo(other, mode)) return false;
    return useMin_ == o->useMin_ && useMax_ == o->useMax_ && undefOutside_ == o->undefOutside_ &&
           (!useMin_ || min_ == o->min_) && (!useMax_ || max_ == o->max_);
}

bool DTInputTruncation::isOk() const { return (!useMin_ || isDef(min_)) && (!useMax_ || isDef(max_)); }

float DTInputTruncation::transform(float value, const Vertex3&, const Index3&) const {
    if (useMin_ && value < min_) return undefOutside_ ? UNDEF_FLOAT : min_;
    if (useMax_ && value > max_) return undefOutside_ ? UNDEF_FLOAT : max_;
    return value;
}

float DTInputTruncation::backTransform(float value, const Vertex3&, const Index3&) const { return value; }

void DTInputTruncation::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
    serializeValue(ar, min_);
    serializeValue(ar, max_);
    serializeValue(ar, useMin_);
    serializeValue(ar, useMax_);
    serializeValue(ar, undefOutside_);
}
