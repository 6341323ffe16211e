#pragma once
// Operator codes of the host's shape operations (calculate, eliminate) and how they combine values.
// Undefined values (host/math/Undef.h) never become numbers: getResult of an undefined value is undefined
// except for SET, and a comparison with an undefined operand is false. Pure; thread-safe.
#include "host/math/Undef.h"

#include <cmath>

namespace oper {

enum AriOp : int {
    ADD = 0,
    SUBTRACT = 1,
    MULTIPLY = 2,
    DIVIDE = 3,
    POWER = 4,
    SET = 5,
};

enum LogOp : int {
    LESS = 0,
    LESS_EQUAL = 1,
    EQUAL = 2,
    GREATER_EQUAL = 3,
    GREATER = 4,
    NOT_EQUAL = 5,
};

// `value op constant` (SET: the constant). Division by 0, a non-finite result and an unknown code give
// UNDEF_DOUBLE.
inline double getResult(double constant, AriOp op, double value) {
    if (op == SET) return constant;
    if (!isDef(value) || !isDef(constant)) return UNDEF_DOUBLE;
    double r = UNDEF_DOUBLE;
    switch (op) {
    case ADD: r = value + constant; break;
    case SUBTRACT: r = value - constant; break;
    case MULTIPLY: r = value * constant; break;
    case DIVIDE: r = constant != 0.0 ? value / constant : UNDEF_DOUBLE; break;
    case POWER: r = std::pow(value, constant); break;
    default: break;
    }
    return std::isfinite(r) ? r : UNDEF_DOUBLE;
}

// `value op constant`.
inline bool compare(double value, LogOp op, double constant) {
    if (!isDef(value) || !isDef(constant)) return false;
    switch (op) {
    case LESS: return value < constant;
    case LESS_EQUAL: return value <= constant;
    case EQUAL: return value == constant;
    case GREATER_EQUAL: return value >= constant;
    case GREATER: return value > constant;
    case NOT_EQUAL: return value != constant;
    }
    return false;
}

}  // namespace oper
