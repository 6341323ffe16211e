#include <algorithm>
#include <cmath>

#include "host/geometry/Cell3.h"
#include "host/geometry/Line3.h"

namespace {

Vertex3 crossOf(const Vertex3& p, const Vertex3& q) {
    return Vertex3(p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x);
}

// Clips the parameter range [t0, t1] of a + t d to the closed tetrahedron (v0..v3); false when nothing is left.
bool clipToTetra(const Vertex3 (&v)[4], const Vertex3& a, const Vertex3& d, double tolerance, double& t0, double& t1) {
    constexpr int FACES[4][4] = {{1, 2, 3, 0}, {0, 2, 3, 1}, {0, 1, 3, 2}, {0, 1, 2, 3}};
    for (const auto& f : FACES) {
        Vertex3 n = crossOf(v[f[1]] - v[f[0]], v[f[2]] - v[f[0]]);
        const double side = dot(n, v[f[3]] - v[f[0]]);
        if (side == 0.0) return false;  // a flat tetrahedron holds no volume
        if (side > 0.0) n = n * -1.0;   // outward
        const double eps = tolerance * length(n);
        const double num = dot(n, a - v[f[0]]);
        const double den = dot(n, d);
        if (den == 0.0) {
            if (num > eps) return false;
            continue;
        }
        const double t = (eps - num) / den;
        if (den > 0.0)
            t1 = std::min(t1, t);
        else
            t0 = std::max(t0, t);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

bool Cell3::intersect(const Line3& segment) const {
    if (!isDef() || !allDef(segment.getStart()) || !allDef(segment.getEnd())) return false;
    // Local coordinates about corner 0: map coordinates are large, a cell small.
    const Vertex3 origin = corners_[0];
    const Window3 box = getLimit();
    const double tolerance = 1e-9 * std::max(1.0, length(box.hi - box.lo));
    const Vertex3 a = segment.getStart() - origin;
    const Vertex3 d = segment.getEnd() - segment.getStart();
    for (const auto& tetra : POINT_TETRAS) {
        const Vertex3 v[4] = {corners_[tetra[0]] - origin, corners_[tetra[1]] - origin, corners_[tetra[2]] - origin,
                              corners_[tetra[3]] - origin};
        double t0 = 0.0, t1 = 1.0;
        if (clipToTetra(v, a, d, tolerance, t0, t1)) return true;
    }
    return false;
}
