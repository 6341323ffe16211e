/*
 * Closest-point distances between segments, plus the height parameter of a segment and points
 * along it. Each routine first checks that every end is defined and otherwise answers UNDEF_DOUBLE
 * or the undefined vertex. getDistance3 finds the closest parameters s on a and t on b, both in
 * [0, 1], and measures between those two points.
 */
#include "host/geometry/Line3.h"

#include <algorithm>

namespace {

bool isLineDef(const Line3& s) { return allDef(s.getStart()) && allDef(s.getEnd()); }

double clampUnit(double t) { return std::clamp(t, 0.0, 1.0); }

}  // namespace

double Line3::getDistance3(const Line3& a, const Line3& b, int) {
    if (!isLineDef(a) || !isLineDef(b)) return UNDEF_DOUBLE;
    // Closest points of two segments, the degenerate cases (points, parallel segments) included.
    const Vertex3 d1 = a.end_ - a.start_;
    const Vertex3 d2 = b.end_ - b.start_;
    const Vertex3 r = a.start_ - b.start_;
    const double aa = dot(d1, d1);
    const double ee = dot(d2, d2);
    const double f = dot(d2, r);
    double s = 0.0;
    double t = 0.0;
    if (aa <= 0.0 && ee <= 0.0) return distance(a.start_, b.start_);
    if (aa <= 0.0) {
        t = clampUnit(f / ee);
    } else {
        const double c = dot(d1, r);
        if (ee <= 0.0) {
            s = clampUnit(-c / aa);
        } else {
            const double bb = dot(d1, d2);
            const double denom = aa * ee - bb * bb;
            // denom is |d1|²|d2|² - (d1·d2)², which is zero for parallel segments; any s then
            // works and 0 is taken. Example: a from (0,0,0) to (2,0,0) and b from (1,-1,1) to
            // (1,1,1) give s = 8/16 = 0.5, t = 0.5 and distance 1.
            s = denom > 0.0 ? clampUnit((bb * f - c * ee) / denom) : 0.0;
            t = (bb * s + f) / ee;
            // When t is clamped to an end of b, s is recomputed as the closest point of a to that
            // end.
            if (t < 0.0) {
                t = 0.0;
                s = clampUnit(-c / aa);
            } else if (t > 1.0) {
                t = 1.0;
                s = clampUnit((bb - c) / aa);
            }
        }
    }
    return distance(a.start_ + d1 * s, b.start_ + d2 * t);
}

double Line3::getDistance3(const Line3& segment, const Vertex3& point) {
    // The point becomes a zero-length segment, which takes the ee <= 0 branch.
    return getDistance3(segment, Line3(point, point), 0);
}

double Line3::getT(double z) const {
    if (!isLineDef(*this) || !isDef(z)) return UNDEF_DOUBLE;
    const double dz = end_.z - start_.z;
    // A level segment has no single t for a given height.
    if (dz == 0.0) return UNDEF_DOUBLE;
    return (z - start_.z) / dz;
}

Vertex3 Line3::getVertex(double t) const {
    if (!isLineDef(*this) || !isDef(t)) return Vertex3();
    return Vertex3(start_.x + t * (end_.x - start_.x), start_.y + t * (end_.y - start_.y),
                   start_.z + t * (end_.z - start_.z));
}
