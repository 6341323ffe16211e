#pragma once
// Rounding of floating-point values to 32-bit integers, and small min/max helpers.
//
// The one rounding rule of the host: the nearest integer, halves away from zero
// (2.5 -> 3, -2.5 -> -3). NaN, infinities, the undefined float 3.4028235e38 and every
// value whose rounded result lies outside the int32 range give 2147483647, the undefined
// integer. No input causes undefined behaviour. Stateless and thread-safe.
#include <cstdint>

namespace math {

int32_t round(float value);
int32_t round(double value);

template <class T>
constexpr const T& Min(const T& a, const T& b) {
    return b < a ? b : a;
}

template <class T>
constexpr const T& Max(const T& a, const T& b) {
    return a < b ? b : a;
}

}  // namespace math
