#pragma once
// Angle: a plane angle of the host, its value kept in radians together with the convention it is read in.
// Compass angles run clockwise from north (y); mathematical angles run counter-clockwise from east (x).
// Equality compares the value only: two angles of equal value and different convention are equal.
//
// Undefined: `Angle::undef()` holds UNDEF_DOUBLE; conversions keep an undefined angle undefined.
// Archive form: the value in radians (float64), then the convention (int32: 0 compass, 1 mathematical).
// A stored convention other than 0 or 1 throws the archive exception; a non-finite value reads as undefined.
// Value type; no lock.
#include "host/geometry/Vertex2.h"
#include "host/math/Undef.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>

class Angle {
public:
    enum Convention : int32_t { COMPASS = 0, MATH = 1 };

    static constexpr double PI = 3.141592653589793;

    constexpr Angle() = default;  // zero, compass convention
    constexpr explicit Angle(double radians, Convention convention = COMPASS)
        : radians_(radians), convention_(convention) {}

    // The zero angle (compass convention); also used where a grid has no rotation.
    static constexpr Angle null() { return Angle(); }
    static constexpr Angle undef() { return Angle(UNDEF_DOUBLE); }
    static Angle fromDegrees(double degrees, Convention convention = COMPASS);
    // A right angle (compass convention).
    static constexpr Angle piHalf() { return Angle(PI / 2.0); }

    static constexpr double radToDeg(double radians) { return radians * 180.0 / PI; }
    static constexpr double degToRad(double degrees) { return degrees * PI / 180.0; }

    bool isDef() const;
    double getRadians() const { return radians_; }
    // Undefined for an undefined angle.
    double getDegrees() const;
    // Both keep the convention.
    void setRadians(double radians) { radians_ = radians; }
    void setDegrees(double degrees);
    Convention getConvention() const { return convention_; }
    void setConvention(Convention convention) { convention_ = convention; }

    // Compass to mathematical: the value becomes 90 degrees minus the value; the convention becomes MATH.
    Angle& convertToMathAngle();
    // Mathematical to compass, the same reflection the other way.
    Angle& convertToCompassAngle();
    // The same direction modulo 180 degrees, brought into [-90, 90) degrees (an axis, not a heading).
    Angle& normalizeToLessThanPiHalf();

    // The point turned about the centre by this angle in the map plane: counter-clockwise for a mathematical
    // angle, clockwise for a compass one. The distance to the centre is kept. An undefined angle, point or
    // centre gives the point as it is.
    Vertex2 rotate(const Vertex2& point, const Vertex2& centre) const;

    // Sum and difference of the values, kept in this angle's convention; undefined when either is undefined.
    Angle& operator+=(const Angle& other);
    Angle& operator-=(const Angle& other);
    friend Angle operator+(Angle a, const Angle& b) { return a += b; }
    friend Angle operator-(Angle a, const Angle& b) { return a -= b; }
    // The negated and the scaled value, in the same convention; an undefined angle stays undefined.
    friend Angle operator-(const Angle& a) { return a.isDef() ? Angle(-a.radians_, a.convention_) : a; }
    friend Angle operator*(const Angle& a, double factor) {
        return a.isDef() ? Angle(a.radians_ * factor, a.convention_) : a;
    }
    // Sine and cosine of the value; UNDEF_DOUBLE for an undefined angle.
    double sin() const;
    double cos() const;

    friend bool operator==(const Angle& a, const Angle& b) { return a.radians_ == b.radians_; }
    friend bool operator!=(const Angle& a, const Angle& b) { return !(a == b); }

private:
    double radians_ = 0.0;
    Convention convention_ = COMPASS;
};

CArchive& operator<<(CArchive& ar, const Angle& angle);
CArchive& operator>>(CArchive& ar, Angle& angle);
