#pragma once
// A regular 3-D lattice frame: origin o, index axes a, b, c and step s. unmap(i, j, k) = o + i·s.x·a + j·s.y·b +
// k·s.z·c; map is its inverse, mapVector the same without o. Right-handed when (a × b)·c > 0.
// undef(), also the default construction, has an undefined origin (unit axes and step) and counts as
// right-handed. Archive form: o, a, b, c, s as doubles (Window3Archive's Vertex3 form).
// A frame whose axes are linearly dependent maps every point to undefined coordinates.
#include "host/geometry/Vertex3.h"
#include "host/geometry/Window3Archive.h"
#include "host/math/Undef.h"
#include "platform/mfc/CArchive.h"

class Span3 {
public:
    constexpr Span3() = default;
    constexpr Span3(const Vertex3& o, const Vertex3& a, const Vertex3& b, const Vertex3& c, const Vertex3& s)
        : o_(o), a_(a), b_(b), c_(c), s_(s) {}

    static constexpr Span3 undef() { return Span3(); }

    const Vertex3& getOrigin() const { return o_; }
    const Vertex3& getAxisI() const { return a_; }
    const Vertex3& getAxisJ() const { return b_; }
    const Vertex3& getAxisK() const { return c_; }
    const Vertex3& getStep() const { return s_; }

    bool isRightHanded() const {
        if (!isDef(o_.x)) return true;
        const Vertex3 ab(a_.y * b_.z - a_.z * b_.y, a_.z * b_.x - a_.x * b_.z, a_.x * b_.y - a_.y * b_.x);
        return ab.x * c_.x + ab.y * c_.y + ab.z * c_.z > 0;
    }

    Vertex3 unmapVector(const Vertex3& p) const { return a_ * (p.x * s_.x) + b_ * (p.y * s_.y) + c_ * (p.z * s_.z); }
    Vertex3 unmap(const Vertex3& p) const { return o_ + unmapVector(p); }

    // The index coordinates of a world vector (no origin): solves [s.x·a s.y·b s.z·c]·q = v by Cramer's rule.
    Vertex3 mapVector(const Vertex3& v) const {
        const Vertex3 u = a_ * s_.x, w = b_ * s_.y, t = c_ * s_.z;
        const double det = dot(u, cross(w, t));
        if (!(det != 0) || !isDef(det)) return Vertex3::undef();
        return Vertex3(dot(v, cross(w, t)) / det, dot(u, cross(v, t)) / det, dot(u, cross(w, v)) / det);
    }
    Vertex3 map(const Vertex3& p) const { return mapVector(p - o_); }

    friend constexpr bool operator==(const Span3&, const Span3&) = default;

private:
    static Vertex3 cross(const Vertex3& p, const Vertex3& q) {
        return Vertex3(p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x);
    }
    static double dot(const Vertex3& p, const Vertex3& q) { return p.x * q.x + p.y * q.y + p.z * q.z; }

    Vertex3 o_ = Vertex3::undef();
    Vertex3 a_ = Vertex3::unitX();
    Vertex3 b_ = Vertex3::unitY();
    Vertex3 c_ = Vertex3::unitZ();
    Vertex3 s_ = Vertex3(1.0, 1.0, 1.0);
};

inline CArchive& operator<<(CArchive& ar, const Span3& s) {
    return ar << s.getOrigin() << s.getAxisI() << s.getAxisJ() << s.getAxisK() << s.getStep();
}
inline CArchive& operator>>(CArchive& ar, Span3& s) {
    Vertex3 o, a, b, c, st;
    ar >> o >> a >> b >> c >> st;
    s = Span3(o, a, b, c, st);
    return ar;
}
