#pragma once
// A point or vector (x, y, z) in the grid's length unit; z is elevation, growing upward.
// A default-constructed point is undefined: every coordinate is UNDEF_DOUBLE.
//
// The arithmetic works on the coordinates as they are and does not keep undefined
// coordinates undefined (UNDEF_DOUBLE - 1e30 is a number): test definedness first.
// Division by 0 gives non-finite, hence undefined, coordinates. Equality is exact.
#include "host/math/Undef.h"

struct Vertex3 {
  double x = UNDEF_DOUBLE;
  double y = UNDEF_DOUBLE;
  double z = UNDEF_DOUBLE;

  constexpr Vertex3() = default;
  constexpr Vertex3(double px, double py, double pz) : x(px), y(py), z(pz) {}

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

  friend constexpr bool operator==(const Vertex3&, const Vertex3&) = default;
};

constexpr Vertex3 operator+(const Vertex3& a, const Vertex3& b) { return Vertex3(a.x + b.x, a.y + b.y, a.z + b.z); }
constexpr Vertex3 operator-(const Vertex3& a, const Vertex3& b) { return Vertex3(a.x - b.x, a.y - b.y, a.z - b.z); }
constexpr Vertex3 operator*(const Vertex3& a, double factor) { return Vertex3(a.x * factor, a.y * factor, a.z * factor); }
constexpr Vertex3 operator/(const Vertex3& a, double divisor) { return Vertex3(a.x / divisor, a.y / divisor, a.z / divisor); }
