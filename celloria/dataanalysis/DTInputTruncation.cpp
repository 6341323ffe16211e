#include "celloria/dataanalysis/DTInputTruncation.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/AssignChanged.h"

IMPLEMENT_SERIAL(DTInputTruncation, Storable, 1)
CELLORIA_IDENTITY_ID(DTInputTruncation, "DTInputTruncation")

DTInputTruncation::DTInputTruncation() { setName("Input truncation"); }

void DTInputTruncation::copyFrom(const DTInputTruncation& other) {
    DataTransformation::copyFrom(other);
    TruncationLimits::operator=(other);
    undefOutside_ = other.undefOutside_;
}

bool DTInputTruncation::undefOutside(bool undefine) { return assignChanged(undefOutside_, undefine); }

bool DTInputTruncation::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTInputTruncation* o = narrow(&other);
    if (!o || !isBaseEqualTo(other, mode)) return false;
    return undefOutside_ == o->undefOutside_ && areLimitsEqualTo(*o);
}

bool DTInputTruncation::isOk() const { return areLimitsOk(); }

float DTInputTruncation::transform(float value, const Vertex3&, const Index3&) const {
    return truncate(value, undefOutside_);
}

float DTInputTruncation::backTransform(float value, const Vertex3&, const Index3&) const { return value; }

void DTInputTruncation::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
    serializeLimits(ar);
    serializeValue(ar, undefOutside_);
}
