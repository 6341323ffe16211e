/*
 * Stores three axis vectors and turns points with them: getRotated sums the axes weighted by the
 * coordinates, and getWorld projects the point on each axis.
 */
#include "host/geometry/RotationMatrix.h"

#include <cmath>

namespace {
Vertex3 normalised(const Vertex3& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector is returned unchanged instead of being divided by zero.
    return length > 0.0 ? v / length : v;
}
}  // namespace

void RotationMatrix::setCoordinateSystem(const Vertex3& x, const Vertex3& y, const Vertex3& z) {
    axes_[0] = normalised(x);
    axes_[1] = normalised(y);
    axes_[2] = normalised(z);
}

Vertex3 RotationMatrix::getRotated(const Vertex3& p) const { return axes_[0] * p.x + axes_[1] * p.y + axes_[2] * p.z; }

Vertex3 RotationMatrix::getWorld(const Vertex3& p) const {
    return Vertex3(dot(axes_[0], p), dot(axes_[1], p), dot(axes_[2], p));
}
