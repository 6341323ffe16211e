#include "host/geometry/Triangle3.h"

#include <algorithm>
#include <iterator>

bool Triangle3::isDef() const {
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
