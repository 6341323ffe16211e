/*
 * Builds an orthonormal in-plane frame once, in the constructor, and projects points onto it.
 * valid_ records whether both the frame and the point are defined; without it, findCoordinates
 * gives no coordinates.
 */
#include "host/geometry/PlaneTransformation.h"

#include <cmath>

namespace {
bool unitVector(Vertex3& v) {
    const double length = std::sqrt(dot(v, v));
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    v = v / length;
    return true;
}
}  // namespace

PlaneTransformation::PlaneTransformation(const Vertex3& normal, const Vertex3& point) : point_(point) {
    Vertex3 n = normal;
    if (!isDef(n.x) || !isDef(n.y) || !isDef(n.z) || !unitVector(n)) return;
    u_ = cross(Vertex3::unitZ(), n);
    // Example: n = (1, 0, 0) gives u = (0, 1, 0) and v = (0, 0, 1).
    if (!unitVector(u_) || std::fabs(n.z) > 1.0 - 1e-12) u_ = Vertex3::unitX();
    v_ = cross(n, u_);
    valid_ = unitVector(v_) && isDef(point.x) && isDef(point.y) && isDef(point.z);
}

bool PlaneTransformation::findCoordinates(const Vertex3& p, Vertex2* out) const {
    if (!valid_) {
        if (out) *out = Vertex2();
        return false;
    }
    const Vertex3 d = p - point_;
    if (out) *out = Vertex2(dot(d, u_), dot(d, v_));
    return true;
}
