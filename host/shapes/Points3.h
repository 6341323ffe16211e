#pragma once
// An ordered set of points (x, y, z) in the grid's length unit, each carrying a row of double attributes
// (columns added with addAttribute; a new point or column starts undefined). Attribute codes -1, -2 and -3
// name the coordinates x, y and z. Every read outside the points or the columns gives the undefined value
// (UNDEF_DOUBLE, the undefined Vertex3). The host may attach user data (UserDataContainer). Not thread-safe for writes; concurrent reads are safe.
#include "host/base/UserDataContainer.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/shapes/Shape.h"
#include "host/util/Vectors.h"

#include <vector>

class StatDesc;

class Points3 : public Shape, public UserDataContainer {
    DECLARE_DYNAMIC(Points3)
    CELLORIA_IDENTITY(Points3, Shape)
public:
    static constexpr int ATTR_X = -1;
    static constexpr int ATTR_Y = -2;
    static constexpr int ATTR_Z = -3;

    static shared::Ptr<Points3> create();
    static shared::Ptr<Points3> duplicate(const Shared* object);
    Shared* duplicate() const override { return new Points3(*this); }

    int getSize() const { return static_cast<int>(points_.size()); }
    int getNoPoints() const { return getSize(); }
    // Appends a point; its attributes are undefined.
    void push_back(const Vertex3& point);
    // Appends the point unless an equal point (all three coordinates equal) is present; true when appended.
    bool push_back_unique(const Vertex3& point);
    // Orders the points (with their attributes) by their projection on `direction`, ascending; points of equal
    // projection, or with an undefined one, keep their order, the undefined ones last.
    void sortAlongVector(const Vertex3& direction);
    void clear();
    // Appends the points of `other` (without attributes) from its last to its first.
    void appendReverse(const Points3& other);

    // A new attribute column, every value undefined; returns its index.
    int addAttribute(const CString& name);
    int getNoAttributes() const { return static_cast<int>(names_.size()); }
    // The name of a column; empty outside the columns.
    CString getAttributeName(int attribute) const;
    // The index of the first column of that name; -1 when none. Every column holds numbers, integer ones
    // (type 2) as doubles, so the type is accepted and does not narrow the search.
    int getAttrIndexOf(const CString& name, int type) const;

    // The points as one contiguous array of getSize() entries (not to be read when empty); valid until
    // the next change of the point set.
    const Vertex3* getData() const { return points_.data(); }
    // Moves every point by `shift`; an undefined coordinate stays undefined.
    void translate(const Vertex3& shift);

    // Point i.
    Vertex3 getAt(int i) const;
    // The index of the point closest to `point` in plan (x, y; the first of equal ones); UNDEF_INT for an
    // undefined point or when no point has defined x and y.
    int getClosestIndex2(const Vertex2& point) const;
    // Attribute value (or coordinate, for a negative code) of point i.
    double getAt(int attribute, int i) const;
    // False (nothing changed) outside the points or the columns.
    bool setAt(int attribute, int i, double value);
    // Linear in t between points floor(t) and floor(t) + 1 (t an index along the points, 0 .. size - 1,
    // fraction included); undefined for t outside that range or an undefined value at either end.
    double getInterpolatedAt(int attribute, double t) const;
    // Point i with z taken from the attribute (a negative code: the point as it is).
    Vertex3 getVertex3At(int attribute, int i) const;

    // Offers every defined z to the statistics (StatDesc::offer, so its log flag holds). True when one was
    // offered.
    bool findStatDesc(StatDesc& stats) const;

    // Box of the points whose three coordinates are defined; undefined without one.
    Window3 getLimit() const override;

protected:
    Points3() = default;
    Points3(const Points3& other) = default;
    ~Points3() override = default;

    std::vector<Vertex3> points_;
    std::vector<CString> names_;
    std::vector<DoubleVector> attributes_;  // one column per attribute, one entry per point
};
