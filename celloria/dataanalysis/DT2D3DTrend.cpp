#include "celloria/dataanalysis/DT2D3DTrend.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/AssignChanged.h"

CELLORIA_IDENTITY_ID(DT2D3DTrend, "DT2D3DTrend")

DT2D3DTrend::DT2D3DTrend(const DT2D3DTrend& other)
    : DataTransformation(other),
      function_(Function2::duplicate(other.function_.get())),
      scaling_(other.scaling_),
      a_(other.a_),
      b_(other.b_) {}

void DT2D3DTrend::copyFrom(const DT2D3DTrend& other) {
    if (&other == this) return;
    DataTransformation::copyFrom(other);
    function_ = Function2::duplicate(other.function_.get());
    scaling_ = other.scaling_;
    a_ = other.a_;
    b_ = other.b_;
}

bool DT2D3DTrend::setScaling(Scaling scaling) { return assignChanged(scaling_, scaling); }
bool DT2D3DTrend::setA(double a) { return assignChanged(a_, a); }
bool DT2D3DTrend::setB(double b) { return assignChanged(b_, b); }

void DT2D3DTrend::copyFunctionFrom(const Function2* function) { function_ = Function2::duplicate(function); }

void DT2D3DTrend::clear() {
    function_ = nullptr;
    a_ = UNDEF_DOUBLE;
    b_ = UNDEF_DOUBLE;
}

void DT2D3DTrend::resetTrend() {
    function_ = nullptr;
    scaling_ = SCALING_NONE;
    a_ = UNDEF_DOUBLE;
    b_ = UNDEF_DOUBLE;
}

float DT2D3DTrend::scale(float value) const {
    if (!isDef(value)) return UNDEF_FLOAT;
    switch (scaling_) {
    case SCALING_NONE: return value;
    case SCALING_LINEAR:
        if (!isDef(a_) || !isDef(b_)) return UNDEF_FLOAT;
        return doubleToFloat(a_ * value + b_);
    case SCALING_FUNCTION:
        if (!function_) return UNDEF_FLOAT;
        return doubleToFloat(function_->interpolate(value));
    default: return 0.0f;
    }
}

bool DT2D3DTrend::isTrendEqualTo(const DT2D3DTrend& other, Comparison mode) const {
    if (!isBaseEqualTo(other, mode) || scaling_ != other.scaling_) return false;
    if ((scaling_ == SCALING_LINEAR || mode == COMPARE_ALL) && (a_ != other.a_ || b_ != other.b_)) return false;
    if (mode == COMPARE_TRANSFORM && scaling_ != SCALING_FUNCTION) return true;
    const Function2* f = function_.get();
    const Function2* g = other.function_.get();
    if (!f || !g) return !f && !g;
    return !(*f != *g);
}

bool DT2D3DTrend::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DT2D3DTrend* o = narrow(&other);
    return o && isTrendEqualTo(*o, mode);
}

void DT2D3DTrend::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
    uint32_t scaling = scaling_;
    serializeValue(ar, scaling);
    scaling_ = static_cast<Scaling>(scaling);
    serializeValue(ar, a_);
    serializeValue(ar, b_);
    bool hasFunction = function_ != nullptr;
    serializeValue(ar, hasFunction);
    if (ar.IsLoading()) function_ = hasFunction ? Function2::create() : nullptr;
    if (hasFunction) function_->serializePoints(ar);
}

void DT2D3DTrend::serializeTrendPart(CArchive& ar, int kindVersion) {
    if (kindVersion >= 1) {
        DT2D3DTrend::Serialize(ar);
    } else {
        DataTransformation::Serialize(ar);
        resetTrend();
    }
}
