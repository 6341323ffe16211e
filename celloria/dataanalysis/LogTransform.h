#pragma once
// The natural logarithm of the logarithmic step and of the Cox-Box step at lambda 0, and its inverse.
// Internal.
#include <cmath>

// ln(x), a value at or below 0 taken as 0.0001 so that every value has a logarithm.
inline float logOfFloored(float value) {
    const float x = value <= 0.0f ? 0.0001f : value;
    return static_cast<float>(std::log(static_cast<double>(x)));
}

inline float expOf(float value) { return static_cast<float>(std::exp(static_cast<double>(value))); }
