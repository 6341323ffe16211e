#pragma once
// A plane in space: a point on it and a normal. The half-space "behind" the plane is n . (x - point) <= 0.
//
// Undefined: a default-constructed plane has an undefined point and normal. A value type; thread-safe.
#include "host/geometry/Vertex3.h"
#include "host/geometry/Window3.h"

#include <vector>

class Plane3 {
public:
    Plane3() = default;
    Plane3(const Vertex3& point, const Vertex3& normal) : point_(point), normal_(normal) {}

    const Vertex3& getPoint() const { return point_; }
    const Vertex3& getNormal() const { return normal_; }
    // Moves the plane to pass through `point`, keeping its normal.
    void setPoint(const Vertex3& point) { point_ = point; }

    // The average plane of four points (a cell face): point = their centroid, normal = the unit vector
    // opposite to the area-weighted right-hand normal of the polygon p0, p1, p2, p3, so that a face listed
    // with its right-hand normal into the cell gets the normal out of it and the cell lies behind the plane.
    // A non-planar face gets its average orientation. A polygon without area gives the zero normal and
    // false; an undefined point gives the undefined point and normal and false.
    static bool findAveragePlane(const Vertex3& p0, const Vertex3& p1, const Vertex3& p2, const Vertex3& p3,
                                 Vertex3& point, Vertex3& normal);

    // The least-squares plane through the points: point = their centroid, normal = the unit eigenvector of the
    // smallest eigenvalue of their centred scatter matrix. Under 3 or collinear points still give a unit normal
    // (one perpendicular to the points' spread); no points give an undefined plane.
    static Plane3 createBestFitPlane(const std::vector<Vertex3>& points);

    // Unsigned distance of a point from the plane (signed when `signedDistance`: positive in front).
    double getDistance(const Vertex3& p, bool signedDistance) const;
    // Whether the point lies behind the plane: n . (p - point) <= 0.
    bool isBehind(const Vertex3& p) const;
    // Whether the normal is within `tolerance` of vertical: 1 - |n · z| / |n| < tolerance. False for a zero or
    // undefined normal.
    bool isAlmostHorizontal(double tolerance) const;
    // Whether the segment from a to b meets the plane (an end on the plane counts).
    bool intersects(const Vertex3& a, const Vertex3& b) const;
    // Whether the plane meets the box (a corner on the plane counts): its eight corners are not all strictly on
    // one side. False for an undefined box, point or normal.
    bool intersects(const Window3& box) const;

private:
    Vertex3 point_;
    Vertex3 normal_;
};
