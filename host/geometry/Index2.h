#pragma once
// A column or node index (i, j) of a two-dimensional lattice, counted from 0.
// A default-constructed index is undefined: both components are UNDEF_INT.
#include <cstdint>

#include "host/math/Undef.h"

struct Index2 {
    int32_t i = UNDEF_INT;
    int32_t j = UNDEF_INT;

    constexpr Index2() = default;
    constexpr Index2(int32_t ci, int32_t cj) : i(ci), j(cj) {}

    // Component by axis: 0 = i, any other axis = j.
    constexpr int32_t& operator[](int axis) { return axis == 0 ? i : j; }
    constexpr int32_t operator[](int axis) const { return axis == 0 ? i : j; }

    friend constexpr bool operator==(const Index2&, const Index2&) = default;
};
