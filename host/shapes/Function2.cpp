/*
 * Keeps a function's points in increasing x and evaluates, resamples and profiles it by linear
 * interpolation. Every reader goes through interpolate, whose binary search relies on that order;
 * addPoint keeps it on insertion and a loaded record is re-sorted by sortByX.
 * createResampledPoints and findEqualSpacedYvalues place their sample x values inside the point
 * range and drop or mark positions where interpolate has no value.
 */
#include "host/shapes/Function2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

IMPLEMENT_DYNAMIC(Function2, Points2)
CELLORIA_IDENTITY_ID(Function2, "Function2")

shared::Ptr<Function2> Function2::create() { return shared::Ptr<Function2>(new Function2()); }

shared::Ptr<Function2> Function2::duplicate(const Shared* object) { return shared::duplicateAs<Function2>(object); }

void Function2::addPoint(double x, double y) {
    const Vertex2 point = finite(Vertex2(x, y));
    // upper_bound puts the new point after every point of equal x, so points added at one x keep
    // the order they were added in.
    const auto at = std::upper_bound(points_.begin(), points_.end(), point.x,
                                     [](double value, const Vertex2& p) { return value < p.x; });
    points_.insert(at, point);
}

void Function2::translatePoint(int index, const Vertex2& shift) {
    Vertex2& p = points_[static_cast<size_t>(index)];
    p = finite(Vertex2(p.x + shift.x, p.y + shift.y));
}

double Function2::interpolate(double x) const {
    if (!isDef(x) || points_.empty()) return UNDEF_DOUBLE;
    if (x < points_.front().x || x > points_.back().x) return UNDEF_DOUBLE;
    // lower_bound finds the first point at or after x, so at a repeated x the first of those
    // points is taken, and otherwise the segment (at - 1, at) brackets x.
    const auto at =
        std::lower_bound(points_.begin(), points_.end(), x, [](const Vertex2& p, double value) { return p.x < value; });
    if (at == points_.end()) return UNDEF_DOUBLE;  // x of a point is NaN: no order to search
    if (at->x == x) return isDef(at->y) ? at->y : UNDEF_DOUBLE;
    if (at == points_.begin()) return UNDEF_DOUBLE;
    const Vertex2& a = *(at - 1);
    const Vertex2& b = *at;
    if (!isDef(a.y) || !isDef(b.y)) return UNDEF_DOUBLE;
    // Example with points (0, 0) and (2, 4): x = 0.5 finds (2, 4), t = 0.25, y = 1.
    const double t = (x - a.x) / (b.x - a.x);
    const double y = a.y + t * (b.y - a.y);
    return isDef(y) ? y : UNDEF_DOUBLE;
}

double Function2::interpolateFastLinear(double x) const { return interpolate(x); }

shared::Ptr<Points2> Function2::createResampledPoints(int count, bool logarithmic) const {
    shared::Ptr<Points2> result = Points2::create();
    if (count < 1 || points_.empty()) return result;
    const double x0 = points_.front().x;
    const double x1 = points_.back().x;
    // An undefined end leaves no range to step across, so, as with a single point, only the first
    // point is given.
    if (count == 1 || points_.size() == 1 || !isDef(x0) || !isDef(x1)) {
        result->add(points_.front());
        return result;
    }
    constexpr double smallestLogX = 0.0001;
    // Example, logarithmic with ends 1 and 100 and count 3: t runs 0, ln 10, ln 100, giving x = 1,
    // about 10, and 100.
    const double a = logarithmic ? std::log(std::max(x0, smallestLogX)) : x0;
    const double b = logarithmic ? std::log(std::max(x1, smallestLogX)) : x1;
    for (int i = 0; i < count; ++i) {
        const double t = i == count - 1 ? b : a + i * (b - a) / (count - 1);
        double x = logarithmic ? std::exp(t) : t;
        // The ends are the function's own abscissae, so rounding in exp never moves them out of its range.
        if (i == 0) x = logarithmic ? std::max(x0, smallestLogX) : x0;
        if (i == count - 1) x = logarithmic ? std::max(x1, smallestLogX) : x1;
        const double y = interpolate(x);
        // Samples where interpolate has no value are skipped, so the set may hold fewer than count
        // points.
        if (isDef(y)) result->add(Vertex2(x, y));
    }
    return result;
}

void Function2::sortByX() {
    // A point whose x is not a number (a damaged record) goes to the end, where no search reaches it.
    const auto key = [](double x) { return std::isnan(x) ? HUGE_VAL : x; };
    // stable_sort keeps points of equal x in their stored order, which interpolate relies on when
    // it takes the first of them.
    std::stable_sort(points_.begin(), points_.end(),
                     [&](const Vertex2& a, const Vertex2& b) { return key(a.x) < key(b.x); });
}

void Function2::serializePoints(CArchive& ar) {
    Points2::serializePoints(ar);
    // Sorting after load restores the x order every search needs, even for a record written out of
    // order.
    if (ar.IsLoading()) sortByX();
}

void Function2::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    Points2::Serialize(ar);
}

void Function2::findEqualSpacedYvaluesInZone(FloatVector& values, int k1, int k2, int nk, bool includeEnds) const {
    // Values are zeroed first so layers outside k1 .. k2 keep 0.
    values.assign(nk > 0 ? static_cast<size_t>(nk) : 0u, 0.0f);
    if (k2 < k1) return;
    FloatVector zone;
    // 64-bit arithmetic keeps k2 - k1 + 1 from overflowing int, and the count is capped at
    // INT32_MAX. Example k1 = -1, k2 = 2, nk = 3: four zone values are computed, the one for layer
    // -1 is skipped and layers 0 .. 2 take the other three.
    findEqualSpacedYvalues(zone, static_cast<int>(std::min<int64_t>(int64_t(k2) - k1 + 1, INT32_MAX)), includeEnds);
    for (size_t m = 0; m < zone.size(); ++m) {
        const int64_t k = int64_t(k1) + static_cast<int64_t>(m);
        if (k >= 0 && k < nk) values[static_cast<size_t>(k)] = zone[m];
    }
}

void Function2::findEqualSpacedYvalues(FloatVector& values, int n, bool includeEnds) const {
    values.clear();
    if (n < 1) return;
    values.assign(static_cast<size_t>(n), UNDEF_FLOAT);
    if (points_.empty()) return;
    const double x0 = points_.front().x;
    const double x1 = points_.back().x;
    for (int i = 0; i < n; ++i) {
        double x;
        // Example over [0, 4] with n = 4: without ends x is 0.5, 1.5, 2.5, 3.5; with ends 0, 4/3,
        // 8/3, 4.
        if (!includeEnds)
            x = x0 + (i + 0.5) * (x1 - x0) / n;
        else if (n == 1)
            x = 0.5 * (x0 + x1);
        else
            x = i == n - 1 ? x1 : x0 + i * (x1 - x0) / (n - 1);
        values[static_cast<size_t>(i)] = doubleToFloat(interpolate(x));
    }
}
