// The geometric analyses of a fault patch: orientation, plane fits, vertex normals, the inertia ellipsoid with
// its axes, plane intersections and contour polylines.
#include "celloria/patches/FaultPatch.h"
#include "celloria/patches/HouseholderQr.h"
#include "celloria/properties/CellValues.h"
#include "host/geometry/Angle.h"
#include "host/geometry/Plane3.h"
#include "host/geometry/Triangle3.h"
#include "host/geometry/ZCoordUnitConverter.h"
#include "host/math/Jacobi.h"
#include "host/shapes/Polygons3.h"
#include "host/util/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// v / |v|; the zero vector stays as it is.
Vertex3 normalized(const Vertex3& v) {
    const double l = length(v);
    return l > 0.0 ? v / l : v;
}

// Whether the points lie on one line (or in one point): the second largest eigenvalue of their centred
// scatter matrix vanishes against the largest.
bool areCollinear(const BaseVector<Vertex3>& points) {
    // Centroid of the points; the scatter matrix below is built from offsets to it.
    Vertex3 c = Vertex3::null();
    for (const Vertex3& p : points) c += p;
    c = c / static_cast<double>(points.size());
    std::vector<std::vector<double>> m(3, std::vector<double>(3, 0.0));
    for (const Vertex3& p : points) {
        const double d[3] = {p.x - c.x, p.y - c.y, p.z - c.z};
        for (int r = 0; r < 3; ++r)
            for (int s = 0; s < 3; ++s) m[r][s] += d[r] * d[s];
    }
    std::vector<double> values;
    std::vector<std::vector<double>> vectors;
    // When the eigen decomposition fails, the points count as collinear, so callers take their
    // degenerate path.
    if (!Jacobi::jacobi<double>(m, values, vectors)) return true;
    // The negated test also counts NaN as collinear; e.g. eigenvalues 0, 1e-12, 5 give 1e-12 not
    // above 5e-10, so true.
    return !(values[1] > 1e-10 * values[2]);
}

}  // namespace

// Fits a plane and turns its normal (a, b, c) into azimuth and dip in radians; the quadrant of the
// azimuth depends on the signs of b and c and on the span's handedness.
bool FaultPatch::computeOrientation(const BaseVector<Vertex3>& points, const Span3& span, double& azimuth,
                                    double& dip) {
    // The float epsilon, widened, replaces an exact zero so that atan(D / a1) and the sign test on
    // c1 are defined.
    constexpr double tiny = static_cast<double>(1e-6f);
    const bool rh = span.isRightHanded();
    const Vertex3 n = Plane3::createBestFitPlane(points).getNormal();
    const double a = n.x, b = n.y, c = n.z;
    // D is |(b, c)| carrying a negative sign when b and c differ in sign; the right-handed dip
    // keeps that sign until the fabs below.
    double D = std::sqrt(b * b + c * c);
    if ((b < 0) != (c < 0)) D = -D;
    const double a1 = a == 0 ? tiny : a;
    const double c1 = c == 0 ? c + tiny : c;
    // theta lies in [0, π/2]; e.g. b = 0.5, c = 0.5 gives D ≈ 0.707 and theta = π/4.
    const double theta = std::acos(std::fabs(b / D));
    // With c1 < 0, rh and b >= 0, theta = π/4 gives azimuth 7π/4; with c1 >= 0, rh and b >= 0 it
    // stays π/4.
    if (c1 < 0)
        azimuth = b >= 0 ? (rh ? 2 * pi - theta : theta + pi) : (rh ? theta + pi : 2 * pi - theta);
    else
        azimuth = b < 0 ? (rh ? pi - theta : theta) : (rh ? theta : pi - theta);
    dip = rh ? std::atan(D / a1) : std::atan(std::fabs(D) / a1);
    // A positive x part turns the azimuth by π while keeping it in [0, 2π): 0.5 becomes about
    // 3.64, 4 becomes about 0.86.
    if (a1 > 0) azimuth = azimuth + pi < 2 * pi ? azimuth + pi : azimuth - pi;
    dip = std::fabs(dip);
    // False only when the dip is exactly zero, i.e. the fitted normal has no y or z part.
    return dip != 0;
}

// Starting from undef means every early return leaves the normal undefined, which triangulate
// reads as degenerate input.
void FaultPatch::calculateSurfaceNormal() const {
    surfaceNormal_ = Vertex3::undef();
    const BaseVector<Vertex3>& vertices = getVertices();
    const int m = static_cast<int>(vertices.size());
    if (m <= 2) return;
    SharedDoubleMatrix a(m, 3);
    for (int r = 0; r < m; ++r) {
        a[r][0] = vertices[static_cast<size_t>(r)].x;
        a[r][1] = vertices[static_cast<size_t>(r)].y;
        a[r][2] = vertices[static_cast<size_t>(r)].z;
    }
    // Solves n·p = 1 in the least-squares sense: points on z = 2 give x = (0, 0, 0.5), normalised
    // to (0, 0, 1).
    const SharedDoubleVector x = HouseholderQr(a).leastSquares(SharedDoubleVector(m, 1.0));
    if (!x.empty()) {
        const Vertex3 n(x[0], x[1], x[2]);
        const double l = length(n);
        if (l > 0.0 && std::isfinite(l)) {
            surfaceNormal_ = n / l;
            return;
        }
    }
    // A·x = 1 has no solution for a plane through the origin; the centred fit still finds it, as long as the
    // points span a plane.
    if (!areCollinear(vertices)) {
        surfaceNormal_ = Plane3::createBestFitPlane(vertices).getNormal();
        return;
    }
    ms::messageLog("Couldn't compute the normal");
}

// The flag is set before the loop, so the normals count as computed even with no triangles, each
// then staying the null vector.
void FaultPatch::calculateNormals() const {
    normalsComputed_ = true;
    const BaseVector<Vertex3>& v = getVertices();
    normals_.assign(v.size(), Vertex3::null());
    for (const Index3& t : triangles_) {
        const Vertex3 e1 = v[static_cast<size_t>(t.j)] - v[static_cast<size_t>(t.i)];
        const Vertex3 e2 = v[static_cast<size_t>(t.k)] - v[static_cast<size_t>(t.j)];
        // The cross product is not normalised; its length is twice the triangle's area, so larger
        // triangles weigh more in each vertex sum.
        const Vertex3 n = crossProduct(e1, e2);
        for (int32_t corner : {t.i, t.j, t.k}) {
            Vertex3& normal = normals_[static_cast<size_t>(corner)];
            // A facet whose normal points against the sum so far is subtracted, so neighbours with
            // opposite winding reinforce rather than cancel.
            if (normal.getCos(n) < 0)
                normal -= n;
            else
                normal += n;
        }
    }
}

// Projections of the offsets from the centre onto the axis, which should be a unit vector; min and
// max start at 0, so the range always includes the centre, e.g. offsets -2 and 3 give -2 and 3.
void FaultPatch::getMinMaxAlongAxis(const BaseVector<Vertex3>& points, const Vertex3& centre, const Vertex3& axis,
                                    double& min, double& max) {
    min = max = 0.0;
    for (const Vertex3& p : points) {
        const Vertex3 v = p - centre;
        const double projection = length(v) * axis.getCos(v);
        max = std::max(max, projection);
        min = std::min(min, projection);
    }
}

// Needs at least three points, else returns false with axes and centre untouched. The inertia
// tensor of unit masses about the centroid gives the principal directions, each scaled to the
// points' full extent along it.
bool FaultPatch::getBestFitEllipsoid(const BaseVector<Vertex3>& points, std::vector<Vertex3>& axes, Vertex3& centre,
                                     const Vertex3& normal) {
    if (points.size() < 3) return false;
    axes.clear();
    Vertex3 c = Vertex3::null();
    for (const Vertex3& p : points) c += p;
    centre = c / static_cast<double>(points.size());
    double ixx = 0, iyy = 0, izz = 0, ixy = 0, ixz = 0, iyz = 0;
    for (const Vertex3& p : points) {
        const Vertex3 d = p - centre;
        ixx += d.y * d.y + d.z * d.z;
        iyy += d.x * d.x + d.z * d.z;
        izz += d.x * d.x + d.y * d.y;
        ixy -= d.x * d.y;
        ixz -= d.x * d.z;
        iyz -= d.y * d.z;
    }
    const std::vector<std::vector<double>> inertia = {{ixx, ixy, ixz}, {ixy, iyy, iyz}, {ixz, iyz, izz}};
    std::vector<double> values;
    std::vector<std::vector<double>> vectors;
    const auto extentAlong = [&](const Vertex3& u) {
        double lo = 0, hi = 0;
        getMinMaxAlongAxis(points, centre, u, lo, hi);
        // Points spread from -2 to 3 along u give the axis vector 5u.
        return u * (hi - lo);
    };
    if (Jacobi::jacobi<double>(inertia, values, vectors) != 0) {
        // The three axes are then ordered by decreasing length, so axes[0] and axes[1] are the two
        // longest.
        for (const std::vector<double>& e : vectors) axes.push_back(extentAlong(normalized(Vertex3(e[0], e[1], e[2]))));
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = i + 1; j < 3; ++j)
                if (length(axes[j]) > length(axes[i])) std::swap(axes[i], axes[j]);
    } else {
        // When the decomposition fails, a frame is built from the given normal: s horizontal in
        // the plane, t across it in the plane, m along the normal; this order is not sorted by
        // length.
        const Vertex3 s = normalized(crossProduct(Vertex3::unitZ(), normal));
        const Vertex3 t = normalized(crossProduct(s, normal));
        const Vertex3 m = normalized(normal);
        axes.push_back(extentAlong(s));
        axes.push_back(extentAlong(t));
        axes.push_back(extentAlong(m));
    }
    return true;
}

std::pair<Vertex3, Vertex3> FaultPatch::getAxis() const {
    const BaseVector<Vertex3>& vertices = getVertices();
    std::vector<Vertex3> axes;
    Vertex3 centre;
    // Fewer than three vertices give the x and y unit vectors, which getAzimuth and getDip read as
    // a horizontal plane.
    if (getBestFitEllipsoid(vertices, axes, centre, getSurfaceNormal())) return {axes[0], axes[1]};
    return {Vertex3::unitX(), Vertex3::unitY()};
}

double FaultPatch::getAzimuth() const {
    const auto axis = getAxis();
    const Vertex3 c = crossProduct(axis.first, axis.second);
    const double l = length(c);
    // Axes without a plane (all vertices in one point) count as horizontal.
    if (!(l > 0.0) || !std::isfinite(l)) return 0.0;
    const Vertex3 n = c / l;
    // A normal within 1e-5 of vertical has no defined azimuth and gives 0.
    if (1.0 - std::fabs(dot(n, Vertex3::unitZ())) < 1e-5) return 0.0;
    Vertex2 h(n.x, n.y);
    // Flipping onto the upper hemisphere makes both signs of the cross product give one azimuth.
    if (n.z < 0) h = Vertex2(-h.x, -h.y);
    double azimuth = h.getAngle(Vertex2::north());
    // Wraps into [0, 2π): -π/2 becomes 3π/2.
    if (azimuth < 0) azimuth += 2 * pi;
    return azimuth;
}

double FaultPatch::getDip() const {
    const auto axis = getAxis();
    // The converter scales the cross product so that z and xy are in one unit before the dip is
    // taken; an undefined dip gives 0.
    const Angle dip =
        ZCoordUnitConverter::instance()->computeScaledCrossProductInXYUnit(axis.first, axis.second).getDipFromNormal();
    return dip.isDef() ? dip.getRadians() : 0.0;
}

bool FaultPatch::findIntersection(const Plane3& plane, Polygon3* polygon) const {
    return findIntersection(plane, polygon, false);
}

bool FaultPatch::findIntersection(const Plane3& plane, Polygon3* polygon, bool indexSpace) const {
    if (!polygon) return false;
    // Cleared first, so on false the polygon is empty.
    polygon->clear();
    const std::vector<Index3>& triangles = getTriangles();
    const BaseVector<Vertex3>& vertices = getVertices();
    const auto corner = [&](int32_t n) {
        // In index space the corners are the vertices' integer cell indices, and the segment ends
        // are turned back with convertCoords before storing.
        if (!indexSpace) return vertices[static_cast<size_t>(n)];
        const Index3& q = verticeIndexes_[static_cast<size_t>(n)];
        return Vertex3(q.i, q.j, q.k);
    };
    for (const Index3& t : triangles) {
        Line3 line;
        bool inPlane = false;
        // Triangles that miss the plane or lie in it add nothing.
        if (Triangle3(corner(t.i), corner(t.j), corner(t.k)).findIntersection(plane, line, &inPlane) <= 0 || inPlane)
            continue;
        if (indexSpace) {
            // push_back_unique stops the end shared by two neighbouring triangles from being
            // stored twice.
            polygon->push_back_unique(convertCoords(line.getStart()));
            polygon->push_back_unique(convertCoords(line.getEnd()));
        } else {
            polygon->push_back_unique(line.getStart());
            polygon->push_back_unique(line.getEnd());
        }
    }
    if (polygon->getSize() == 0) return false;
    Vertex3 direction = Vertex3::unitZ();
    if (!indexSpace && plane.isAlmostHorizontal(1e-5)) {
        const Windex3 box = getLimitsAsWindex3();
        // The int64_t casts keep the width differences from overflowing int32 limits.
        direction = int64_t(box.hi.j) - box.lo.j > int64_t(box.hi.k) - box.lo.k ? Vertex3::unitY() : Vertex3::unitX();
    }
    // Sorting orders the gathered segment ends into one polyline along the chosen direction.
    polygon->sortAlongVector(direction);
    return true;
}

shared::Ptr<Polygons3> FaultPatch::createPolygons(int step, double spacing) const {
    // An undefined span or normal gives a null pointer, unlike the empty collection returned for a
    // zero step or no cutting axis.
    if (span_ == Span3::undef()) return shared::Ptr<Polygons3>();
    // The world z change caused by moving spacing along the first mapped coordinate; thinning
    // below keeps points only when they climb at least this much.
    const double minDz = std::fabs(span_.unmap(Vertex3(spacing, 0, 0)).z - span_.unmap(Vertex3(0, 0, 0)).z);
    const Vertex3 n = getSurfaceNormal();
    if (!isAllDef(n)) return shared::Ptr<Polygons3>();
    Vertex3 m = span_.mapVector(n);
    m.x = UNDEF_DOUBLE;  // the i axis is never the cutting axis
    int axis = 0;
    if (std::fabs(m.y) < std::fabs(m.x)) axis = 1;
    // The cutting axis is whichever of y and z has the smallest normal component, so each cutting
    // plane nearly contains the normal and crosses the patch.
    if (std::fabs(m.z) < std::fabs(axis == 1 ? m.y : m.x)) axis = 2;
    shared::Ptr<Polygons3> polygons = Polygons3::create();
    // A step of 0 or less would never leave the first plane.
    if (step <= 0 || axis == 0) return polygons;

    const Windex3 box = getLimitsAsWindex3();
    if (!box.isDefined()) return polygons;
    // Only the planes that meet a triangle can give a polyline: the plane numbers n (index value lo + n * step)
    // are gathered from the triangles' own ranges along the axis, so that the work follows the triangles and
    // not the width of the index range.
    const int64_t first = box.lo[axis];
    // Plane numbers run from 0 to lastPlane: lo 10, hi 35, step 10 give lastPlane 2, that is
    // planes 10, 20, 30.
    const int64_t lastPlane = (int64_t(box.hi[axis]) - first) / step;
    std::vector<std::pair<int64_t, int64_t>> planeRanges;
    for (const Index3& t : getTriangles()) {
        const auto at = [&](int32_t vertex) {
            return int64_t(verticeIndexes_[static_cast<size_t>(vertex)][axis]) - first;
        };
        const int64_t lo = std::min({at(t.i), at(t.j), at(t.k)});
        const int64_t hi = std::max({at(t.i), at(t.j), at(t.k)});
        // from rounds lo up to a plane number and to rounds hi down; offsets 3 to 17 with step 5
        // give planes 1 to 3. Negative ends are clipped first, so truncating division never rounds
        // the wrong way.
        const int64_t from = lo <= 0 ? 0 : (lo + step - 1) / step;
        const int64_t to = hi < 0 ? -1 : std::min(hi / step, lastPlane);
        if (from <= to) planeRanges.emplace_back(from, to);
    }
    std::sort(planeRanges.begin(), planeRanges.end());
    std::vector<std::pair<int64_t, int64_t>> merged;
    int64_t planes = 0;
    for (const auto& range : planeRanges) {
        // Sorted ranges are merged when they overlap or touch, counting each plane once: (0,3),
        // (2,5), (7,8) give 4, then 2, then 2 planes.
        if (!merged.empty() && range.first <= merged.back().second + 1) {
            planes += std::max<int64_t>(range.second - merged.back().second, 0);
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            planes += range.second - range.first + 1;
            merged.push_back(range);
        }
        // Too many planes give a null pointer instead of a partial set.
        if (planes > MAX_CONTOUR_PLANES) return shared::Ptr<Polygons3>();
    }

    const Vertex3 unitAxis = axis == 1 ? Vertex3::unitY() : Vertex3::unitZ();
    Vertex3 point(box.lo.i, box.lo.j, box.lo.k);
    Plane3 plane(point, unitAxis);
    const auto addContour = [&](int64_t c) {
        (axis == 1 ? point.y : point.z) = static_cast<double>(c);
        plane.setPoint(point);
        shared::Ptr<Polygon3> polygon = Polygon3::create();
        if (!findIntersection(plane, polygon.get(), true)) return;
        const int size = polygon->getSize();
        if (size > 2) {
            // Keep the ends, and between them only points that climb at least minDz above the last kept one.
            std::vector<Vertex3> kept{polygon->getAt(0)};
            const Vertex3 last = polygon->getAt(size - 1);
            for (int i = 1; i < size - 1; ++i) {
                const Vertex3 v = polygon->getAt(i);
                // Once a point is within minDz below the last point, the remaining interior points
                // are dropped. With minDz 2 and z values 0, 1, 3, 4, 8, the kept points are 0, 3,
                // 8.
                if (last.z - v.z < minDz) break;
                if (v.z - kept.back().z >= minDz) kept.push_back(v);
            }
            kept.push_back(last);
            polygon->clear();
            for (const Vertex3& v : kept) polygon->push_back(v);
        }
        // Polylines of fewer than two points are not added.
        if (polygon->getSize() > 1) polygons->add(polygon);
    };
    for (const auto& [from, to] : merged)
        for (int64_t n = from; n <= to; ++n) addContour(first + n * step);
    return polygons;
}
