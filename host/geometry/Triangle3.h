#pragma once
// A triangle in space given by its three vertices a, b, c. Its normal (b - a) x (c - a) follows the
// right-hand rule; the face triangles of a grid cell are ordered so that it points out of the cell.
// A triangle with an undefined coordinate has undefined boxes and normal. A value type; thread-safe.
#include "host/geometry/Line3.h"
#include "host/geometry/Vertex3.h"
#include "host/geometry/Window2.h"
#include "host/geometry/Window3.h"

class Plane3;

class Triangle3 {
public:
    Triangle3() = default;
    Triangle3(const Vertex3& a, const Vertex3& b, const Vertex3& c) : vertices_{a, b, c} {}

    // Vertex n (0..2); the undefined point for another n.
    Vertex3 getVertex(int n) const { return n >= 0 && n < 3 ? vertices_[n] : Vertex3(); }

    // Every coordinate of the three vertices defined.
    bool isDef() const;
    // (b - a) x (c - a): twice the area times the unit normal.
    Vertex3 getNormal() const;
    Window3 getLimit() const;
    // The box of the triangle in the map plane.
    Window2 getLimit2() const;

    // Where the triangle meets the plane: the number of distinct crossing points (0, 1 at a touching corner,
    // 2 across the triangle), `line` running between them (both ends the one point for a count of 1). A
    // triangle lying in the plane sets *inPlane (when given) and gives 3 with `line` unchanged; otherwise
    // *inPlane is cleared. A shared edge gives the same crossing point in both of its triangles. 0 for an
    // undefined triangle.
    int findIntersection(const Plane3& plane, Line3& line, bool* inPlane) const;
    // Whether two closed triangles meet (tolerance 1e-9 of their size). `coplanar` is set when they lie in one
    // plane (then true when they overlap in it); `line` receives the segment between the first two points
    // where an edge of one crosses the other (both ends the one point when there is one), and is left as it
    // was for coplanar or disjoint triangles. False, flag clear, for an undefined or degenerate triangle.
    static bool findIntersection(const Triangle3& a, const Triangle3& b, Line3& line, bool& coplanar);

private:
    Vertex3 vertices_[3];
};

inline bool isAllDef(const Triangle3& triangle) { return triangle.isDef(); }
