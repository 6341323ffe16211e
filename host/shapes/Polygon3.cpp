/*
 * Implements the polyline by keeping parallel arrays in step: the points, one selected flag per
 * point and each attribute column. selected_ may be shorter than points_, so every writer first
 * pads it with unselected flags before indexing, and isSelected treats a missing flag as
 * unselected. The nearest-position queries, getLength and contains only read the points.
 * interpolate and Serialize rebuild the point list as a whole and then reset flags and attributes.
 * refine grows the list through insertAt, so each new point gets a flag and undefined attributes.
 */
#include "host/shapes/Polygon3.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(Polygon3, Points3)
CELLORIA_IDENTITY_ID(Polygon3, "Polygon3")

shared::Ptr<Polygon3> Polygon3::create() { return shared::Ptr<Polygon3>(new Polygon3()); }

shared::Ptr<Polygon3> Polygon3::duplicate(const Shared* object) { return shared::duplicateAs<Polygon3>(object); }

// Projects p onto each segment between consecutive defined points and keeps the smallest squared
// distance; the closing segment of a closed polyline is not scanned here. Example: points (0,0,0)
// and (10,0,0) with p = (4,3,0) give f = 40 / 100 = 0.4 and residual (0,3,0), so 0.4 is returned
// when the tolerance is at least 3.
double Polygon3::getClosestIndex(const Vertex3& p, double tolerance) const {
    if (!allDef(p) || points_.empty()) return UNDEF_DOUBLE;
    double best = UNDEF_DOUBLE, bestDistance2 = 0.0;
    auto offer = [&](double index, double distance2) {
        // Strict less-than keeps the earlier index on ties.
        if (!isDef(best) || distance2 < bestDistance2) {
            best = index;
            bestDistance2 = distance2;
        }
    };
    if (points_.size() == 1) {
        if (allDef(points_[0])) offer(0.0, dot(p - points_[0], p - points_[0]));
    }
    for (size_t n = 0; n + 1 < points_.size(); ++n) {
        const Vertex3& a = points_[n];
        const Vertex3& b = points_[n + 1];
        if (!allDef(a) || !allDef(b)) continue;
        // Differences first: map coordinates are large, the offsets along a segment small.
        const Vertex3 e = b - a, d = p - a;
        const double length2 = dot(e, e);
        // A zero-length segment projects to its start (f = 0), so there is no division by zero.
        double f = length2 > 0.0 ? dot(d, e) / length2 : 0.0;
        // Clamping to 0 .. 1 keeps the nearest position on the segment rather than on its extended
        // line.
        f = f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
        const Vertex3 r = d - e * f;
        offer(static_cast<double>(n) + f, dot(r, r));
    }
    // The tolerance is compared with the true distance, hence the square root of the best squared
    // distance.
    if (!isDef(best) || std::sqrt(bestDistance2) > tolerance) return UNDEF_DOUBLE;
    return best;
}

// Adds the distance between each consecutive pair of points, so three points give two terms.
double Polygon3::getLength() const {
    double length = 0.0;
    for (size_t n = 0; n + 1 < points_.size(); ++n) {
        const Vertex3 e = points_[n + 1] - points_[n];
        length += std::sqrt(dot(e, e));
    }
    return length;
}

bool Polygon3::setAt(int i, const Vertex3& point) {
    if (i < 0 || i >= getSize()) return false;
    points_[static_cast<size_t>(i)] = point;
    return true;
}

bool Polygon3::insertAt(int i, const Vertex3& point) {
    if (i < 0 || i > getSize()) return false;
    // Pads the flags to the point count first, so inserting at any i up to size stays in range.
    selected_.resize(points_.size(), 0);
    points_.insert(points_.begin() + i, point);
    selected_.insert(selected_.begin() + i, 0);
    // Each attribute column gets an undefined value at i, so every column keeps the length of
    // points_.
    for (DoubleVector& column : attributes_) column.insert(column.begin() + i, UNDEF_DOUBLE);
    return true;
}

bool Polygon3::isSelected(int i) const {
    return i >= 0 && i < getSize() && static_cast<size_t>(i) < selected_.size() && selected_[static_cast<size_t>(i)];
}

bool Polygon3::setSelected(int i, bool selected) {
    if (i < 0 || i >= getSize()) return false;
    selected_.resize(points_.size(), 0);
    selected_[static_cast<size_t>(i)] = selected ? 1 : 0;
    return true;
}

// Compacts in one stable pass: each unselected point moves down with its attributes to the next
// kept slot, so the survivors keep their order, and then all arrays are cut to the kept count.
// Example: flags 0, 1, 0 keep points 0 and 2, which end up at slots 0 and 1.
bool Polygon3::removeSelectedPoints() {
    selected_.resize(points_.size(), 0);
    size_t kept = 0;
    for (size_t n = 0; n < points_.size(); ++n) {
        if (selected_[n]) continue;
        points_[kept] = points_[n];
        for (DoubleVector& column : attributes_) column[kept] = column[n];
        selected_[kept] = 0;
        ++kept;
    }
    // Nothing was selected, so the arrays keep their sizes, although the flags have been padded.
    if (kept == points_.size()) return false;
    points_.resize(kept);
    selected_.resize(kept);
    for (DoubleVector& column : attributes_) column.resize(kept);
    return true;
}

void Polygon3::translate(const Vertex3& shift) {
    for (Vertex3& p : points_) p = p + shift;
}

void Polygon3::scale(double factor, const Vertex3& centre) {
    for (Vertex3& p : points_) p = centre + (p - centre) * factor;
}

void Polygon3::rotate(const Angle& angle, const Vertex2& centre) {
    for (Vertex3& p : points_) {
        const Vertex2 r = angle.rotate(Vertex2(p.x, p.y), centre);
        p.x = r.x;
        p.y = r.y;
    }
}

// Each segment from p1 to p2 emits p1 and seven points at t = 1/8 .. 7/8, using the neighbours p0
// and p3 from at(); an open line then appends its last point. Example: three points give 2 × 8 + 1
// = 17 points when open and 3 × 8 = 24 when closed.
bool Polygon3::interpolate(bool spline, double, const void*) {
    const size_t count = points_.size();
    if (!spline || count < 2) return false;
    constexpr int steps = 8;
    const auto at = [&](long n) -> const Vertex3& {
        const long size = static_cast<long>(count);
        // When closed, indices wrap, so -1 is the last point; when open, they clamp, which doubles
        // the end points.
        if (closed_) return points_[static_cast<size_t>(((n % size) + size) % size)];
        return points_[static_cast<size_t>(n < 0 ? 0 : n >= size ? size - 1 : n)];
    };
    const size_t segments = closed_ ? count : count - 1;
    std::vector<Vertex3> smooth;
    smooth.reserve(segments * steps + 1);
    for (size_t s = 0; s < segments; ++s) {
        const long n = static_cast<long>(s);
        const Vertex3& p0 = at(n - 1);
        const Vertex3& p1 = at(n);
        const Vertex3& p2 = at(n + 1);
        const Vertex3& p3 = at(n + 2);
        for (int k = 0; k < steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            const double t2 = t * t, t3 = t2 * t;
            // Offsets from p1 keep map coordinates exact at the through-points.
            const Vertex3 a = p0 - p1, c = p2 - p1, d = p3 - p1;
            // This is the Catmull-Rom form rewritten on offsets. With a = p0 - p1, c = p2 - p1 and
            // d = p3 - p1, the coefficients become c - a, 2a + 4c - d and d - a - 3c. At t = 0 the
            // offset is zero, so p1 is reproduced exactly.
            const Vertex3 offset =
                (c - a) * (0.5 * t) + (a * 2.0 + c * 4.0 - d) * (0.5 * t2) + (c * -3.0 - a + d) * (0.5 * t3);
            smooth.push_back(p1 + offset);
        }
    }
    if (!closed_) smooth.push_back(points_.back());
    points_.swap(smooth);
    // The old flags and attributes no longer match any point, so all of them are reset.
    selected_.assign(points_.size(), 0);
    for (DoubleVector& column : attributes_) column.assign(points_.size(), UNDEF_DOUBLE);
    return true;
}

// Works like getClosestIndex, but wraps to point 0 for the closing segment and multiplies z
// differences by zScale when measuring distance. The returned point lies on the unscaled segment
// at the same fraction f.
Vertex3 Polygon3::getClosest3(const Vertex3& p, double zScale, int& segment) const {
    segment = -1;
    if (!allDef(p) || points_.empty()) return Vertex3();
    if (points_.size() == 1) {
        segment = 0;
        return points_[0];
    }
    const auto scaled = [zScale](const Vertex3& v) { return Vertex3(v.x, v.y, v.z * zScale); };
    const size_t count = points_.size();
    const size_t segments = closed_ ? count : count - 1;
    Vertex3 best;
    double bestDistance2 = 0.0;
    for (size_t n = 0; n < segments; ++n) {
        const Vertex3& a = points_[n];
        const Vertex3& b = points_[(n + 1) % count];
        const Vertex3 e = scaled(b - a), d = scaled(p - a);
        const double length2 = dot(e, e);
        double f = length2 > 0.0 ? dot(d, e) / length2 : 0.0;
        f = f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
        const Vertex3 r = d - e * f;
        const double distance2 = dot(r, r);
        if (segment < 0 || distance2 < bestDistance2) {
            bestDistance2 = distance2;
            segment = static_cast<int>(n);
            best = a + (b - a) * f;
        }
    }
    return best;
}

// A segment of length L is split into ceil(L / step) equal pieces. The new points are inserted at
// n + 1, starting from the farthest fraction, so each insertion pushes the earlier ones after it.
// Example: L = 10 and step = 4 give 3 pieces; 2/3 is inserted, then 1/3, leaving a, 1/3, 2/3, b.
// The closing segment inserts at count, after the last point.
bool Polygon3::refine(double step, bool) {
    if (!(step > 0.0) || !std::isfinite(step) || points_.size() < 2) return false;
    // The segments are read from an unchanged copy while points_ grows.
    const Polygon3 old(*this);
    const int count = old.getSize();
    const int segments = closed_ ? count : count - 1;
    std::vector<Vertex3> added;
    bool changed = false;
    // Walks the old segments from the last so that insertions do not move the points still to visit.
    for (int n = segments - 1; n >= 0; --n) {
        const Vertex3 a = old.points_[static_cast<size_t>(n)];
        const Vertex3 b = old.points_[static_cast<size_t>((n + 1) % count)];
        if (!allDef(a) || !allDef(b)) continue;
        const double pieces = std::ceil(distance(a, b) / step);
        if (!(pieces > 1.0) || !std::isfinite(pieces)) continue;
        // The piece count is capped at 1e7 before the conversion to int.
        const int parts = static_cast<int>(std::min(pieces, 1e7));
        for (int m = parts - 1; m >= 1; --m) insertAt(n + 1, a + (b - a) * (static_cast<double>(m) / parts));
        changed = true;
    }
    return changed;
}

// Loading reads into a local vector and swaps it in only after every point has been read, so an
// exception leaves the polygon unchanged. After the swap the flags are reset, and names and
// attribute columns are dropped because the archive holds neither.
void Polygon3::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    if (ar.IsStoring()) {
        ar << static_cast<BYTE>(closed_ ? 1 : 0);
        ar << static_cast<int32_t>(points_.size());
        for (const Vertex3& p : points_) ar << p.x << p.y << p.z;
        return;
    }
    BYTE closed = 0;
    int32_t count = 0;
    ar >> closed >> count;
    if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    // Rejects a count larger than the bytes left, at three doubles a point, before allocating
    // anything.
    ar.checkCount(static_cast<ULONGLONG>(count), 3 * sizeof(double));
    std::vector<Vertex3> loaded(static_cast<size_t>(count));
    for (Vertex3& p : loaded) ar >> p.x >> p.y >> p.z;
    points_.swap(loaded);
    closed_ = closed != 0;
    selected_.assign(points_.size(), 0);
    names_.clear();
    attributes_.clear();
}

// Casts a ray from p towards +x and flips inside at each edge it crosses; the loop starts with the
// edge from the last point to the first. Example: for the square (0,0), (2,0), (2,2), (0,2) and p
// = (1,1), only the edges at x = 0 and x = 2 span y = 1, and only x = 2 lies right of p, so the
// single crossing gives inside.
bool Polygon3::contains(const Vertex2& p) const {
    const int n = getSize();
    if (n < 3 || !isDef(p.x) || !isDef(p.y)) return false;
    const Vertex3* v = getData();
    bool inside = false;
    for (int a = n - 1, b = 0; b < n; a = b++) {
        const double ax = v[a].x, ay = v[a].y, bx = v[b].x, by = v[b].y;
        // On the edge: collinear and within its box.
        const double cross = (bx - ax) * (p.y - ay) - (by - ay) * (p.x - ax);
        if (cross == 0.0 && p.x >= std::min(ax, bx) && p.x <= std::max(ax, bx) && p.y >= std::min(ay, by) &&
            p.y <= std::max(ay, by))
            return true;
        // The half-open comparison counts a vertex at p.y once and skips horizontal edges, and it
        // guarantees by != ay for the division.
        if ((ay > p.y) != (by > p.y)) {
            const double x = ax + (p.y - ay) * (bx - ax) / (by - ay);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}
