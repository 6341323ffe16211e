#pragma once
// Integer cell boxes (Windex3: minimum and maximum corner, both included) as object modelling shifts,
// clamps and compares them. Halves truncate towards zero and are taken in 64 bits. A box with an undefined
// corner overlaps nothing and contains nothing.
#include "host/geometry/Index2.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Windex3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

inline Index3 getBoxCenter(const Windex3& box) {
    if (!box.isDefined()) return Index3();
    return Index3(int32_t((int64_t(box.lo.i) + box.hi.i) / 2), int32_t((int64_t(box.lo.j) + box.hi.j) / 2),
                  int32_t((int64_t(box.lo.k) + box.hi.k) / 2));
}

// The box of the larger minima and smaller maxima; undefined when an extent is negative.
inline Windex3 intersectBoxes(const Windex3& a, const Windex3& b) {
    if (!a.isDefined() || !b.isDefined() || !a.lo.isDef() || !a.hi.isDef() || !b.lo.isDef() || !b.hi.isDef())
        return Windex3::undef();
    Windex3 r;
    r.lo = Index3(std::max(a.lo.i, b.lo.i), std::max(a.lo.j, b.lo.j), std::max(a.lo.k, b.lo.k));
    r.hi = Index3(std::min(a.hi.i, b.hi.i), std::min(a.hi.j, b.hi.j), std::min(a.hi.k, b.hi.k));
    if (r.hi.i < r.lo.i || r.hi.j < r.lo.j || r.hi.k < r.lo.k) return Windex3::undef();
    return r;
}

inline bool boxesOverlap(const Windex3& a, const Windex3& b) { return intersectBoxes(a, b).isDefined(); }

// Each coordinate lowered to the box's maximum, then raised to its minimum.
inline void clampToBox(Index3& p, const Windex3& box) {
    for (int axis = 0; axis < 3; ++axis) {
        p[axis] = std::min(p[axis], box.hi[axis]);
        p[axis] = std::max(p[axis], box.lo[axis]);
    }
}

inline bool isInsideWindow(const Index3& p, const Windex3& box) {
    return box.isDefined() && p.i >= box.lo.i && p.i <= box.hi.i && p.j >= box.lo.j && p.j <= box.hi.j &&
           p.k >= box.lo.k && p.k <= box.hi.k;
}

// Both corners of a lie within b.
inline bool isBoxInside(const Windex3& a, const Windex3& b) {
    return a.isDefined() && isInsideWindow(a.lo, b) && isInsideWindow(a.hi, b);
}

// A column inside the two-dimensional box (minimum lo, maximum hi), bounds included.
inline bool isIndex2InsideBox(const Index2& p, const Index2& lo, const Index2& hi) {
    return p.i >= lo.i && p.i <= hi.i && p.j >= lo.j && p.j <= hi.j;
}

inline double average2(double a, double b) { return (a + b) / 2.0; }

// Window wrap of a value v into [lo, hi] of width hi − lo > 0, in place; each returns whether v changed.
// Up: v below lo is raised by whole widths until v ≥ lo. Down: v at or above hi is lowered until v < hi.
// Azimuths use both, in this order, on [0, 180]. A non-finite value or width is left alone.
inline bool wrapUpIntoWindow(double& v, double lo, double hi) {
    const double w = hi - lo;
    if (!(w > 0.0) || !std::isfinite(v) || !std::isfinite(w) || v >= lo) return false;
    v += std::ceil((lo - v) / w) * w;
    while (v < lo) v += w;
    return true;
}

inline bool wrapDownIntoWindow(double& v, double lo, double hi) {
    const double w = hi - lo;
    if (!(w > 0.0) || !std::isfinite(v) || !std::isfinite(w) || v < hi) return false;
    v -= std::floor((v - hi) / w) * w;
    while (v >= hi) v -= w;
    return true;
}
