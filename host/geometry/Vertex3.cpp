#include "host/geometry/Vertex3.h"

#include "host/geometry/Angle.h"
#include "host/geometry/Index2.h"
#include "host/geometry/Index3.h"
#include "host/math/Round.h"

#include <algorithm>
#include <cmath>

double Vertex3::getCos(const Vertex3& other) const {
    const double la = std::sqrt(x * x + y * y + z * z),
                 lb = std::sqrt(other.x * other.x + other.y * other.y + other.z * other.z);
    if (!(la > 0.0) || !(lb > 0.0)) return 0.0;
    return (x * other.x + y * other.y + z * other.z) / (la * lb);
}

Angle Vertex3::getDipFromNormal() const {
    if (!isDef(x) || !isDef(y) || !isDef(z)) return Angle::undef();
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0)) return Angle::undef();
    return Angle(std::acos(std::min(1.0, std::fabs(z) / length)));
}

bool Vertex3::normalize() {
    if (!allDef(*this)) return false;
    const double l = length(*this);
    if (!(l > 0.0) || !std::isfinite(l)) return false;
    x /= l;
    y /= l;
    z /= l;
    return true;
}

bool Vertex3::isAlmostParallel(const Vertex3& other) const {
    if (!allDef(*this) || !allDef(other)) return false;
    return length(cross(*this, other)) <= 1e-6 * length(*this) * length(other);
}

Index2 Vertex3::getRounded2() const {
    return Index2(isDef(x) ? math::round(x) : UNDEF_INT, isDef(y) ? math::round(y) : UNDEF_INT);
}

Index3 Vertex3::getRounded3() const {
    return Index3(isDef(x) ? math::round(x) : UNDEF_INT, isDef(y) ? math::round(y) : UNDEF_INT,
                  isDef(z) ? math::round(z) : UNDEF_INT);
}
