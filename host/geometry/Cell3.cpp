#include "host/geometry/Cell3.h"

#include "host/geometry/Angle.h"
#include "host/geometry/Vertex2.h"

#include <algorithm>
#include <cmath>
#include <iterator>

Cell3::Cell3(const Vertex3 (&corners)[NO_CORNERS], bool decompositionFlag) : decompositionFlag_(decompositionFlag) {
    std::copy(std::begin(corners), std::end(corners), corners_);
}

void Cell3::setCorner(int c, const Vertex3& point) {
    if (c >= 0 && c < NO_CORNERS) corners_[c] = point;
}

bool Cell3::isDef() const { return std::all_of(std::begin(corners_), std::end(corners_), allDef); }

double Cell3::getTetraVolume(const Vertex3& t0, const Vertex3& t1, const Vertex3& t2, const Vertex3& t3) {
    const Vertex3 a = t3 - t2, b = t3 - t1, c = t3 - t0;
    const double cx = a.y * b.z - a.z * b.y, cy = a.z * b.x - a.x * b.z, cz = a.x * b.y - a.y * b.x;
    return (cx * c.x + cy * c.y + cz * c.z) / 6.0;
}

double Cell3::getVolume() const {
    if (!isDef()) return UNDEF_DOUBLE;
    double volume = 0.0;
    for (int t = 0; t < NO_TETRAS; ++t) {
        const int* tetra = getTetra(t);
        volume += getTetraVolume(corners_[tetra[0]], corners_[tetra[1]], corners_[tetra[2]], corners_[tetra[3]]);
    }
    return volume;
}

Vertex3 Cell3::getCenter() const {
    if (!isDef()) return Vertex3();
    // Summed relative to corner 0 so that map coordinates far from the origin keep their precision.
    Vertex3 offset(0.0, 0.0, 0.0);
    for (int c = 1; c < NO_CORNERS; ++c) offset += corners_[c] - corners_[0];
    return corners_[0] + offset / double(NO_CORNERS);
}

Window3 Cell3::getLimit() const {
    if (!isDef()) return Window3();
    Window3 box(corners_[0], corners_[0]);
    for (int c = 1; c < NO_CORNERS; ++c) {
        const Vertex3& p = corners_[c];
        box.lo = Vertex3(std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z));
        box.hi = Vertex3(std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z));
    }
    return box;
}

Angle Cell3::getZPlaneAngleWeighted(const Vertex2& direction, bool weighted) const {
    if (!isDef() || !::isDef(direction.x) || !::isDef(direction.y)) return Angle::undef();
    static constexpr int I_EDGES[4][2] = {{0, 3}, {1, 2}, {4, 7}, {5, 6}};
    double sx = 0.0, sy = 0.0;
    for (const auto& edge : I_EDGES) {
        const double ex = corners_[edge[1]].x - corners_[edge[0]].x;
        const double ey = corners_[edge[1]].y - corners_[edge[0]].y;
        const double length = std::hypot(ex, ey);
        if (!(length > 0.0)) continue;
        sx += weighted ? ex : ex / length;
        sy += weighted ? ey : ey / length;
    }
    if ((sx == 0.0 && sy == 0.0) || (direction.x == 0.0 && direction.y == 0.0)) return Angle::undef();
    const double cross = direction.x * sy - direction.y * sx;
    const double dot = direction.x * sx + direction.y * sy;
    return Angle(std::atan2(cross, dot), Angle::MATH);
}
