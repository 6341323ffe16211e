/*
 * Centres point lists and finds the rotation between two lists of matching points;
 * findRotationAngle expects both lists already centred, as centrate leaves them.
 */
#include "host/geometry/GeometryAlgos2.h"

#include <cmath>

namespace GeometryAlgos2 {

void centrate(BaseVector<Vertex2>& points) {
    if (points.empty()) return;
    double sx = 0.0, sy = 0.0;
    // The sums run over every point before the flag is used, so one undefined point makes the
    // whole list undefined instead of being skipped.
    bool allDef = true;
    for (const Vertex2& p : points) {
        allDef = allDef && isDef(p.x) && isDef(p.y);
        sx += p.x;
        sy += p.y;
    }
    const double mx = sx / double(points.size()), my = sy / double(points.size());
    for (Vertex2& p : points) p = allDef ? Vertex2(p.x - mx, p.y - my) : Vertex2();
}

Angle findRotationAngle(const BaseVector<Vertex2>& reference, const BaseVector<Vertex2>& points) {
    if (reference.empty() || reference.size() != points.size()) return Angle::undef();
    double cross = 0.0, dot = 0.0;
    for (size_t n = 0; n < points.size(); ++n) {
        const Vertex2& r = reference[n];
        const Vertex2& p = points[n];
        if (!isDef(r.x) || !isDef(r.y) || !isDef(p.x) || !isDef(p.y)) return Angle::undef();
        cross += r.x * p.y - r.y * p.x;
        dot += r.x * p.x + r.y * p.y;
    }
    // Both sums are 0 when, for example, every point lies at the origin, and then no direction
    // exists.
    if (cross == 0.0 && dot == 0.0) return Angle::undef();
    return Angle(std::atan2(cross, dot), Angle::MATH);
}

}  // namespace GeometryAlgos2
