/*
 * Builds planes from four face corners or from a point cloud, and tests sides against the stored
 * point and normal. All the tests go through getDistance, which projects on the normal as stored.
 * Its values are therefore true distances only for a unit normal; both factories here produce unit
 * normals.
 */
#include "host/geometry/Plane3.h"

#include <Eigen/Eigenvalues>

#include <cmath>

bool Plane3::findAveragePlane(const Vertex3& p0, const Vertex3& p1, const Vertex3& p2, const Vertex3& p3,
                              Vertex3& point, Vertex3& normal) {
    if (!allDef(p0) || !allDef(p1) || !allDef(p2) || !allDef(p3)) {
        point = normal = Vertex3();
        return false;
    }
    // Differences only, so that map coordinates far from the origin keep their precision.
    const Vertex3 a = p1 - p0, b = p2 - p0, c = p3 - p0;
    point = p0 + (a + b + c) / 4.0;
    // Twice the vector area of the quadrilateral: its diagonals crossed.
    const Vertex3 d1 = p2 - p0, d2 = p3 - p1;
    const Vertex3 area = cross(d1, d2);
    const double length = std::sqrt(area.x * area.x + area.y * area.y + area.z * area.z);
    if (!(length > 0.0) || !std::isfinite(length)) {
        // The centroid stays in point; only the normal is cleared.
        normal = Vertex3::null();
        return false;
    }
    // Example: the square (0,0,0), (1,0,0), (1,1,0), (0,1,0) gives area (0,0,2), normal (0,0,-1)
    // and point (0.5,0.5,0). Corners listed counter-clockwise seen from above give a downward
    // normal.
    normal = area * (-1.0 / length);
    return true;
}

Plane3 Plane3::createBestFitPlane(const std::vector<Vertex3>& points) {
    if (points.empty()) return Plane3();
    Vertex3 c = Vertex3::null();
    for (const Vertex3& p : points) c += p;
    c = c / double(points.size());
    // Centring first keeps survey offsets (1e6 and more) out of the scatter sums.
    Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
    for (const Vertex3& p : points) {
        const Eigen::Vector3d d(p.x - c.x, p.y - c.y, p.z - c.z);
        m += d * d.transpose();
    }
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(m);
    // A failed solve falls back to a horizontal plane through the centroid.
    if (solver.info() != Eigen::Success) return Plane3(c, Vertex3::unitZ());
    // The solver sorts eigenvalues in increasing order, so column 0 is the direction of least
    // spread. Points all at one height give (0, 0, ±1), and no sign is chosen here.
    const Eigen::Vector3d n = solver.eigenvectors().col(0).normalized();
    if (!std::isfinite(n.x()) || !std::isfinite(n.y()) || !std::isfinite(n.z())) return Plane3(c, Vertex3::unitZ());
    return Plane3(c, Vertex3(n.x(), n.y(), n.z()));
}

double Plane3::getDistance(const Vertex3& p, bool signedDistance) const {
    const Vertex3 d = p - point_;
    const double s = normal_.x * d.x + normal_.y * d.y + normal_.z * d.z;
    return signedDistance ? s : std::fabs(s);
}

bool Plane3::isBehind(const Vertex3& p) const { return getDistance(p, true) <= 0; }

bool Plane3::isAlmostHorizontal(double tolerance) const {
    const double length = std::sqrt(normal_.x * normal_.x + normal_.y * normal_.y + normal_.z * normal_.z);
    if (!(length > 0.0) || !std::isfinite(length) || !allDef(normal_)) return false;
    // Example: normal (0, 0.1, 1) has |n| ≈ 1.005, so 1 - 1/1.005 ≈ 0.005 passes a tolerance of
    // 0.01.
    return 1.0 - std::fabs(normal_.z) / length < tolerance;
}

bool Plane3::intersects(const Vertex3& a, const Vertex3& b) const {
    const double da = getDistance(a, true), db = getDistance(b, true);
    // Opposite signs, or either end at zero, mean the segment reaches the plane.
    return (da <= 0 && db >= 0) || (da >= 0 && db <= 0);
}

bool Plane3::intersects(const Window3& box) const {
    if (!allDef(box.lo) || !allDef(box.hi) || !allDef(point_) || !allDef(normal_)) return false;
    bool front = false;
    bool behind = false;
    for (int c = 0; c < 8; ++c) {
        // Bits 0, 1 and 2 of c pick lo or hi in x, y and z, which covers all eight corners.
        const Vertex3 corner((c & 1) ? box.hi.x : box.lo.x, (c & 2) ? box.hi.y : box.lo.y,
                             (c & 4) ? box.hi.z : box.lo.z);
        const double d = getDistance(corner, true);
        if (!(d < 0.0)) front = true;
        if (!(d > 0.0)) behind = true;
        // A corner lying on the plane sets both flags at once and so answers true by itself.
        if (front && behind) return true;
    }
    return false;
}
