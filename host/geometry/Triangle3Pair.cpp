/*
 * Implements the triangle-triangle test of Triangle3. Both triangles are moved to coordinates
 * about a's first vertex, one tolerance is derived from their size, and then the work splits into
 * two cases. Coplanar triangles are projected on the two axes away from the normal's largest one,
 * then tested by corner containment and proper edge crossings. Otherwise each edge of one triangle
 * is cut against the other triangle, and the hits, in the order found, give the line.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/geometry/Triangle3.h"

namespace {

Vertex3 crossPair(const Vertex3& p, const Vertex3& q) {
    return Vertex3(p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x);
}

// Where the segment p + t (q - p), t in [0, 1], meets the closed triangle (v0, v1, v2) of normal n; the
// triangle's plane is crossed or touched, not contained.
bool segmentCrossesTriangle(const Vertex3& p, const Vertex3& q, const Vertex3 (&v)[3], const Vertex3& n, double eps,
                            Vertex3& hit) {
    const double dp = dot(n, p - v[0]), dq = dot(n, q - v[0]);
    const double nl = length(n);
    // dp and dq are signed distances scaled by |n|, so eps * |n| is eps in length. Both ends
    // beyond it on one side means there is no crossing.
    if ((dp > eps * nl && dq > eps * nl) || (dp < -eps * nl && dq < -eps * nl)) return false;
    if (dp == dq) return false;  // parallel to the plane
    // Clamping keeps the hit on the segment when an end lies within eps of the plane.
    const double t = std::clamp(dp / (dp - dq), 0.0, 1.0);
    hit = p + (q - p) * t;
    // Inside when on the inner side of each edge (within eps).
    for (int e = 0; e < 3; ++e) {
        const Vertex3& a = v[e];
        const Vertex3& b = v[(e + 1) % 3];
        const Vertex3 edge = b - a;
        // side is the signed distance of hit from the edge's line, positive on the triangle's side
        // for the winding that produced n.
        const double side = dot(crossPair(edge, hit - a), n) / (length(edge) * nl);
        if (side < -eps) return false;
    }
    return true;
}

// Point in a triangle of the plane (2-D coordinates u, v by dropping the normal's largest axis).
bool pointIn2d(const double (&p)[2], const double (&t)[3][2], double eps) {
    double sign = 0.0;
    for (int e = 0; e < 3; ++e) {
        const double* a = t[e];
        const double* b = t[(e + 1) % 3];
        const double c = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
        // A point within eps of an edge's line skips that edge, so points on an edge count as
        // inside, whichever the winding.
        if (std::fabs(c) <= eps) continue;
        if (sign == 0.0) sign = c;
        if (sign * c < 0.0) return false;
    }
    return true;
}

bool segmentsMeet2d(const double (&a)[2], const double (&b)[2], const double (&c)[2], const double (&d)[2],
                    double eps) {
    const auto orient = [](const double* p, const double* q, const double* r) {
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
    };
    const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    // Only proper crossings count here; touching or collinear edges are left to the corner tests.
    return ((o1 > eps && o2 < -eps) || (o1 < -eps && o2 > eps)) && ((o3 > eps && o4 < -eps) || (o3 < -eps && o4 > eps));
}

}  // namespace

bool Triangle3::findIntersection(const Triangle3& a, const Triangle3& b, Line3& line, bool& coplanar) {
    coplanar = false;
    if (!a.isDef() || !b.isDef()) return false;
    // Local coordinates about a's first vertex: map coordinates are large, triangles small.
    const Vertex3 origin = a.vertices_[0];
    const Vertex3 va[3] = {a.vertices_[0] - origin, a.vertices_[1] - origin, a.vertices_[2] - origin};
    const Vertex3 vb[3] = {b.vertices_[0] - origin, b.vertices_[1] - origin, b.vertices_[2] - origin};
    const Vertex3 na = crossPair(va[1] - va[0], va[2] - va[0]);
    const Vertex3 nb = crossPair(vb[1] - vb[0], vb[2] - vb[0]);
    if (length(na) == 0.0 || length(nb) == 0.0) return false;
    double size = 0.0;
    // va[0] is the zero vector, so size is the largest distance of any vertex from a's first
    // vertex. For example, size 500 gives eps 5e-7.
    for (int n = 0; n < 3; ++n) size = std::max({size, length(va[n]), length(vb[n] - va[0])});
    const double eps = 1e-9 * std::max(size, 1.0);

    bool inPlane = true;
    for (const Vertex3& p : vb)
        if (std::fabs(dot(na, p - va[0])) > eps * length(na)) inPlane = false;
    if (inPlane) {
        coplanar = true;
        const Vertex3 m(std::fabs(na.x), std::fabs(na.y), std::fabs(na.z));
        // Dropping the largest normal axis keeps the projected triangles from flattening: drop 0
        // keeps (y, z), drop 1 keeps (x, z) and drop 2 keeps (x, y).
        const int drop = m.x >= m.y && m.x >= m.z ? 0 : (m.y >= m.z ? 1 : 2);
        const auto uv = [drop](const Vertex3& p, double(&out)[2]) {
            out[0] = drop == 0 ? p.y : p.x;
            out[1] = drop == 2 ? p.y : p.z;
        };
        double ta[3][2], tb[3][2];
        for (int n = 0; n < 3; ++n) {
            uv(va[n], ta[n]);
            uv(vb[n], tb[n]);
        }
        for (int n = 0; n < 3; ++n)
            if (pointIn2d(ta[n], tb, eps * size) || pointIn2d(tb[n], ta, eps * size)) return true;
        for (int n = 0; n < 3; ++n)
            for (int m2 = 0; m2 < 3; ++m2)
                if (segmentsMeet2d(ta[n], ta[(n + 1) % 3], tb[m2], tb[(m2 + 1) % 3], eps * size * size)) return true;
        return false;
    }

    std::vector<Vertex3> hits;
    Vertex3 hit;
    for (int n = 0; n < 3; ++n) {
        if (segmentCrossesTriangle(va[n], va[(n + 1) % 3], vb, nb, eps, hit)) hits.push_back(hit);
        if (segmentCrossesTriangle(vb[n], vb[(n + 1) % 3], va, na, eps, hit)) hits.push_back(hit);
    }
    if (hits.empty()) return false;
    // Hits are not merged, so the first two may be one point; both ends are moved back by origin.
    line = Line3(hits.front() + origin, (hits.size() > 1 ? hits[1] : hits.front()) + origin);
    return true;
}
