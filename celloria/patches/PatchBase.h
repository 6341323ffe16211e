#pragma once
// Base of every patch: one triangulated piece of a fault or surface seen through its vertices, triangles and
// vertex normals, plus a selected flag. The base holds no geometry; its queries give neutral (undefined)
// answers that concrete patches replace. Derived data are lazy: the touched flag marks triangles and normals
// stale, and the triangle and normal iterator factories call update() first while it is set.
// Vertex, normal and triangle numbers outside 0 .. size - 1 give the undefined value.
#include "celloria/Export.h"
#include "host/base/Storable.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Window1.h"
#include "host/geometry/Window3.h"
#include "host/util/BaseVector.h"

#include <utility>

class Surface;
class Plane3;
class Polygon3;
class Polygons3;

class CELLORIA_API PatchBase : public Storable {
    CELLORIA_IDENTITY(PatchBase, Storable)
public:
    // Relative to a surface: 0 undecided with the centre on it, 1 below, 2 above, 3 crossing or undefined.
    enum GeomPosition { GEOM_UNDECIDED = 0, GEOM_BELOW = 1, GEOM_ABOVE = 2, GEOM_CROSSING = 3 };
    enum HorizGeomPosition { HORIZ_OUTSIDE = 0, HORIZ_PARTLY_INSIDE = 1, HORIZ_INSIDE = 2 };

    // The three iterators: an index and the patch; every access goes through the patch's virtual query.
    template <class Value, Value (PatchBase::*Get)(int) const, int (PatchBase::*Size)() const>
    class Iterator {
    public:
        Iterator(const PatchBase& patch, int index) : index_(index), patch_(&patch) {}
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Value operator*() const { return (patch_->*Get)(index_); }
        Value at(unsigned long i) const { return (patch_->*Get)(static_cast<int>(i)); }
        int size() const { return (patch_->*Size)(); }
        bool empty() const { return size() == 0; }
        const PatchBase& getPatch() const { return *patch_; }
        bool operator==(const Iterator& other) const { return patch_ == other.patch_ && index_ == other.index_; }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    protected:
        void setIndex(int index) { index_ = index; }
        int getCurIndex() const { return index_; }

    private:
        int index_;
        const PatchBase* patch_;
    };

    virtual Vertex3 getVertex(int index) const;
    virtual Vertex3 getNormal(int index) const;
    virtual Index3 getTriangle(int index) const;
    virtual int getVertexSize() const;
    virtual int getNormalsSize() const;
    virtual int getTrianglesSize() const;

    using VerticesIterator = Iterator<Vertex3, &PatchBase::getVertex, &PatchBase::getVertexSize>;
    using TriangleNormalsIterator = Iterator<Vertex3, &PatchBase::getNormal, &PatchBase::getNormalsSize>;
    using TrianglesIterator = Iterator<Index3, &PatchBase::getTriangle, &PatchBase::getTrianglesSize>;

    PatchBase() = default;
    PatchBase(const PatchBase& other);

    // A copy of `object` as a patch, or null when it is none.
    static shared::Ptr<PatchBase> duplicate(const Shared* object);
    using Storable::duplicate;

    void Serialize(CArchive& ar) override;

    virtual Vertex3 getSurfaceNormal() const;
    virtual Vertex3 getCenter() const;
    virtual Window3 getLimits() const;
    virtual std::pair<Vertex3, Vertex3> getAxis() const;
    virtual double getInternalAzimuth() const;
    virtual double getInternalDip() const;
    virtual double getAzimuth() const;
    virtual double getDip() const;
    virtual double getSize() const;
    virtual Window1 getAttributeRange(int attribute) const;
    virtual GeomPosition getPositionRelativeTo(const Surface& surface) const;

    virtual VerticesIterator vertices_begin() const;
    virtual VerticesIterator vertices_end() const;
    virtual TriangleNormalsIterator normals_begin() const;
    virtual TriangleNormalsIterator normals_end() const;
    virtual TrianglesIterator triangles_begin() const;
    virtual TrianglesIterator triangles_end() const;

    virtual bool cut(double upper, double lower, const Surface* upperSurface, const Surface* lowerSurface);
    virtual bool findIntersection(const Plane3& plane, Polygon3* polygon) const;
    virtual bool isEmpty() const;
    virtual bool isNonConvexOrHasInternalPoints() const;

    // Whether the vertices (x and y) and the centre lie inside the polygons: 2 all inside, 0 all outside,
    // 1 partly; a patch without vertices is 1 when its centre is inside, else 0.
    HorizGeomPosition getHorizPositionRelativeTo(const Polygons3& polygons) const;

    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }

protected:
    ~PatchBase() override = default;

    virtual bool initializeFromPatch(const PatchBase* patch);
    // The hook in which a subclass rebuilds triangles and normals; it clears the touched flag.
    virtual void update() const {}

    bool isTouched() const { return touched_; }
    void touch(bool touched) const { touched_ = touched; }
    bool verticesIsTouched() const { return verticesTouched_; }
    void setVerticesTouched(bool touched) const { verticesTouched_ = touched; }

    // World point to 2-D coordinates in the patch plane (centre, axes, surface normal) and back.
    void convertToFractureCoord(const Vertex3& point, Vertex2& out) const;
    void convertTo3dCoord(const Vertex2& point, Vertex3& out) const;

    // Whether the outline P0 .. P(n-1) is convex: every corner turns the same way as the one at P0.
    static bool isConvex(const BaseVector<Vertex2>& points);
    // +1 when (a, b, c) turn counter-clockwise or are collinear (determinant rounded to float), else -1.
    static int localDetSignTest(const Vertex2& a, const Vertex2& b, const Vertex2& c);

private:
    bool selected_ = false;
    mutable bool touched_ = true;
    mutable bool verticesTouched_ = true;
};
