#pragma once
// A point or vector (x, y, z) in the grid's length unit; z is elevation, growing upward.
// A default-constructed point is undefined: every coordinate is UNDEF_DOUBLE.
//
// The arithmetic works on the coordinates as they are and does not keep undefined
// coordinates undefined (UNDEF_DOUBLE - 1e30 is a number): test definedness first.
// Division by 0 gives non-finite, hence undefined, coordinates. Equality is exact.
#include <cmath>

#include "host/math/Undef.h"

class Angle;
struct Index2;
struct Index3;

struct Vertex3 {
    double x = UNDEF_DOUBLE;
    double y = UNDEF_DOUBLE;
    double z = UNDEF_DOUBLE;

    constexpr Vertex3() = default;
    constexpr Vertex3(double px, double py, double pz) : x(px), y(py), z(pz) {}
    // The unit direction of an angle in the map plane (z = 0), read in the angle's convention: compass
    // (sin, cos), mathematical (cos, sin). Undefined for an undefined angle.
    explicit Vertex3(const Angle& angle);

    static constexpr Vertex3 undef() { return Vertex3(); }
    // The cell of a float cell position: each coordinate rounded (math::round, halves away from zero); an
    // undefined or out-of-range coordinate gives UNDEF_INT.
    Index2 getRounded2() const;
    Index3 getRounded3() const;
    static constexpr Vertex3 null() { return Vertex3(0.0, 0.0, 0.0); }
    static constexpr Vertex3 unitX() { return Vertex3(1.0, 0.0, 0.0); }
    static constexpr Vertex3 unitY() { return Vertex3(0.0, 1.0, 0.0); }
    static constexpr Vertex3 unitZ() { return Vertex3(0.0, 0.0, 1.0); }
    // (1, 1, 1): the unit step of a frame.
    static constexpr Vertex3 unit() { return Vertex3(1.0, 1.0, 1.0); }

    // The cosine of the angle between this vector and `other`; 0 when either is the zero vector.
    double getCos(const Vertex3& other) const;
    // The angle of this vector, taken as a plane's normal, from the vertical: 0 (horizontal plane) to π/2
    // (vertical plane), whatever the normal's sign. Undefined for the zero vector or an undefined coordinate.
    Angle getDipFromNormal() const;

    // Every coordinate within `tolerance` of the other's (absolute difference); false for a NaN.
    constexpr bool isAlmostEqual(const Vertex3& other, double tolerance = 1e-6) const {
        const auto near = [tolerance](double a, double b) { return (a > b ? a - b : b - a) <= tolerance; };
        return near(x, other.x) && near(y, other.y) && near(z, other.z);
    }

    // The horizontal length of the vector (x and y only); its square when `squared` is set.
    double getLength2(bool squared) const {
        const double square = x * x + y * y;
        return squared ? square : std::sqrt(square);
    }
    // The horizontal distance to `other` (x and y only); its square when `squared` is set.
    double getDistance2(const Vertex3& other, bool squared) const {
        const double dx = x - other.x, dy = y - other.y;
        const double square = dx * dx + dy * dy;
        return squared ? square : std::sqrt(square);
    }

    constexpr Vertex3& operator+=(const Vertex3& other) {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
    constexpr Vertex3& operator-=(const Vertex3& other) {
        x -= other.x;
        y -= other.y;
        z -= other.z;
        return *this;
    }

    // Scales the vector to length 1 and returns true; leaves it unchanged and returns false when its length is 0,
    // not finite or a coordinate is undefined.
    bool normalize();
    // The two vectors point along one line (same or opposite sense): |a × b| <= 1e-6·|a|·|b|. A zero vector is
    // parallel to every vector; an undefined coordinate gives false.
    bool isAlmostParallel(const Vertex3& other) const;

    friend constexpr bool operator==(const Vertex3&, const Vertex3&) = default;
};

constexpr Vertex3 operator+(const Vertex3& a, const Vertex3& b) { return Vertex3(a.x + b.x, a.y + b.y, a.z + b.z); }
constexpr Vertex3 operator-(const Vertex3& a, const Vertex3& b) { return Vertex3(a.x - b.x, a.y - b.y, a.z - b.z); }
constexpr Vertex3 operator*(const Vertex3& a, double factor) {
    return Vertex3(a.x * factor, a.y * factor, a.z * factor);
}
constexpr Vertex3 operator/(const Vertex3& a, double divisor) {
    return Vertex3(a.x / divisor, a.y / divisor, a.z / divisor);
}
// The scalar product.
constexpr double dot(const Vertex3& a, const Vertex3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector product a × b (right-handed).
constexpr Vertex3 cross(const Vertex3& a, const Vertex3& b) {
    return Vertex3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// The Euclidean length of a vector.
inline double length(const Vertex3& v) { return std::sqrt(dot(v, v)); }
// The Euclidean distance between two points.
inline double distance(const Vertex3& a, const Vertex3& b) { return std::sqrt(dot(a - b, a - b)); }
// Every coordinate defined (finite and not the undefined value).
inline bool allDef(const Vertex3& p) { return isDef(p.x) && isDef(p.y) && isDef(p.z); }
