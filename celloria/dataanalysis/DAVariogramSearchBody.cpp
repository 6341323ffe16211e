/*
 * Builds and queries the variogram search body. initialize derives the rotation, the start cone
 * length, the vertical scale and the squared band width and range, and sets the thickness before
 * the private findLimit boxes the rotated body. contains then reads these fields to test one
 * separation, and the public findLimit overloads shift the stored box to a centre. The double
 * fields start undefined, so initialize must run before any query.
 */
#include "celloria/dataanalysis/DAVariogramSearchBody.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
bool isRightAngle(double radians) {
    const double a = std::fabs(radians), half = std::numbers::pi / 2.0;
    // Below 1e-5 in size the tolerance is absolute, above it relative: for a = pi/2 it is about
    // 1.57e-5. Taking the absolute value makes -90 degrees count too.
    const double tolerance = a <= 1e-5 ? 1e-5 : 1e-5 * a;
    return std::fabs(a - half) <= tolerance;
}
}  // namespace

bool DAVariogramSearchBody::initialize(double bandWidth, double range, const Angle& direction, const Angle& dip,
                                       const Angle& tolerance, double thickness) {
    // With a vertical dip the body's x axis is world z and the direction is not read, which avoids
    // the infinite tangent at 90 degrees.
    if (isRightAngle(dip.getRadians())) {
        rotation_.setCoordinateSystem(Vertex3(0.0, 0.0, 1.0), Vertex3(1.0, 0.0, 0.0), Vertex3(0.0, 1.0, 0.0));
    } else {
        const double c = std::cos(direction.getRadians()), s = std::sin(direction.getRadians());
        // x climbs tan(dip) per horizontal unit along the direction: a dip of 45 degrees gives (c,
        // s, 1).
        const Vertex3 x(c, s, std::tan(dip.getRadians()));
        const Vertex3 y(-s, c, 0.0);  // unit z cross x
        // z is x cross y, so it is perpendicular to both; with dip 0 it is (0, 0, 1).
        const Vertex3 z(x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x);
        rotation_.setCoordinateSystem(x, y, z);
    }
    // 90 degrees given in radians may carry a rounding error: within it the body is the half space.
    const double halfPlane = std::numbers::pi / 2.0;
    const bool right = std::fabs(std::fabs(tolerance.getRadians()) - halfPlane) <= halfPlane * 1e-12;
    // The cone reaches the band width at this x: a band width of 10 and a tolerance of 45 degrees
    // give 10. A zero length sends every forward point to the pipe test.
    startCone_ = right ? 0.0 : bandWidth / std::tan(tolerance.getRadians());
    // A band width of 10 and a thickness of 2 give 5, so a z of 2 compares as 10.
    verticalScale_ = bandWidth / thickness;
    bandWidth2_ = bandWidth * bandWidth;
    range_ = range;
    range2_ = range * range;
    thickness_ = thickness;
    findLimit(range, bandWidth);
    tolerance_ = tolerance.getRadians();
    // A NaN tolerance fails both comparisons and leaves the body invalid.
    valid_ = tolerance_ >= 0.0 && (tolerance_ <= halfPlane || right);
    return isValid();
}

double DAVariogramSearchBody::getToleranceDegrees() const { return tolerance_ * 180.0 / std::numbers::pi; }

// Boxes the eight corners of [0, range] x [-bandWidth, bandWidth] x [-thickness, thickness] after
// getRotated. It reads thickness_, so initialize must set that field first.
void DAVariogramSearchBody::findLimit(double range, double bandWidth) {
    bool first = true;
    for (int c = 0; c < 8; ++c) {
        const Vertex3 corner((c & 1) ? range : 0.0, (c & 2) ? bandWidth : -bandWidth,
                             (c & 4) ? thickness_ : -thickness_);
        const Vertex3 p = rotation_.getRotated(corner);
        if (first) {
            limit_ = Window3(p, p);
            first = false;
            continue;
        }
        limit_.lo = Vertex3(std::min(limit_.lo.x, p.x), std::min(limit_.lo.y, p.y), std::min(limit_.lo.z, p.z));
        limit_.hi = Vertex3(std::max(limit_.hi.x, p.x), std::max(limit_.hi.y, p.y), std::max(limit_.hi.z, p.z));
    }
}

bool DAVariogramSearchBody::isInsideStartCone(const Vertex3& local) const {
    // The allowed radius grows as bandWidth * x / startCone_. With a band width of 10 and a cone
    // length of 10, the point (5, 3, 0) gives 0.25 * 100 = 25 > 9, so it lies inside.
    const double f = local.x / startCone_;
    return f * f * bandWidth2_ > local.y * local.y + local.z * local.z;
}

bool DAVariogramSearchBody::isInsideEllipsePipe(const Vertex3& local) const {
    return local.y * local.y + local.z * local.z < bandWidth2_;
}

bool DAVariogramSearchBody::contains(const Vertex3& found, const Vertex3& current, bool foundIsLater) const {
    const Vertex3 d = found - current;
    if (!(d.x * d.x + d.y * d.y + d.z * d.z <= range2_)) return false;  // also NaN
    Vertex3 local = rotation_.getWorld(d);
    // Separations pointing backwards are never paired from this end.
    if (local.x < 0.0) return false;
    // The boundary plane of the half space: the separation and its reverse both have x = 0 (exactly, as the
    // rotation is linear), and only one of the two ends keeps the pair.
    if (local.x == 0.0 && !(local.y > 0.0 || (local.y == 0.0 && (local.z > 0.0 || (local.z == 0.0 && foundIsLater)))))
        return false;
    // The vertical scaling must come before either test, since both compare z with the band width.
    local.z *= verticalScale_;
    return shouldBeInsideStartCone(local) ? isInsideStartCone(local) : isInsideEllipsePipe(local);
}

// Keeps only the x and y extent of the body's box, shifted by the centre.
void DAVariogramSearchBody::findLimit(Window2& box, const Vertex3& centre) const {
    box =
        Window2(Vertex2(std::min(limit_.lo.x, limit_.hi.x) + centre.x, std::min(limit_.lo.y, limit_.hi.y) + centre.y),
                Vertex2(std::max(limit_.lo.x, limit_.hi.x) + centre.x, std::max(limit_.lo.y, limit_.hi.y) + centre.y));
}

void DAVariogramSearchBody::findLimit(Window3& box, const Vertex3& centre) const {
    box = Window3(limit_.lo + centre, limit_.hi + centre);
}
