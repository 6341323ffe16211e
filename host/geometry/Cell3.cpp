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

bool Cell3::isFlatTetra(const Vertex3& t0, const Vertex3& t1, const Vertex3& t2, const Vertex3& t3) {
    const Vertex3* t[4] = {&t0, &t1, &t2, &t3};
    double longest = 0.0;
    for (int u = 0; u < 4; ++u)
        for (int v = u + 1; v < 4; ++v) {
            const Vertex3 e = *t[v] - *t[u];
            longest = std::max(longest, e.x * e.x + e.y * e.y + e.z * e.z);
        }
    const double volume6 = std::fabs(6.0 * getTetraVolume(t0, t1, t2, t3));
    return !(volume6 > FLAT_TOLERANCE * longest * std::sqrt(longest));
}

bool Cell3::hasNoVolume() const { return isDef() && isCollapsed(); }

bool Cell3::isCollapsed() const {
    // Relative to corner 0, so that map coordinates keep their precision.
    const Vertex3& o = corners_[0];
    const Vertex3 c[NO_CORNERS] = {corners_[0] - o, corners_[1] - o, corners_[2] - o, corners_[3] - o,
                                   corners_[4] - o, corners_[5] - o, corners_[6] - o, corners_[7] - o};
    const Window3 box = getLimitOfDefined();
    const Vertex3 diagonal = box.hi - box.lo;
    const double size2 = diagonal.x * diagonal.x + diagonal.y * diagonal.y + diagonal.z * diagonal.z;
    static constexpr int EDGES[3][4][2] = {
        {{0, 3}, {1, 2}, {4, 7}, {5, 6}}, {{0, 1}, {3, 2}, {4, 5}, {7, 6}}, {{0, 4}, {1, 5}, {2, 6}, {3, 7}}};
    const double tolerance2 = FLAT_TOLERANCE * FLAT_TOLERANCE * size2;
    for (const auto& direction : EDGES) {
        bool collapsed = true;
        for (const auto& edge : direction) {
            const Vertex3 e = c[edge[1]] - c[edge[0]];
            if (!(e.x * e.x + e.y * e.y + e.z * e.z <= tolerance2)) {
                collapsed = false;
                break;
            }
        }
        if (collapsed) return true;
    }
    for (int t = 0; t < NO_TETRAS; ++t) {
        const int* v = getTetra(t);
        if (!isFlatTetra(c[v[0]], c[v[1]], c[v[2]], c[v[3]])) return false;
    }
    return true;
}

bool Cell3::holdsRock() const {
    if (!isDef()) return false;
    for (int c = 0; c < 4; ++c)
        if (corners_[c + 4].z < corners_[c].z) return false;
    return !isCollapsed();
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

Window3 Cell3::getLimit() const { return isDef() ? getLimitOfDefined() : Window3(); }

Window3 Cell3::getLimitOfDefined() const {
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
