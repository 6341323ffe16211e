#pragma once
// A cell or node index (i, j, k) of a three-dimensional lattice, counted from 0; k = 0 is
// the top layer. A default-constructed index is undefined: every component is UNDEF_INT.
#include <cstdint>

#include "host/math/Undef.h"

class CString;

struct Index3 {
    int32_t i = UNDEF_INT;
    int32_t j = UNDEF_INT;
    int32_t k = UNDEF_INT;

    constexpr Index3() = default;
    constexpr Index3(int32_t ci, int32_t cj, int32_t ck) : i(ci), j(cj), k(ck) {}

    // Every component defined (none is UNDEF_INT).
    constexpr bool isDef() const { return i != UNDEF_INT && j != UNDEF_INT && k != UNDEF_INT; }

    // Component by axis: 0 = i, 1 = j, any other axis = k.
    constexpr int32_t& operator[](int axis) { return axis == 0 ? i : axis == 1 ? j : k; }
    constexpr int32_t operator[](int axis) const { return axis == 0 ? i : axis == 1 ? j : k; }
    // i + j + k even (summed without overflow): the cell's tetrahedral-split parity (Cell3's decomposition flag).
    constexpr bool isEven() const { return ((int64_t(i) + j + k) & 1) == 0; }
    // "(i,j,k)", counted from 1 with oneBased (as messages count cells and layers), else from 0. An undefined
    // component is written as "undef".
    CString getString(bool oneBased) const;

    friend constexpr bool operator==(const Index3&, const Index3&) = default;
};
