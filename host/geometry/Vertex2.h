#pragma once
// A point or vector in the map plane (x, y), in the grid's length unit.
// A default-constructed point is undefined: both coordinates are UNDEF_DOUBLE.
#include "host/math/Undef.h"

struct Vertex2 {
    double x = UNDEF_DOUBLE;
    double y = UNDEF_DOUBLE;

    constexpr Vertex2() = default;
    constexpr Vertex2(double px, double py) : x(px), y(py) {}

    friend constexpr bool operator==(const Vertex2&, const Vertex2&) = default;
};
