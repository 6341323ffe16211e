#include "celloria/dataanalysis/DTScaleShift.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/AssignChanged.h"

IMPLEMENT_SERIAL(DTScaleShift, Storable, 1)
CELLORIA_IDENTITY_ID(DTScaleShift, "DTScaleShift")

DTScaleShift::DTScaleShift() { setName("Shift scale"); }

void DTScaleShift::copyFrom(const DTScaleShift& other) {
    DataTransformation::copyFrom(other);
    scale_ = other.scale_;
    shift_ = other.shift_;
}

bool DTScaleShift::setScaleFactor(double scale) { return assignChanged(scale_, scale); }
bool DTScaleShift::setShift(double shift) { return assignChanged(shift_, shift); }

bool DTScaleShift::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTScaleShift* o = narrow(&other);
    return o && isBaseEqualTo(other, mode) && scale_ == o->scale_ && shift_ == o->shift_;
}

bool DTScaleShift::isOk() const { return isDef(scale_) && isDef(shift_) && scale_ != 0.0; }

float DTScaleShift::transform(float value, const Vertex3&, const Index3&) const {
    return static_cast<float>((value - shift_) / scale_);
}

float DTScaleShift::backTransform(float value, const Vertex3&, const Index3&) const {
    return static_cast<float>(value * scale_ + shift_);
}

float DTScaleShift::backTransformDeltaAt(float delta, float) const { return static_cast<float>(delta * scale_); }

void DTScaleShift::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
    serializeValue(ar, scale_);
    serializeValue(ar, shift_);
}
