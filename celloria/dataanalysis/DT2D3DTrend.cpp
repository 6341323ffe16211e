/*
 * Keeps the trend scaling settings and the optional scaling function shared by the trend steps.
 * The setters store undefined input as UNDEF_DOUBLE, scale applies the selected scaling to one
 * trend value, and the comparison weighs only the settings that change the transform. Serialize
 * and serializeTrendPart read and write the record. Copies duplicate the function instead of
 * sharing the pointer.
 */
#include "celloria/dataanalysis/DT2D3DTrend.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"

CELLORIA_IDENTITY_ID(DT2D3DTrend, "DT2D3DTrend")

DT2D3DTrend::DT2D3DTrend(const DT2D3DTrend& other)
    : DataTransformation(other), trend_(other.trend_), function_(Function2::duplicate(other.function_.get())) {}

void DT2D3DTrend::copyFrom(const DT2D3DTrend& other) {
    if (&other == this) return;
    DataTransformation::copyFrom(other);
    trend_ = other.trend_;
    function_ = Function2::duplicate(other.function_.get());
}

bool DT2D3DTrend::setScaling(Scaling scaling) { return assignChanged(trend_.scaling, scaling); }
// Any input that is not defined is stored as UNDEF_DOUBLE, so all undefined values compare equal.
bool DT2D3DTrend::setA(double a) { return assignChanged(trend_.a, isDef(a) ? a : UNDEF_DOUBLE); }
bool DT2D3DTrend::setB(double b) { return assignChanged(trend_.b, isDef(b) ? b : UNDEF_DOUBLE); }

void DT2D3DTrend::copyFunctionFrom(const Function2* function) { function_ = Function2::duplicate(function); }

// Unlike resetTrend, this keeps the scaling choice.
void DT2D3DTrend::clear() {
    function_ = nullptr;
    trend_.a = UNDEF_DOUBLE;
    trend_.b = UNDEF_DOUBLE;
}

void DT2D3DTrend::resetTrend() {
    function_ = nullptr;
    // Also returns the scaling to SCALING_NONE.
    trend_ = TrendSettings();
}

// Under linear scaling with a = 2 and b = 1, a value of 3 gives 7.
float DT2D3DTrend::scale(float value) const {
    if (!isDef(value)) return UNDEF_FLOAT;
    switch (trend_.scaling) {
    case SCALING_NONE: return value;
    case SCALING_LINEAR:
        if (!isDef(trend_.a) || !isDef(trend_.b)) return UNDEF_FLOAT;
        return doubleToFloat(trend_.a * value + trend_.b);
    case SCALING_FUNCTION:
        if (!function_) return UNDEF_FLOAT;
        return doubleToFloat(function_->interpolate(value));
    default: return 0.0f;
    }
}

DT2D3DTrend::TrendSettings DT2D3DTrend::trendInEffect(Comparison mode) const {
    TrendSettings acting = trend_;
    // Outside COMPARE_ALL, a left over from linear scaling does not make two function-scaled steps
    // differ.
    if (mode != COMPARE_ALL && acting.scaling != SCALING_LINEAR) acting.a = acting.b = UNDEF_DOUBLE;
    return acting;
}

bool DT2D3DTrend::isTrendEqualTo(const DT2D3DTrend& other, Comparison mode) const {
    if (!isBaseEqualTo(other, mode) || !(trendInEffect(mode) == other.trendInEffect(mode))) return false;
    // For COMPARE_TRANSFORM the function counts only when function scaling is selected.
    if (mode == COMPARE_TRANSFORM && trend_.scaling != SCALING_FUNCTION) return true;
    const Function2* f = function_.get();
    const Function2* g = other.function_.get();
    // Two missing functions are equal, and one missing function makes the steps differ.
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
    // The enum goes through a uint32_t temporary so that it is read and written as four bytes.
    uint32_t scaling = trend_.scaling;
    serializeValue(ar, scaling);
    trend_.scaling = static_cast<Scaling>(scaling);
    serializeFiniteValue(ar, trend_.a);
    serializeFiniteValue(ar, trend_.b);
    bool hasFunction = function_ != nullptr;
    serializeValue(ar, hasFunction);
    // When loading, a function is created only if the flag is set, so serializePoints always has
    // an object to fill.
    if (ar.IsLoading()) function_ = hasFunction ? Function2::create() : nullptr;
    if (hasFunction) function_->serializePoints(ar);
}

void DT2D3DTrend::serializeTrendPart(CArchive& ar, int kindVersion) {
    if (kindVersion >= 1) {
        DT2D3DTrend::Serialize(ar);
    } else {
        // Records before version 1 hold no trend part, so the defaults are restored.
        DataTransformation::Serialize(ar);
        resetTrend();
    }
}
