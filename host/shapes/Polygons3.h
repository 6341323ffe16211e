#pragma once
// A set of polylines (Polygon3), e.g. fault contours or the closed outlines of map areas.
// `contains` reads each polyline as a closed outline in x and y (the last point joined to the first) and
// tests by the even-odd rule; a point counts as inside the set when it is inside any outline. Outlines of
// fewer than 3 points contain nothing. Null polylines are not stored. Not thread-safe for writes; concurrent
// reads are safe.
#include "host/geometry/Vertex2.h"
#include "host/shapes/Polygon3.h"

#include <vector>

class Polygons3 : public Shape {
    DECLARE_DYNAMIC(Polygons3)
    CELLORIA_IDENTITY(Polygons3, Shape)
public:
    static shared::Ptr<Polygons3> create();
    Shared* duplicate() const override;

    int getSize() const { return static_cast<int>(polygons_.size()); }
    // Polyline i; null outside 0 .. size - 1.
    shared::Ptr<Polygon3> getAt(int i) const;
    // Appends a polyline (shared, not copied); a null one is ignored.
    void add(const shared::Ptr<Polygon3>& polygon);
    // Drops every polyline.
    void clear() { polygons_.clear(); }

    // Whether the point (x and y) lies inside one of the outlines; false for an undefined point.
    bool contains(const Vertex2& point) const;

    Window3 getLimit() const override;
    // The nearest point of any polyline to p (Polygon3::getClosest3, z unscaled, by a scan of every segment;
    // the first polyline of equally near ones), with its polyline and segment when asked for. The undefined
    // point (polyline and segment -1) for an undefined p or a set without points.
    Vertex3 getClosest3(const Vertex3& p, int* polygon, int* segment) const;

protected:
    Polygons3() = default;
    Polygons3(const Polygons3& other);
    ~Polygons3() override = default;

private:
    std::vector<shared::Ptr<Polygon3>> polygons_;
};
