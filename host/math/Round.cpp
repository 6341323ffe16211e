#include "host/math/Round.h"

#include <cmath>

namespace math {

namespace {
constexpr int32_t kUndefInt = 2147483647;
}

int32_t round(double value) {
    const double rounded = std::round(value);  // halves away from zero; NaN stays NaN
    // Written so that NaN fails the test: only in-range values reach the cast.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return kUndefInt;
    return static_cast<int32_t>(rounded);
}

int32_t round(float value) {
    return round(static_cast<double>(value));  // exact widening; FLT_MAX is out of range
}

}  // namespace math
