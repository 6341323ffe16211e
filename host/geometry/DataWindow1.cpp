#include "host/geometry/DataWindow1.h"

#include <cmath>

namespace {

// Below this a value on a logarithmic axis is taken as this, as the data's log step does.
constexpr double SMALLEST_LOG_VALUE = 0.0001;

double toAxis(double value, bool logarithmic) {
    if (!logarithmic) return value;
    return std::log(value > 0.0 ? value : SMALLEST_LOG_VALUE);
}

double fromAxis(double value, bool logarithmic) { return logarithmic ? std::exp(value) : value; }

// Maps v from [a0, a1] onto [b0, b1] (all on their axes); a source without extent shifts.
double mapLinear(double v, double a0, double a1, double b0, double b1) {
    if (a1 == a0) return b0 + (v - a0);
    return b0 + (v - a0) * (b1 - b0) / (a1 - a0);
}

double checked(double value) { return isDef(value) ? value : UNDEF_DOUBLE; }

}  // namespace

bool DataWindow1::isDefined() const { return isDef(lo) && isDef(hi); }

bool DataWindow1::Transformation::init(const DataWindow1& from, const DataWindow1& to, int logBaseType) {
    initialized_ = false;
    if (!from.isDefined() || !to.isDefined() || (logBaseType != 0 && logBaseType != 1)) return false;
    from_ = from;
    to_ = to;
    fromLog_ = from.isLogarithmic();
    toLog_ = to.isLogarithmic();
    logBaseType_ = logBaseType;
    initialized_ = true;
    return true;
}

double DataWindow1::Transformation::transform(double value) const {
    if (!initialized_ || !isDef(value)) return UNDEF_DOUBLE;
    const bool a = fromLog_, b = toLog_;
    const double v =
        mapLinear(toAxis(value, a), toAxis(from_.lo, a), toAxis(from_.hi, a), toAxis(to_.lo, b), toAxis(to_.hi, b));
    return checked(fromAxis(v, b));
}
