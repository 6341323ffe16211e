#pragma once
// Conversion between the z unit and the x-y length unit of a project. This host keeps z in the x-y unit:
// the scale is 1, so the scaled cross product is the plain cross product. Thread-safe (no state).
#include "host/geometry/Vertex3.h"

class ZCoordUnitConverter {
public:
    static const ZCoordUnitConverter* instance();

    // z multiplied by this gives z in the x-y unit.
    double getZScale() const { return 1.0; }
    // a × b after scaling the z coordinates of a and b to the x-y unit.
    Vertex3 computeScaledCrossProductInXYUnit(const Vertex3& a, const Vertex3& b) const;
};
