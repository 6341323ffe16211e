#pragma once
// A straight segment in space from a start point to an end point. The default segment has undefined ends.
// A value type; thread-safe.
#include "host/geometry/Vertex3.h"

class Line3 {
public:
    Line3() = default;
    Line3(const Vertex3& start, const Vertex3& end) : start_(start), end_(end) {}

    const Vertex3& getStart() const { return start_; }
    const Vertex3& getEnd() const { return end_; }

private:
    Vertex3 start_;
    Vertex3 end_;
};
