#pragma once
// A turn between body axes and world axes given by three axis vectors (the body's x, y and z in world
// coordinates). getRotated turns a body point into world axes, getWorld a world point into body axes; with
// orthogonal axes each is the other's inverse (the transpose). A value type; const members are thread-safe.
#include "host/geometry/Vertex3.h"

class RotationMatrix {
public:
    // Identity axes.
    RotationMatrix() = default;

    // Each axis is normalised; a zero axis is kept as it is (the turn then loses that direction).
    void setCoordinateSystem(const Vertex3& x, const Vertex3& y, const Vertex3& z);

    const Vertex3& getAxis(int n) const { return axes_[n < 0 ? 0 : (n > 2 ? 2 : n)]; }
    // Body point to world axes: x axis * p.x + y axis * p.y + z axis * p.z.
    Vertex3 getRotated(const Vertex3& p) const;
    // World point to body axes: the point's component along each axis.
    Vertex3 getWorld(const Vertex3& p) const;

private:
    Vertex3 axes_[3] = {Vertex3::unitX(), Vertex3::unitY(), Vertex3::unitZ()};
};
