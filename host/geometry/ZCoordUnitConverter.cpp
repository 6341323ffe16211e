#include "host/geometry/ZCoordUnitConverter.h"

const ZCoordUnitConverter* ZCoordUnitConverter::instance() {
    static const ZCoordUnitConverter converter;
    return &converter;
}

Vertex3 ZCoordUnitConverter::computeScaledCrossProductInXYUnit(const Vertex3& a, const Vertex3& b) const {
    const double s = getZScale();
    const Vertex3 p(a.x, a.y, a.z * s), q(b.x, b.y, b.z * s);
    return cross(p, q);
}
