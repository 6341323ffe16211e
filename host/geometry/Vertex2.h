#pragma once
// A point or vector in the map plane (x, y), in the grid's length unit.
// A default-constructed point is undefined: both coordinates are UNDEF_DOUBLE.
#include "host/math/Undef.h"

#include <cmath>

struct Vertex2 {
    double x = UNDEF_DOUBLE;
    double y = UNDEF_DOUBLE;

    constexpr Vertex2() = default;
    constexpr Vertex2(double px, double py) : x(px), y(py) {}

    // Scales the vector to unit length. A vector with an undefined coordinate, or of zero length, has no
    // direction and becomes undefined (both coordinates UNDEF_DOUBLE).
    Vertex2& normalize() {
        const double length = isDef(x) && isDef(y) ? std::hypot(x, y) : 0.0;
        if (!(length > 0.0) || !std::isfinite(length)) {
            *this = Vertex2();
            return *this;
        }
        x /= length;
        y /= length;
        return *this;
    }

    friend constexpr bool operator==(const Vertex2&, const Vertex2&) = default;
};
