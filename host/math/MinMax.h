#pragma once
// Smallest and largest of a plain array of values, by a straight loop over them. Undefined values
// (host/math/Undef.h) are skipped; no defined value (also count < 1 or a null array) gives UNDEF_FLOAT.
// Pure and thread-safe.
#include "host/math/Undef.h"

namespace math {

inline float slowMin(const float* values, int count) {
    float result = UNDEF_FLOAT;
    for (int n = 0; values && n < count; ++n)
        if (isDef(values[n]) && (!isDef(result) || values[n] < result)) result = values[n];
    return result;
}

inline float slowMax(const float* values, int count) {
    float result = UNDEF_FLOAT;
    for (int n = 0; values && n < count; ++n)
        if (isDef(values[n]) && (!isDef(result) || values[n] > result)) result = values[n];
    return result;
}

}  // namespace math
