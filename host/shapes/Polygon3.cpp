#include "host/shapes/Polygon3.h"

#include <cmath>

IMPLEMENT_DYNAMIC(Polygon3, Points3)
CELLORIA_IDENTITY_ID(Polygon3, "Polygon3")

namespace {
bool allDef(const Vertex3& p) { return isDef(p.x) && isDef(p.y) && isDef(p.z); }
double dot(const Vertex3& a, const Vertex3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

shared::Ptr<Polygon3> Polygon3::create() { return shared::Ptr<Polygon3>(new Polygon3()); }

shared::Ptr<Polygon3> Polygon3::duplicate(const Shared* object) { return shared::duplicateAs<Polygon3>(object); }

double Polygon3::getClosestIndex(const Vertex3& p, double tolerance) const {
    if (!allDef(p) || points_.empty()) return UNDEF_DOUBLE;
    double best = UNDEF_DOUBLE, bestDistance2 = 0.0;
    auto offer = [&](double index, double distance2) {
        if (!isDef(best) || distance2 < bestDistance2) {
            best = index;
            bestDistance2 = distance2;
        }
    };
    if (points_.size() == 1) {
        if (allDef(points_[0])) offer(0.0, dot(p - points_[0], p - points_[0]));
    }
    for (size_t n = 0; n + 1 < points_.size(); ++n) {
        const Vertex3& a = points_[n];
        const Vertex3& b = points_[n + 1];
        if (!allDef(a) || !allDef(b)) continue;
        // Differences first: map coordinates are large, the offsets along a segment small.
        const Vertex3 e = b - a, d = p - a;
        const double length2 = dot(e, e);
        double f = length2 > 0.0 ? dot(d, e) / length2 : 0.0;
        f = f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
        const Vertex3 r = d - e * f;
        offer(static_cast<double>(n) + f, dot(r, r));
    }
    if (!isDef(best) || std::sqrt(bestDistance2) > tolerance) return UNDEF_DOUBLE;
    return best;
}

double Polygon3::getLength() const {
    double length = 0.0;
    for (size_t n = 0; n + 1 < points_.size(); ++n) {
        const Vertex3 e = points_[n + 1] - points_[n];
        length += std::sqrt(dot(e, e));
    }
    return length;
}
