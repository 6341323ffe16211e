#include <algorithm>
#include <cmath>

#include "host/geometry/Angle.h"
#include "host/pillargrid/PillarGrid2.h"

namespace {

// The area of a quadrilateral: half the cross product of its diagonals.
double quadArea(const Vertex3& p0, const Vertex3& p1, const Vertex3& p2, const Vertex3& p3) {
    return 0.5 * length(cross(p2 - p0, p3 - p1));
}

// The two faces parallel to each cell plane, their corners in cyclic order.
constexpr int FACES[3][2][4] = {
    {{0, 1, 2, 3}, {4, 5, 6, 7}},  // PLANE_IJ: bottom, top
    {{0, 3, 7, 4}, {1, 2, 6, 5}},  // PLANE_IK: j-, j+
    {{0, 1, 5, 4}, {3, 2, 6, 7}},  // PLANE_JK: i-, i+
};

enum class Reduce { MIN, AVG, MAX };

bool angleDeviation(const PillarGrid2& grid, const Index3& cell, compass::CellPlane plane, double (&pair)[2],
                    double zFactor, Reduce reduce) {
    pair[0] = pair[1] = UNDEF_DOUBLE;
    Vertex3 corners[Cell3::NO_CORNERS];
    const int p = static_cast<int>(plane);
    if (p < 0 || p > 2 || !std::isfinite(zFactor) || !grid.findVerticesInCellAt(cell, corners)) return false;
    for (Vertex3& c : corners) c.z *= zFactor;
    double result[2];
    for (int f = 0; f < 2; ++f) {
        double lo = 0.0, hi = 0.0, sum = 0.0;
        for (int m = 0; m < 4; ++m) {
            const Vertex3& at = corners[FACES[p][f][m]];
            const Vertex3 a = corners[FACES[p][f][(m + 3) % 4]] - at;
            const Vertex3 b = corners[FACES[p][f][(m + 1) % 4]] - at;
            const double la = length(a), lb = length(b);
            if (!(la > 0.0) || !(lb > 0.0)) return false;
            const double c = std::clamp((a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb), -1.0, 1.0);
            const double deviation = std::acos(c) - 0.5 * Angle::PI;
            lo = m == 0 ? deviation : std::min(lo, deviation);
            hi = m == 0 ? deviation : std::max(hi, deviation);
            sum += deviation;
        }
        result[f] = reduce == Reduce::MIN ? lo : reduce == Reduce::MAX ? hi : 0.25 * sum;
    }
    pair[0] = result[0];
    pair[1] = result[1];
    return true;
}

}  // namespace

double PillarGrid2::getCellCenterDepthAbove(const Index3& cell, double z, bool) const {
    Vertex3 corners[Cell3::NO_CORNERS];
    if (!isDef(z) || !findVerticesInCellAt(cell, corners)) return UNDEF_DOUBLE;
    bool above = false;
    double sum = 0.0;
    for (const Vertex3& c : corners) {
        above = above || c.z > z;
        sum += std::max(c.z, z);
    }
    return above ? sum / Cell3::NO_CORNERS : UNDEF_DOUBLE;
}

double PillarGrid2::getCellHeight(const Index3& cell, bool, geoEnums::HeightAlong along, double xyFactor,
                                  double zFactor, double heightFactor) const {
    Vertex3 corners[Cell3::NO_CORNERS];
    if (!(xyFactor > 0.0) || !(zFactor > 0.0) || !(heightFactor > 0.0) || !std::isfinite(xyFactor) ||
        !std::isfinite(zFactor) || !std::isfinite(heightFactor) || !findVerticesInCellAt(cell, corners))
        return UNDEF_DOUBLE;
    for (Vertex3& c : corners) c = Vertex3(c.x * xyFactor, c.y * xyFactor, c.z * zFactor);
    double height = 0.0;
    switch (along) {
    case geoEnums::HEIGHT_ALONG_Z:
        for (int c = 0; c < 4; ++c) height += 0.25 * (corners[c + 4].z - corners[c].z);
        break;
    case geoEnums::HEIGHT_ALONG_PILLAR:
        for (int c = 0; c < 4; ++c) height += 0.25 * length(corners[c + 4] - corners[c]);
        break;
    case geoEnums::HEIGHT_ALONG_NORMAL: {
        const double area = 0.5 * (quadArea(corners[0], corners[1], corners[2], corners[3]) +
                                   quadArea(corners[4], corners[5], corners[6], corners[7]));
        if (!(area > 0.0)) return UNDEF_DOUBLE;
        height = Cell3(corners, getDecompositionFlag(cell)).getVolume() / area;
        break;
    }
    default: return UNDEF_DOUBLE;
    }
    return height / heightFactor;
}

bool PillarGrid2::getMinAngleDeviation(const Index3& cell, compass::CellPlane plane, double (&pair)[2],
                                       double zFactor) const {
    return angleDeviation(*this, cell, plane, pair, zFactor, Reduce::MIN);
}

bool PillarGrid2::getAvgAngleDeviation(const Index3& cell, compass::CellPlane plane, double (&pair)[2],
                                       double zFactor) const {
    return angleDeviation(*this, cell, plane, pair, zFactor, Reduce::AVG);
}

bool PillarGrid2::getMaxAngleDeviation(const Index3& cell, compass::CellPlane plane, double (&pair)[2],
                                       double zFactor) const {
    return angleDeviation(*this, cell, plane, pair, zFactor, Reduce::MAX);
}
