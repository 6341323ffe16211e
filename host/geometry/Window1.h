#pragma once
// An interval [lo, hi] of values, ends included. A default-constructed (or undef())
// interval is undefined: both ends are UNDEF_DOUBLE.
#include "host/math/Undef.h"

struct Window1 {
    double lo = UNDEF_DOUBLE;
    double hi = UNDEF_DOUBLE;

    constexpr Window1() = default;
    constexpr Window1(double low, double high) : lo(low), hi(high) {}

    static constexpr Window1 undef() { return Window1(); }
};
