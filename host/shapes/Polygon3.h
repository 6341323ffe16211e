#pragma once
// A polyline through its points in order (a Points3 with the same attributes), e.g. a well path.
// Not thread-safe for writes; concurrent reads are safe.
#include "host/shapes/Points3.h"

class Polygon3 : public Points3 {
    DECLARE_DYNAMIC(Polygon3)
    CELLORIA_IDENTITY(Polygon3, Points3)
public:
    static shared::Ptr<Polygon3> create();
    static shared::Ptr<Polygon3> duplicate(const Shared* object);
    Shared* duplicate() const override { return new Polygon3(*this); }

    // The position of the polyline point nearest to p as a fractional point index (segment n at fraction
    // f gives n + f; the first of equally near positions), when that point lies within `tolerance` of p;
    // UNDEF_DOUBLE otherwise, for an undefined p and for a polyline without points. A polyline of one point
    // is that point.
    double getClosestIndex(const Vertex3& p, double tolerance) const;
    // Sum of the segment lengths; 0 for fewer than two points.
    double getLength() const;

protected:
    Polygon3() = default;
    Polygon3(const Polygon3& other) = default;
    ~Polygon3() override = default;
};
