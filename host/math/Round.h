#pragma once
// Rounding of floating-point values to 32-bit integers, and small min/max helpers.
//
// The one rounding rule of the host: the nearest integer, halves away from zero
// (2.5 -> 3, -2.5 -> -3). NaN, infinities, the undefined float 3.4028235e38 and every
// value whose rounded result lies outside the int32 range give UNDEF_INT, the undefined
// integer. No input causes undefined behaviour. Stateless and thread-safe.
#include <cstdint>

namespace math {

int32_t round(float value);
int32_t round(double value);

// `value` rounded to the nearest multiple of `step` (halves away from zero): round(33.3333, 0.01) is 33.33
// within the representation of hundredths. A step that is not a positive finite number, and a value that
// is not finite, give `value` unchanged.
double round(double value, double step);

// The sum of a container of numbers, accumulated in double precision (exact for any list of int32 counts
// whose total stays below 2^53). 0 for an empty container.
template <class Values>
double getSum(const Values& values) {
    double sum = 0.0;
    for (const auto& value : values) sum += static_cast<double>(value);
    return sum;
}

template <class T>
constexpr const T& Min(const T& a, const T& b) {
    return b < a ? b : a;
}

template <class T>
constexpr const T& Max(const T& a, const T& b) {
    return a < b ? b : a;
}

}  // namespace math
