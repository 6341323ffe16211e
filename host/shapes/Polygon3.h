#pragma once
// A polyline through its points in order (a Points3 with the same attributes), e.g. a well path or a line
// drawn in map view. It may be closed (the last point joins the first) and every point carries a selected
// flag (false for a new point). Not thread-safe for writes; concurrent reads are safe.
//
// Archive form (Serialize): int32 version 0, the closed flag as one byte, an int32 point count, then x, y and
// z as doubles per point. Attributes and selected flags are not stored; a loaded polygon has none selected
// and no attribute columns. A negative count or one larger than the bytes left throws CArchiveException*
// before anything is resized; a newer version throws sys::NewerVersionException*.
#include "host/geometry/Angle.h"
#include "host/geometry/Vertex2.h"
#include "host/shapes/Points3.h"

class Polygon3 : public Points3 {
    DECLARE_DYNAMIC(Polygon3)
    CELLORIA_IDENTITY(Polygon3, Points3)
public:
    static shared::Ptr<Polygon3> create();
    // A deep copy (points, attributes, flags) when `object` is a Polygon3; null otherwise.
    static shared::Ptr<Polygon3> duplicate(const Shared* object);
    Shared* duplicate() const override { return new Polygon3(*this); }

    // The position of the polyline point nearest to p as a fractional point index (segment n at fraction
    // f gives n + f; the first of equally near positions), when that point lies within `tolerance` of p;
    // UNDEF_DOUBLE otherwise, for an undefined p and for a polyline without points. A polyline of one point
    // is that point.
    double getClosestIndex(const Vertex3& p, double tolerance) const;
    // Sum of the segment lengths; 0 for fewer than two points.
    double getLength() const;

    // Whether the map position lies inside the ring of the points (x, y), the ring closed implicitly whether
    // or not the polygon is: even-odd rule, a position on an edge or a vertex inside. False for fewer than
    // three points or an undefined position.
    bool contains(const Vertex2& p) const;

    bool isClosed() const { return closed_; }
    void setClosed(bool closed) { closed_ = closed; }

    using Points3::setAt;
    // Replaces point i; false, nothing changed, outside the points.
    bool setAt(int i, const Vertex3& point);
    // Inserts a point before index i (0 .. size; size appends), unselected, its attributes undefined.
    // False, nothing changed, for any other index.
    bool insertAt(int i, const Vertex3& point);
    // False outside the points.
    bool isSelected(int i) const;
    bool setSelected(int i, bool selected);
    // Removes every selected point with its attributes; true when a point went.
    bool removeSelectedPoints();

    // Every point moves by the vector.
    void translate(const Vertex3& shift);
    // Every coordinate (x, y and z) becomes centre + (p - centre) * factor.
    void scale(double factor, const Vertex3& centre);
    // Every point turns about the centre in the map plane (Angle::rotate); z stays.
    void rotate(const Angle& angle, const Vertex2& centre);

    // With `spline` set, replaces the points by a Catmull-Rom spline through every point, 8 steps a segment
    // (the end points doubled on an open line; wrapping round when closed, the closing segment included and
    // the first point not repeated). Attributes of the new points are undefined, none is selected. This
    // host uses neither a step length nor split trees: `stepLength` is ignored and `splitTrees` must be
    // null. False, nothing changed, without `spline` or with fewer than two points.
    bool interpolate(bool spline, double stepLength, const void* splitTrees);

    // The nearest point of the polyline to p by 3-D distance with z differences scaled by zScale, and the
    // index of its segment (points k and k + 1; the closing segment of a closed polyline is size - 1). Of
    // equally near segments the lower index. A single point gives that point and segment 0; an empty
    // polyline, or an undefined p, the undefined point and segment -1.
    Vertex3 getClosest3(const Vertex3& p, double zScale, int& segment) const;
    // Splits every segment (the closing one of a closed polyline included) longer than `step` into equal
    // pieces no longer than step, so that no edge is longer than step. New points are unselected, their
    // attributes undefined. The flag is the host's and changes nothing here. A step that is not positive and
    // finite, or a segment with an undefined end, changes nothing. True when a point was added.
    bool refine(double step, bool flag);

    void Serialize(CArchive& ar) override;

protected:
    Polygon3() = default;
    Polygon3(const Polygon3& other) = default;
    ~Polygon3() override = default;

private:
    bool closed_ = false;
    // One flag per point; points appended through Points3::push_back have none yet and count as unselected.
    std::vector<char> selected_;
};
