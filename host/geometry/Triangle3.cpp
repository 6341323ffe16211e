/*
 * Per-triangle queries: definedness, normal, bounding boxes and the cut by a plane. Each query
 * checks isDef first and gives an undefined result, or 0, for a triangle with an undefined
 * coordinate.
 */
#include "host/geometry/Triangle3.h"

#include "host/geometry/Plane3.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

bool Triangle3::isDef() const {
    // ::isDef names the global check on a double, which the member isDef would otherwise hide.
    return std::all_of(std::begin(vertices_), std::end(vertices_),
                       [](const Vertex3& p) { return ::isDef(p.x) && ::isDef(p.y) && ::isDef(p.z); });
}

Vertex3 Triangle3::getNormal() const {
    if (!isDef()) return Vertex3();
    const Vertex3 u = vertices_[1] - vertices_[0], v = vertices_[2] - vertices_[0];
    return Vertex3(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
}

Window3 Triangle3::getLimit() const {
    if (!isDef()) return Window3();
    Window3 box(vertices_[0], vertices_[0]);
    for (const Vertex3& p : vertices_) {
        box.lo = Vertex3(std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z));
        box.hi = Vertex3(std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z));
    }
    return box;
}

Window2 Triangle3::getLimit2() const {
    const Window3 box = getLimit();
    return Window2(Vertex2(box.lo.x, box.lo.y), Vertex2(box.hi.x, box.hi.y));
}

int Triangle3::findIntersection(const Plane3& plane, Line3& line, bool* inPlane) const {
    if (inPlane) *inPlane = false;
    if (!isDef()) return 0;
    double d[3];
    // The signed distances decide each vertex's side; only exact zeros count as lying on the
    // plane.
    for (int n = 0; n < 3; ++n) d[n] = plane.getDistance(vertices_[n], true);
    if (d[0] == 0 && d[1] == 0 && d[2] == 0) {
        if (inPlane) *inPlane = true;
        return 3;
    }
    Vertex3 found[3];
    int count = 0;
    const auto add = [&](const Vertex3& p) {
        for (int n = 0; n < count; ++n)
            if (found[n] == p) return;
        // Exact duplicates are dropped, so the same point is not counted twice.
        if (count < 3) found[count++] = p;
    };
    for (int n = 0; n < 3; ++n)
        if (d[n] == 0) add(vertices_[n]);
    for (int n = 0; n < 3; ++n) {
        int a = n, b = (n + 1) % 3;
        if (!((d[a] < 0 && d[b] > 0) || (d[a] > 0 && d[b] < 0))) continue;
        // The edge is walked from its lexicographically smaller end, so both triangles of an edge agree.
        const Vertex3 &pa = vertices_[a], &pb = vertices_[b];
        if (std::tie(pb.x, pb.y, pb.z) < std::tie(pa.x, pa.y, pa.z)) std::swap(a, b);
        // Example: distances -1 and 1 give t = -1 / (-1 - 1) = 0.5, the edge midpoint. A vertex on
        // the plane plus the crossing of its opposite edge gives a count of 2.
        const double t = d[a] / (d[a] - d[b]);
        add(vertices_[a] + (vertices_[b] - vertices_[a]) * t);
    }
    if (count == 0) return 0;
    line = Line3(found[0], count > 1 ? found[1] : found[0]);
    // A touching corner, with distances such as 0, 1, 2, gives one point and a zero-length line.
    return std::min(count, 2);
}
