#pragma once
// Coordinates in a plane given by a normal and a point on it. The in-plane axes are u = the unit vector of
// z × n (horizontal, along the plane's strike) and v = n̂ × u; for a vertical normal u is the x axis.
// findCoordinates gives the components of (p - point) along u and v, so large map offsets cancel before
// the products. A zero or undefined normal gives undefined coordinates. A value type; thread-safe.
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"

class PlaneTransformation {
public:
    PlaneTransformation(const Vertex3& normal, const Vertex3& point);

    // The plane coordinates (u, v) of p; false (and undefined coordinates) when the frame is undefined.
    bool findCoordinates(const Vertex3& p, Vertex2* out) const;

private:
    Vertex3 point_;
    Vertex3 u_;
    Vertex3 v_;
    bool valid_ = false;
};
