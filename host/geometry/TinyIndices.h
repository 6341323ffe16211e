#pragma once
// Axis names of small fixed-size index tuples: TinyIndices<3>::Index names the axes of an (i, j, k)
// lattice, TinyIndices<2>::Index those of an (i, j) lattice. A value outside the enumeration is no axis.
#include <cstdint>

template <int N>
struct TinyIndices;

template <>
struct TinyIndices<2> {
    enum Index : int32_t { I = 0, J = 1 };
};

template <>
struct TinyIndices<3> {
    enum Index : int32_t { I = 0, J = 1, K = 2 };
};
