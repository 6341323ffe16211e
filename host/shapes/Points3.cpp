/*
 * Keeps the 3-D points and their attribute columns in step: push_back and clear grow or empty
 * every column along with the points, addAttribute sizes a new column to the point count, and
 * sortAlongVector applies one permutation to both, so entry i of each column belongs to point i.
 * Reads go through getAt, which maps the negative codes to coordinates and gives undefined values
 * outside the points or columns; getInterpolatedAt and getVertex3At build on it.
 */
#include "host/shapes/Points3.h"

#include <algorithm>
#include <cmath>

#include "host/math/StatDesc.h"

IMPLEMENT_DYNAMIC(Points3, Shape)
CELLORIA_IDENTITY_ID(Points3, "Points3")

bool Points3::findStatDesc(StatDesc& stats) const {
    bool any = false;
    for (const Vertex3& p : points_) {
        if (!isDef(p.z)) continue;
        // Only z values are offered, so x and y play no part in the statistics.
        stats.offer(true, p.z, false, 1.0);
        any = true;
    }
    return any;
}

shared::Ptr<Points3> Points3::create() { return shared::Ptr<Points3>(new Points3()); }

shared::Ptr<Points3> Points3::duplicate(const Shared* object) { return shared::duplicateAs<Points3>(object); }

void Points3::push_back(const Vertex3& point) {
    points_.push_back(point);
    // Each column gets an undefined entry, keeping one entry per point.
    for (DoubleVector& column : attributes_) column.push_back(UNDEF_DOUBLE);
}

bool Points3::push_back_unique(const Vertex3& point) {
    // The search is linear with exact equality, so each call costs time in proportion to the set's
    // size.
    if (std::find(points_.begin(), points_.end(), point) != points_.end()) return false;
    push_back(point);
    return true;
}

void Points3::sortAlongVector(const Vertex3& direction) {
    const size_t n = points_.size();
    std::vector<double> key(n);
    for (size_t i = 0; i < n; ++i) {
        const Vertex3& p = points_[i];
        const double d = p.x * direction.x + p.y * direction.y + p.z * direction.z;
        // A point with an undefined coordinate or a non-finite projection gets key INFINITY, which
        // sorts after every finite key; since INFINITY is not less than itself, stable_sort keeps
        // those points in input order.
        key[i] = allDef(p) && std::isfinite(d) ? d : INFINITY;
    }
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
    std::vector<Vertex3> points(n);
    for (size_t i = 0; i < n; ++i) points[i] = points_[order[i]];
    points_.swap(points);
    // The same order vector is applied to each column, so attributes move with their points.
    for (DoubleVector& column : attributes_) {
        DoubleVector sorted(n);
        for (size_t i = 0; i < n; ++i) sorted[i] = column[order[i]];
        column.swap(sorted);
    }
}

void Points3::translate(const Vertex3& shift) {
    const auto move = [](double& c, double by) {
        // The check keeps an undefined coordinate from being shifted into a number.
        if (isDef(c)) c += by;
    };
    for (Vertex3& p : points_) {
        move(p.x, shift.x);
        move(p.y, shift.y);
        move(p.z, shift.z);
    }
}

void Points3::clear() {
    points_.clear();
    for (DoubleVector& column : attributes_) column.clear();
}

int Points3::addAttribute(const CString& name) {
    names_.push_back(name);
    attributes_.emplace_back(points_.size(), UNDEF_DOUBLE);
    return getNoAttributes() - 1;
}

CString Points3::getAttributeName(int attribute) const {
    return attribute >= 0 && attribute < getNoAttributes() ? names_[static_cast<size_t>(attribute)] : CString();
}

int Points3::getClosestIndex2(const Vertex2& point) const {
    if (!isDef(point.x) || !isDef(point.y)) return UNDEF_INT;
    int best = UNDEF_INT;
    double bestDistance = 0.0;
    for (int n = 0; n < getSize(); ++n) {
        const Vertex3& p = points_[static_cast<size_t>(n)];
        if (!isDef(p.x) || !isDef(p.y)) continue;
        const double d = (p.x - point.x) * (p.x - point.x) + (p.y - point.y) * (p.y - point.y);
        // best == UNDEF_INT marks that nothing has been found yet; the strict comparison keeps the
        // first of equal distances, and squared distances order points just as distances would.
        if (best == UNDEF_INT || d < bestDistance) best = n, bestDistance = d;
    }
    return best;
}

Vertex3 Points3::getAt(int i) const { return i >= 0 && i < getSize() ? points_[static_cast<size_t>(i)] : Vertex3(); }

double Points3::getAt(int attribute, int i) const {
    if (i < 0 || i >= getSize()) return UNDEF_DOUBLE;
    const Vertex3& p = points_[static_cast<size_t>(i)];
    switch (attribute) {
    case ATTR_X: return p.x;
    case ATTR_Y: return p.y;
    case ATTR_Z: return p.z;
    default: break;
    }
    // Codes below -3 fall through to here and are rejected like codes past the last column.
    if (attribute < 0 || attribute >= getNoAttributes()) return UNDEF_DOUBLE;
    return attributes_[static_cast<size_t>(attribute)][static_cast<size_t>(i)];
}

bool Points3::setAt(int attribute, int i, double value) {
    if (i < 0 || i >= getSize()) return false;
    Vertex3& p = points_[static_cast<size_t>(i)];
    switch (attribute) {
    case ATTR_X: p.x = value; return true;
    case ATTR_Y: p.y = value; return true;
    case ATTR_Z: p.z = value; return true;
    default: break;
    }
    if (attribute < 0 || attribute >= getNoAttributes()) return false;
    attributes_[static_cast<size_t>(attribute)][static_cast<size_t>(i)] = value;
    return true;
}

double Points3::getInterpolatedAt(int attribute, double t) const {
    // With 3 points, t 1.25 gives n 1 and f 0.25, so a + 0.25 (b - a) from points 1 and 2; t 2
    // gives f 0 and reads point 2 alone, so nothing past the last point is read. An empty set
    // rejects every t, since the upper bound is -1.
    if (!isDef(t) || t < 0.0 || t > static_cast<double>(getSize() - 1)) return UNDEF_DOUBLE;
    const int n = std::min(static_cast<int>(std::floor(t)), getSize() - 1);
    const double f = t - n;
    const double a = getAt(attribute, n);
    if (f == 0.0) return isDef(a) ? a : UNDEF_DOUBLE;
    const double b = getAt(attribute, n + 1);
    if (!isDef(a) || !isDef(b)) return UNDEF_DOUBLE;
    return a + f * (b - a);
}

Vertex3 Points3::getVertex3At(int attribute, int i) const {
    Vertex3 p = getAt(i);
    // A negative code returns the point as stored, and an index outside the points returns the
    // undefined point from getAt.
    if (i < 0 || i >= getSize() || attribute < 0) return p;
    // A column past the end gives the undefined point, not the point with its z.
    if (attribute >= getNoAttributes()) return Vertex3();
    p.z = getAt(attribute, i);
    return p;
}

Window3 Points3::getLimit() const {
    Window3 box;
    bool any = false;
    for (const Vertex3& p : points_) {
        // Points with any undefined coordinate are left out of the box.
        if (!allDef(p)) continue;
        if (!any) {
            box.lo = box.hi = p;
            any = true;
            continue;
        }
        box.lo = Vertex3(std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z));
        box.hi = Vertex3(std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z));
    }
    return box;
}

int Points3::getAttrIndexOf(const CString& name, int) const {
    for (size_t n = 0; n < names_.size(); ++n)
        if (names_[n] == name) return static_cast<int>(n);
    return -1;
}

void Points3::appendReverse(const Points3& other) {
    // Read from a copy, so appending a set to itself works too.
    const std::vector<Vertex3> source(other.getData(), other.getData() + other.getSize());
    for (auto p = source.rbegin(); p != source.rend(); ++p) push_back(*p);
}
