#pragma once
// A straight line in the map plane through A and B (a segment when read as one). Value type.
// Host choice: `intersect` with the segment flag accepts only a crossing within both segments, ends
// included; parallel lines never intersect.
#include "host/geometry/Vertex2.h"

#include <cmath>

class Line2 {
public:
    Line2(const Vertex2& a, const Vertex2& b) : a_(a), b_(b) {}
    // Through a point along a direction (B = point + direction).
    static Line2 fromDirection(const Vertex2& point, const Vertex2& direction) {
        return Line2(point, Vertex2(point.x + direction.x, point.y + direction.y));
    }

    const Vertex2& getA() const { return a_; }
    const Vertex2& getB() const { return b_; }
    double getLength() const { return std::hypot(b_.x - a_.x, b_.y - a_.y); }

    // The crossing point of the two lines; false for parallel lines, and with `segments` when the crossing
    // lies outside either segment.
    bool intersect(const Line2& other, Vertex2& point, bool segments) const {
        const double rx = b_.x - a_.x, ry = b_.y - a_.y;
        const double sx = other.b_.x - other.a_.x, sy = other.b_.y - other.a_.y;
        const double den = rx * sy - ry * sx;
        if (den == 0.0 || !std::isfinite(den)) return false;
        const double qx = other.a_.x - a_.x, qy = other.a_.y - a_.y;
        const double t = (qx * sy - qy * sx) / den;
        const double u = (qx * ry - qy * rx) / den;
        constexpr double kEndTolerance = 1e-9;
        if (segments &&
            (t < -kEndTolerance || t > 1.0 + kEndTolerance || u < -kEndTolerance || u > 1.0 + kEndTolerance))
            return false;
        point = Vertex2(a_.x + t * rx, a_.y + t * ry);
        return true;
    }

private:
    Vertex2 a_;
    Vertex2 b_;
};
