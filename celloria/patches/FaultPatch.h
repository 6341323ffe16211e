#pragma once
// One piece of an interpreted fault: integer index triples (i, j, k) in a survey's index space and the
// survey frame ("span") that maps them to world coordinates. Vertices, triangles, normals, the surface normal
// and the index box are derived on demand and dropped by every change of the geometry (a touch).
// With an undefined span the index triples are the world coordinates.
//
// Triangles come from a Delaunay triangulation of the vertices projected onto their least-squares plane,
// trimmed along the outline; a triangulation that fails (too few or degenerate vertices, a failing
// triangulator) leaves the patch without triangles and normals and is tried again on the next query.
// Angles are radians. Vertex, normal and triangle numbers outside 0 .. size - 1 give the undefined value.
// Not thread-safe: even const queries fill the derived data.
#include "celloria/Export.h"
#include "celloria/patches/PatchBase.h"
#include "host/base/AttrManager.h"
#include "host/base/PtrVector.h"
#include "host/geometry/Span3.h"
#include "host/geometry/Windex3.h"
#include "platform/mfc/CString.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CStdioFile;
class Polygons3;
class SurfacePatch;

namespace patchfile {
// One element of a patch file: keys compared exactly (PatchFileReader.h reads them).
using SgeElement = std::map<std::string, CString>;
}  // namespace patchfile

class CELLORIA_API FaultPatch : public PatchBase {
    DECLARE_SERIAL(FaultPatch)
    CELLORIA_IDENTITY(FaultPatch, PatchBase)
public:
    class AttrManager : public attr::Manager<FaultPatch> {};
    static constexpr unsigned currentVersion = 1;
    static AttrManager* getAttrManagerStatic();
    attr::ManagerBase* getAttrManager() const override { return getAttrManagerStatic(); }

    FaultPatch();
    FaultPatch(const FaultPatch& other);
    static shared::Ptr<FaultPatch> create() { return shared::Ptr<FaultPatch>(new FaultPatch); }
    static shared::Ptr<Shared> createShared() { return shared::Ptr<Shared>(new FaultPatch); }
    Shared* duplicate() const override { return new FaultPatch(*this); }
    static shared::Ptr<FaultPatch> duplicate(const Shared* object);

    void Serialize(CArchive& ar) override;

    bool initializeFromPatch(const PatchBase* patch) override;

    // A new patch with the data of a legacy surface patch: span, azimuth, dip, the stored limits, mean input,
    // size, trace value, indexes and its "selected" as the selected flag (the agent count is not carried over).
    // Null for null.
    static shared::Ptr<FaultPatch> createFromSurfacePatch(const SurfacePatch* patch);
    // The patches of a patch file, read from the file's current position (PatchFileReader.h): false ("Format
    // error") when the header is missing or has no "Version"; otherwise true with every patch read appended to
    // `patches` in file order (those read before a bad line stay).
    static bool createFromFile(CStdioFile& file, PtrVector<PatchBase>& patches);
    // One patch of a patch element in the survey frame `span`, or null (reported in the message log).
    static shared::Ptr<FaultPatch> createFromSgeElement(const patchfile::SgeElement& element, const Span3& span);

    Vertex3 getVertex(int index) const override;
    Vertex3 getNormal(int index) const override;
    Index3 getTriangle(int index) const override;
    int getVertexSize() const override;
    int getNormalsSize() const override;
    int getTrianglesSize() const override;
    Vertex3 getSurfaceNormal() const override;
    Vertex3 getCenter() const override;
    Window3 getLimits() const override { return limits_; }
    double getInternalAzimuth() const override { return azimuth_; }
    double getInternalDip() const override { return dip_; }
    double getSize() const override { return surfSize_; }
    Window1 getAttributeRange(int attribute) const override;
    // Removes the vertices above `upper` or the upper surface and below `lower` or the lower surface (an
    // undefined limit or surface value, or a NaN, keeps a vertex); false, nothing changed, when none goes.
    bool cut(double upper, double lower, const Surface* upperSurface, const Surface* lowerSurface) override;
    bool isEmpty() const override { return verticeIndexes_.empty(); }

    // The two in-plane axes of the inertia ellipsoid, longest first, scaled by the patch's extent along them;
    // (unitX, unitY) for fewer than 3 vertices.
    std::pair<Vertex3, Vertex3> getAxis() const override;
    // Azimuth (0 to 2π, clockwise from north) and dip (0 to π/2) of the plane of the two axes; 0 for a
    // horizontal patch and for axes without a plane (all vertices in one point).
    double getAzimuth() const override;
    double getDip() const override;

    // The polyline where the triangles meet the plane, its points sorted along z (along x or y for an almost
    // horizontal plane). In index space the triangle corners are the index triples and the crossing points
    // are converted to world coordinates. False, with the polyline emptied, when the plane misses; false for a
    // null polyline.
    bool findIntersection(const Plane3& plane, Polygon3* polygon, bool indexSpace) const;
    bool findIntersection(const Plane3& plane, Polygon3* polygon) const override;
    // Contour polylines along the index axis (j or k) most nearly parallel to the normal, every `step` index
    // values, thinned to points at least `spacing` i-steps apart in height. Null for an undefined span or
    // surface normal, and when more than MAX_CONTOUR_PLANES planes would meet the triangles (index ranges that
    // no survey has); an empty set for a step of 0 or less.
    static constexpr int64_t MAX_CONTOUR_PLANES = 1000000;
    shared::Ptr<Polygons3> createPolygons(int step, double spacing) const;

    // Smooths the vertices across the patch plane: each vertex moves to its projection on the best-fit plane
    // plus the distance-weighted mean plane offset of the vertices within `radius` (world units), then back to
    // index triples. A radius that is not positive and finite, or a result outside the index range, leaves the
    // indexes as they are. Touches the patch in every case.
    void smooth(double radius);

    // The selected patches of the list (nulls skipped) merged into one new selected patch, smoothed with
    // radius 80: indexes of later patches first, the last patch's span, sizes and mean inputs summed. Null
    // when nothing is selected, the merged orientation is flat or the merged patch has no surface normal.
    static shared::Ptr<FaultPatch> createMerged(std::vector<FaultPatch*> patches);

    // The inertia ellipsoid of the points: three axes scaled by the points' extent along them, longest first,
    // and the centre (the mean). When the eigen solver fails, the axes follow the strike, the dip and the
    // normal given. False, outputs untouched, for fewer than 3 points.
    static bool getBestFitEllipsoid(const BaseVector<Vertex3>& points, std::vector<Vertex3>& axes, Vertex3& centre,
                                    const Vertex3& normal);
    // The smallest (at most 0) and largest (at least 0) projection of point - centre on the axis.
    static void getMinMaxAlongAxis(const BaseVector<Vertex3>& points, const Vertex3& centre, const Vertex3& axis,
                                   double& min, double& max);

    // The box spanned by the index corners a and b, converted to world coordinates, becomes the limits.
    void setLimits(const Vertex3& a, const Vertex3& b);

    // The persistent attributes.
    const Span3& getSpan() const { return span_; }
    void setSpan(const Span3& span);
    const BaseVector<Index3>& getVerticeIndexes() const { return verticeIndexes_; }
    void setVerticeIndexes(const BaseVector<Index3>& indexes);
    float getMeanInput() const { return meanInputDummy_; }
    float getTraceValue() const { return traceValueDummy_; }
    void setValues(float azimuth, float dip, float meanInput, float surfSize, float traceValue);

    // World coordinates of index coordinates, and the nearest index triple of a world point (0.5 added, then
    // truncated toward zero).
    Vertex3 convertCoords(int i, int j, int k) const;
    Vertex3 convertCoords(const Vertex3& p) const;
    Index3 toSpanCoords(const Vertex3& p) const;
    // Azimuth (0 to 2π) and dip (not negative) in radians of the best-fit plane through the points, in the
    // span's handedness; false when the dip is 0 (e.g. a plane whose normal lies along the first axis).
    static bool computeOrientation(const BaseVector<Vertex3>& points, const Span3& span, double& azimuth, double& dip);
    // The limits from the vertices.
    void updateLimits();

protected:
    ~FaultPatch() override = default;
    void update() const override;

private:
    virtual const std::vector<Index3>& getTriangles() const;
    virtual const std::vector<Vertex3>& getNormals() const;
    virtual const BaseVector<Vertex3>& getVertices() const;

    static bool initAttrManager();
    // The attributes a surface patch shares with a fault patch (its "selected" and agent count stay behind).
    void copySurfacePatchAttributes(const SurfacePatch& patch);
    void doTouch() const;
    void calculateVertices() const;
    Windex3 getLimitsAsWindex3() const;
    void triangulate() const;
    void calculateSurfaceNormal() const;
    void calculateNormals() const;

    // Derived data.
    mutable Vertex3 surfaceNormal_;
    mutable std::vector<Index3> triangles_;
    mutable std::vector<Vertex3> normals_;
    mutable BaseVector<Vertex3> vertices_;
    mutable Windex3 limitsIndexBox_;
    mutable bool normalsComputed_ = false;

    // The attributes, in archive order.
    Span3 span_;
    float azimuth_ = UNDEF_FLOAT;
    float dip_ = UNDEF_FLOAT;
    Window3 limits_;
    float meanInputDummy_ = UNDEF_FLOAT;
    float surfSize_ = UNDEF_FLOAT;
    float traceValueDummy_ = UNDEF_FLOAT;
    BaseVector<Index3> verticeIndexes_;

    static AttrManager* manager_;
    static std::once_flag once_;
};
