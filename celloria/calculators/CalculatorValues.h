#pragma once
// Conversions shared by the calculators' random draws.
#include <cmath>

#include "host/math/Undef.h"

namespace calculatorValues {

// A value truncated toward zero to an int; false for an undefined value or one outside the int range.
inline bool truncateToInt(double value, int& result) {
    if (!isDef(value)) return false;
    const double t = std::trunc(value);
    if (t < -2147483648.0 || t > 2147483646.0) return false;
    result = static_cast<int>(t);
    return true;
}

}  // namespace calculatorValues
