/*
 * Implements the shift-scale step as a linear map. transform subtracts the shift and divides by
 * the scale, and backTransform inverts that. A spread carried back is multiplied by the scale
 * alone, because the shift cancels in a difference. The settings pass as one record through the
 * setters, comparison, copying and the archive.
 */
#include "celloria/dataanalysis/DTScaleShift.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"

IMPLEMENT_SERIAL(DTScaleShift, Storable, 1)
CELLORIA_IDENTITY_ID(DTScaleShift, "DTScaleShift")

DTScaleShift::DTScaleShift() { setName("Shift scale"); }

void DTScaleShift::copyFrom(const DTScaleShift& other) {
    DataTransformation::copyFrom(other);
    settings_ = other.settings_;
}

// A non-finite argument is stored as UNDEF_DOUBLE; the return value tells whether the stored value
// changed.
bool DTScaleShift::setScaleFactor(double scale) {
    return assignChanged(settings_.scale, isDef(scale) ? scale : UNDEF_DOUBLE);
}
bool DTScaleShift::setShift(double shift) {
    return assignChanged(settings_.shift, isDef(shift) ? shift : UNDEF_DOUBLE);
}

bool DTScaleShift::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTScaleShift* o = narrow(&other);
    return o && isBaseEqualTo(other, mode) && settings_ == o->settings_;
}

// A scale of 0 is refused here because transform divides by it.
bool DTScaleShift::isOk() const { return isDef(settings_.scale) && isDef(settings_.shift) && settings_.scale != 0.0; }

float DTScaleShift::transform(float value, const Vertex3&, const Index3&) const {
    // Example: with shift 10 and scale 2, 14 maps to 2, and backTransform maps 2 back to 14; the
    // arithmetic runs in double and is narrowed to float at the end.
    return static_cast<float>((value - settings_.shift) / settings_.scale);
}

float DTScaleShift::backTransform(float value, const Vertex3&, const Index3&) const {
    return static_cast<float>(value * settings_.scale + settings_.shift);
}

float DTScaleShift::backTransformDeltaAt(float delta, float) const {
    return static_cast<float>(delta * settings_.scale);
}

void DTScaleShift::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
    // On loading, a non-finite scale or shift is refused here instead of being kept.
    serializeFiniteValue(ar, settings_.scale);
    serializeFiniteValue(ar, settings_.shift);
}
