#pragma once
// Small numeric helpers of the host's mathematics library. Pure; thread-safe.
#include "host/math/Undef.h"

#include <vector>

namespace math {

// The height of d above z: d - z; UNDEF_DOUBLE when either is undefined.
inline double getAbove(double d, double z) { return isDef(d) && isDef(z) ? d - z : UNDEF_DOUBLE; }

// Radians to degrees; an undefined value stays undefined.
inline double radToDeg(double radians) { return isDef(radians) ? radians * (180.0 / 3.141592653589793) : UNDEF_DOUBLE; }

// `values` becomes `count` zeros (none for a count below 1).
template <class T>
void assignZero(std::vector<T>& values, int count) {
    values.assign(count > 0 ? static_cast<size_t>(count) : 0u, T(0));
}

}  // namespace math
