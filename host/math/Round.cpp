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

int32_t round(float value) {
    return round(static_cast<double>(value));  // exact widening; FLT_MAX is out of range
}

}  // namespace math
