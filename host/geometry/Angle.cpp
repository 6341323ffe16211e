#include "host/geometry/Angle.h"

#include "host/geometry/Vertex3.h"

#include "platform/mfc/CException.h"

#include <cmath>

Angle Angle::fromDegrees(double degrees, Convention convention) {
    Angle angle(0.0, convention);
    angle.setDegrees(degrees);
    return angle;
}

Vertex3::Vertex3(const Angle& angle) {
    if (!angle.isDef()) return;
    const double a = angle.getRadians();
    if (angle.getConvention() == Angle::MATH)
        *this = Vertex3(std::cos(a), std::sin(a), 0.0);
    else
        *this = Vertex3(std::sin(a), std::cos(a), 0.0);
}

bool Angle::isDef() const { return std::isfinite(radians_) && radians_ != UNDEF_DOUBLE; }

double Angle::getDegrees() const { return isDef() ? radToDeg(radians_) : UNDEF_DOUBLE; }

void Angle::setDegrees(double degrees) {
    radians_ = std::isfinite(degrees) && degrees != UNDEF_DOUBLE ? degToRad(degrees) : UNDEF_DOUBLE;
}

Angle& Angle::convertToMathAngle() {
    if (isDef()) radians_ = PI / 2.0 - radians_;
    convention_ = MATH;
    return *this;
}

Angle& Angle::convertToCompassAngle() {
    if (isDef()) radians_ = PI / 2.0 - radians_;
    convention_ = COMPASS;
    return *this;
}

Angle& Angle::normalizeToLessThanPiHalf() {
    if (!isDef()) return *this;
    // Work in degrees so that whole-degree inputs land exactly (90 - 300 = -210 -> -30).
    double d = std::fmod(radToDeg(radians_) + 90.0, 180.0);
    if (d < 0.0) d += 180.0;
    if (d >= 180.0) d -= 180.0;
    radians_ = degToRad(d - 90.0);
    return *this;
}

CArchive& operator<<(CArchive& ar, const Angle& angle) {
    ar << angle.getRadians();
    ar << static_cast<int32_t>(angle.getConvention());
    return ar;
}

CArchive& operator>>(CArchive& ar, Angle& angle) {
    double radians = 0.0;
    int32_t convention = 0;
    ar >> radians >> convention;
    if (convention != Angle::COMPASS && convention != Angle::MATH)
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    if (!std::isfinite(radians)) radians = UNDEF_DOUBLE;
    angle = Angle(radians, static_cast<Angle::Convention>(convention));
    return ar;
}

Vertex2 Angle::rotate(const Vertex2& point, const Vertex2& centre) const {
    if (!isDef() || !::isDef(point.x) || !::isDef(point.y) || !::isDef(centre.x) || !::isDef(centre.y)) return point;
    const double a = convention_ == MATH ? radians_ : -radians_;
    const double c = std::cos(a), s = std::sin(a);
    // Offsets from the centre first: map coordinates are large, the turn is about a nearby point.
    const double dx = point.x - centre.x, dy = point.y - centre.y;
    return Vertex2(centre.x + c * dx - s * dy, centre.y + s * dx + c * dy);
}

Angle& Angle::operator+=(const Angle& other) {
    radians_ = isDef() && other.isDef() ? radians_ + other.radians_ : UNDEF_DOUBLE;
    return *this;
}

Angle& Angle::operator-=(const Angle& other) {
    radians_ = isDef() && other.isDef() ? radians_ - other.radians_ : UNDEF_DOUBLE;
    return *this;
}

double Angle::sin() const { return isDef() ? std::sin(radians_) : UNDEF_DOUBLE; }

double Angle::cos() const { return isDef() ? std::cos(radians_) : UNDEF_DOUBLE; }
