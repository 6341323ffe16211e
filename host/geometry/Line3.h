#pragma once
// A straight segment in space from a start point to an end point. The default segment has undefined ends.
// A value type; thread-safe.
#include "host/geometry/Vertex3.h"

class Line3 {
public:
    Line3() = default;
    Line3(const Vertex3& start, const Vertex3& end) : start_(start), end_(end) {}

    // The parameter t of the point start + t (end - start) at height z; t may lie outside [0, 1] (the line is
    // extended). UNDEF_DOUBLE for a segment of equal end heights or an undefined end or height.
    double getT(double z) const;
    // The point start + t (end - start), extrapolating beyond the ends; undefined for an undefined t or end.
    Vertex3 getVertex(double t) const;

    const Vertex3& getStart() const { return start_; }
    const Vertex3& getEnd() const { return end_; }

    // The exact Euclidean distance between the closest points of two segments (a segment whose ends coincide
    // is a point). The int is the host's and changes nothing here. UNDEF_DOUBLE when an end is undefined.
    static double getDistance3(const Line3& a, const Line3& b, int flag);
    // The Euclidean distance from a point to the nearest point of a segment; UNDEF_DOUBLE when undefined.
    static double getDistance3(const Line3& segment, const Vertex3& point);

private:
    Vertex3 start_;
    Vertex3 end_;
};
