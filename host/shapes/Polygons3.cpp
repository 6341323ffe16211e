/*
 * Holds shared Polygon3 pointers and answers each query by looping over them. The bounding box is
 * the union of the defined member boxes, containment is an even-odd test per outline, and the
 * nearest point comes from asking each polyline for its own. A copy duplicates every polyline, so
 * edits to a copy's polylines do not reach the original.
 */
#include "host/shapes/Polygons3.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(Polygons3, Shape)
CELLORIA_IDENTITY_ID(Polygons3, "Polygons3")

shared::Ptr<Polygons3> Polygons3::create() { return shared::Ptr<Polygons3>(new Polygons3()); }

// A copy holds copies of the polylines.
Polygons3::Polygons3(const Polygons3& other) : Shape(other) {
    for (const auto& p : other.polygons_) polygons_.push_back(Polygon3::duplicate(p.get()));
}

Shared* Polygons3::duplicate() const { return new Polygons3(*this); }

shared::Ptr<Polygon3> Polygons3::getAt(int i) const {
    return i >= 0 && i < getSize() ? polygons_[static_cast<size_t>(i)] : shared::Ptr<Polygon3>();
}

void Polygons3::add(const shared::Ptr<Polygon3>& polygon) {
    if (polygon) polygons_.push_back(polygon);
}

bool Polygons3::contains(const Vertex2& point) const {
    if (!isDef(point.x) || !isDef(point.y)) return false;
    for (const auto& polygon : polygons_) {
        const int n = polygon->getSize();
        if (n < 3) continue;
        bool inside = false;
        // There is no on-edge test here, unlike Polygon3::contains, so a point exactly on an edge
        // may fall on either side.
        for (int a = 0, b = n - 1; a < n; b = a++) {
            const Vertex3 p = polygon->getAt(a), q = polygon->getAt(b);
            if ((p.y > point.y) != (q.y > point.y) && point.x < (q.x - p.x) * (point.y - p.y) / (q.y - p.y) + p.x)
                inside = !inside;
        }
        if (inside) return true;
    }
    return false;
}

Window3 Polygons3::getLimit() const {
    Window3 box;
    bool any = false;
    for (const auto& polygon : polygons_) {
        const Window3 b = polygon->getLimit();
        // A member without a defined box is skipped; when no member has one, the
        // default-constructed box is returned.
        if (!isDef(b.lo.x)) continue;
        if (!any) {
            box = b;
            any = true;
            continue;
        }
        box.lo = Vertex3(std::min(box.lo.x, b.lo.x), std::min(box.lo.y, b.lo.y), std::min(box.lo.z, b.lo.z));
        box.hi = Vertex3(std::max(box.hi.x, b.hi.x), std::max(box.hi.y, b.hi.y), std::max(box.hi.z, b.hi.z));
    }
    return box;
}

Vertex3 Polygons3::getClosest3(const Vertex3& p, int* polygon, int* segment) const {
    Vertex3 best;
    double bestDistance = 0.0;
    int bestPolygon = -1, bestSegment = -1;
    for (size_t n = 0; n < polygons_.size(); ++n) {
        int s = -1;
        // A zScale of 1.0 gives the plain distance.
        const Vertex3 c = polygons_[n]->getClosest3(p, 1.0, s);
        if (s < 0 || !allDef(c)) continue;
        const double d = distance(p, c);
        // Strict less-than keeps the lowest polyline index on ties.
        if (bestPolygon < 0 || d < bestDistance) {
            best = c;
            bestDistance = d;
            bestPolygon = static_cast<int>(n);
            bestSegment = s;
        }
    }
    if (polygon) *polygon = bestPolygon;
    if (segment) *segment = bestSegment;
    return best;
}
