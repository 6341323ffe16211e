#pragma once
// Smallest and largest of a plain array of values, by a straight loop over them. Undefined values
// (host/math/Undef.h) are skipped; no defined value (also count < 1 or a null array) gives UNDEF_FLOAT
// (maxIndex: -1). Pure and thread-safe.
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

// Position of the largest defined value, the first of equal maxima; -1 without a defined value.
template <class T>
int maxIndex(const T* values, int count) {
    int best = -1;
    for (int n = 0; values && n < count; ++n)
        if (isDef(values[n]) && (best < 0 || values[n] > values[best])) best = n;
    return best;
}

}  // namespace math
