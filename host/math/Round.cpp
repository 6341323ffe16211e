#include "host/math/Round.h"

#include <cmath>

#include "host/math/Undef.h"

namespace math {

int32_t round(double value) {
    const double rounded = std::round(value);  // halves away from zero; NaN stays NaN
    // Written so that NaN fails the test: only in-range values reach the cast.
    if (!(rounded >= double(INT32_MIN) && rounded <= double(INT32_MAX))) return UNDEF_INT;
    return static_cast<int32_t>(rounded);
}

double round(double value, double step) {
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(value)) return value;
    const double steps = std::round(value / step);
    // Beyond 2^53 steps every multiple is already as close as doubles allow.
    if (!std::isfinite(steps)) return value;
    return steps * step;
}

int32_t round(float value) {
    return round(static_cast<double>(value));  // exact widening; FLT_MAX is out of range
}

}  // namespace math
