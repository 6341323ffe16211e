#include "host/geometry/Plane3.h"

#include <cmath>

namespace {
bool allDef(const Vertex3& p) { return isDef(p.x) && isDef(p.y) && isDef(p.z); }
}  // namespace

bool Plane3::findAveragePlane(const Vertex3& p0, const Vertex3& p1, const Vertex3& p2, const Vertex3& p3,
                              Vertex3& point, Vertex3& normal) {
    if (!allDef(p0) || !allDef(p1) || !allDef(p2) || !allDef(p3)) {
        point = normal = Vertex3();
        return false;
    }
    // Differences only, so that map coordinates far from the origin keep their precision.
    const Vertex3 a = p1 - p0, b = p2 - p0, c = p3 - p0;
    point = p0 + (a + b + c) / 4.0;
    // Twice the vector area of the quadrilateral: its diagonals crossed.
    const Vertex3 d1 = p2 - p0, d2 = p3 - p1;
    const Vertex3 area(d1.y * d2.z - d1.z * d2.y, d1.z * d2.x - d1.x * d2.z, d1.x * d2.y - d1.y * d2.x);
    const double length = std::sqrt(area.x * area.x + area.y * area.y + area.z * area.z);
    if (!(length > 0.0) || !std::isfinite(length)) {
        normal = Vertex3::null();
        return false;
    }
    normal = area * (-1.0 / length);
    return true;
}
