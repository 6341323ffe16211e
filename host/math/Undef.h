#pragma once
// The undefined values of the whole system and the conversions between them.
//
// float:  undefined when equal to FLT_MAX (3.4028235e38) or not finite; written as FLT_MAX.
// double: undefined when equal to FLT_MAX widened to double (3.4028234663852886e38) or not finite.
// int32:  undefined when equal to INT_MAX (2147483647).
//
// Conversions never turn an undefined value into a number: an undefined source gives the
// undefined target, and a source that the target cannot represent (out of range) gives the
// undefined target as well. All functions are pure and thread-safe.
#include <cmath>
#include <cstdint>

#include "host/math/Round.h"

constexpr float UNDEF_FLOAT = 3.4028235e38f;
constexpr double UNDEF_DOUBLE = double(UNDEF_FLOAT);
constexpr int32_t UNDEF_INT = INT32_MAX;

inline bool isDef(float value) { return value != UNDEF_FLOAT && std::isfinite(value); }
inline bool isDef(double value) { return value != UNDEF_DOUBLE && std::isfinite(value); }
inline bool isIntDef(int32_t value) { return value != UNDEF_INT; }

// Undefined -> UNDEF_INT; otherwise math::round, which also gives UNDEF_INT out of int32 range.
inline int32_t floatToInt(float value) { return isDef(value) ? math::round(value) : UNDEF_INT; }
inline int32_t doubleToInt(double value) { return isDef(value) ? math::round(value) : UNDEF_INT; }

// UNDEF_INT -> UNDEF_FLOAT; other integers as the nearest float (large ones lose precision).
inline float intToFloat(int32_t value) { return isIntDef(value) ? static_cast<float>(value) : UNDEF_FLOAT; }

// Undefined -> UNDEF_FLOAT. A finite double beyond the float range also gives UNDEF_FLOAT:
// it has no float value (narrowing it would be undefined behaviour or an infinity, which is
// undefined anyway). Everything else is narrowed to the nearest float.
inline float doubleToFloat(double value) {
    if (!isDef(value) || std::fabs(value) > static_cast<double>(UNDEF_FLOAT)) return UNDEF_FLOAT;
    return static_cast<float>(value);
}
