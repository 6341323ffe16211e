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

    // The unit vector along the map's y axis.
    static constexpr Vertex2 north() { return Vertex2(0.0, 1.0); }

    // The signed angle in radians from this vector to `other`, atan2(this × other, this · other), in (-π, π]:
    // positive counter-clockwise. 0 when either is the zero vector. Against north() it is the azimuth of this
    // vector, clockwise from north.
    double getAngle(const Vertex2& other) const {
        if ((x == 0.0 && y == 0.0) || (other.x == 0.0 && other.y == 0.0)) return 0.0;
        return std::atan2(x * other.y - y * other.x, x * other.x + y * other.y);
    }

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
