/*
 * A WellTrace3 holds stations in parallel arrays points_ and mds_, appended in increasing md.
 * getAtMd locates the bracketing pair with upper_bound and interpolates between them. segmentMd
 * projects a point onto one segment and gives both its squared distance and its md. Both
 * getMdAtDomain forms use it: the indexed form tries the hinted segment first and falls back to
 * scanning every segment. The DepthType arguments are accepted but do not change results.
 */
#include "host/wells/WellTrace3.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(WellTrace3, Shape)
CELLORIA_IDENTITY_ID(WellTrace3, "WellTrace3")

shared::Ptr<WellTrace3> WellTrace3::create() { return shared::Ptr<WellTrace3>(new WellTrace3()); }

bool WellTrace3::addStation(const Vertex3& point, double md) {
    // The strict md increase keeps the binary search in getAtMd valid and its divisor nonzero.
    if (!allDef(point) || !isDef(md) || (!mds_.empty() && !(md > mds_.back()))) return false;
    points_.push_back(point);
    mds_.push_back(md);
    return true;
}

Vertex3 WellTrace3::getAt(int i) const { return i >= 0 && i < getSize() ? points_[static_cast<size_t>(i)] : Vertex3(); }

shared::Ptr<Polygon3> WellTrace3::createPolygon(const wellEnums::DepthType&, bool withMd, int* attribute) const {
    // *attribute is set before the early return, so a caller sees UNDEF_INT even when no polygon
    // is made.
    if (attribute) *attribute = UNDEF_INT;
    if (points_.empty()) return {};
    shared::Ptr<Polygon3> polygon = Polygon3::create();
    for (const Vertex3& p : points_) polygon->push_back(p);
    if (withMd) {
        const int md = polygon->addAttribute("MD");
        // Each polygon vertex n gets the md of station n in the new attribute column.
        for (int n = 0; n < getSize(); ++n) polygon->setAt(md, n, mds_[static_cast<size_t>(n)]);
        if (attribute) *attribute = md;
    }
    return polygon;
}

Vertex3 WellTrace3::getAtMd(double md, const wellEnums::DepthType&, bool) const {
    if (!isDef(md) || mds_.empty() || md < mds_.front() || md > mds_.back()) return Vertex3();
    // Because md is at least the first md, n is at least 1, so n − 1 below is a valid station.
    const size_t n = static_cast<size_t>(std::upper_bound(mds_.begin(), mds_.end(), md) - mds_.begin());
    // Only md equal to the last station's md reaches the end of the array.
    if (n == mds_.size()) return points_.back();
    const size_t a = n - 1;  // mds_[a] <= md < mds_[n]
    // For example, stations at md 0 and 100 with z 0 and 50 give f = 0.4 at md 40 and a position
    // of z 20.
    const double f = (md - mds_[a]) / (mds_[n] - mds_[a]);
    if (f == 0.0) return points_[a];
    return points_[a] + (points_[n] - points_[a]) * f;
}

double WellTrace3::getMdAt(int i, int) const {
    return i >= 0 && i < getSize() ? mds_[static_cast<size_t>(i)] : UNDEF_DOUBLE;
}

double WellTrace3::segmentMd(int n, const Vertex3& p, double& md) const {
    const Vertex3& a = points_[static_cast<size_t>(n)];
    const Vertex3& b = points_[static_cast<size_t>(n) + 1];
    const Vertex3 e = b - a, d = p - a;
    const double length2 = dot(e, e);
    // A zero-length segment projects every point onto station n.
    double f = length2 > 0.0 ? dot(d, e) / length2 : 0.0;
    // Clamping to [0, 1] keeps the nearest point on the segment itself rather than on its extended
    // line.
    f = f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
    const double mdA = mds_[static_cast<size_t>(n)], mdB = mds_[static_cast<size_t>(n) + 1];
    // At f == 1 the end md is used exactly, avoiding rounding in mdA + (mdB − mdA).
    md = f == 1.0 ? mdB : mdA + f * (mdB - mdA);
    // r is the offset from the nearest segment point to p, and its squared length is the squared
    // distance.
    const Vertex3 r = d - e * f;
    return dot(r, r);
}

double WellTrace3::getMdAtDomain(int i, const Vertex3& p, const wellEnums::DepthType& type, double tolerance) const {
    if (allDef(p) && i >= 1 && i < getSize()) {
        double md = UNDEF_DOUBLE;
        // The hinted segment wins whenever it is within tolerance, even if another segment lies
        // nearer.
        if (std::sqrt(segmentMd(i - 1, p, md)) <= tolerance) return md;
    }
    return getMdAtDomain(p, type, tolerance);
}

double WellTrace3::getMdAtDomain(const Vertex3& p, const wellEnums::DepthType&, double tolerance) const {
    if (!allDef(p) || points_.empty()) return UNDEF_DOUBLE;
    if (points_.size() == 1)
        return std::sqrt(dot(p - points_[0], p - points_[0])) <= tolerance ? mds_[0] : UNDEF_DOUBLE;
    double best = UNDEF_DOUBLE, bestDistance2 = 0.0;
    for (int n = 0; n + 1 < getSize(); ++n) {
        double md = UNDEF_DOUBLE;
        const double distance2 = segmentMd(n, p, md);
        // The first segment is always taken. After that, the strict < keeps the first of equally
        // near segments.
        if (!isDef(best) || distance2 < bestDistance2) {
            best = md;
            bestDistance2 = distance2;
        }
    }
    // Squared distances are compared during the scan, and only the winner is square-rooted for the
    // tolerance test.
    return std::sqrt(bestDistance2) <= tolerance ? best : UNDEF_DOUBLE;
}

Window3 WellTrace3::getLimit() const {
    if (points_.empty()) return Window3();
    // The box starts at the first point, so an all-negative or all-positive trace needs no
    // sentinel bounds.
    Window3 box(points_[0], points_[0]);
    for (const Vertex3& p : points_) {
        box.lo = Vertex3(std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z));
        box.hi = Vertex3(std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z));
    }
    return box;
}
