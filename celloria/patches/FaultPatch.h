#pragma once
// One piece of an interpreted fault: integer index triples (i, j, k) in a survey's index space and the
// survey frame ("span") that maps them to world coordinates. Vertices, triangles, normals, the surface normal
// and the index box are derived on demand and dropped by every change of the geometry (a touch).
// With an undefined span the index triples are the world coordinates.
#include "celloria/Export.h"
#include "celloria/patches/PatchBase.h"
#include "host/base/AttrManager.h"
#include "host/geometry/Span3.h"
#include "host/geometry/Windex3.h"

#include <mutex>
#include <vector>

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
    bool cut(double upper, double lower, const Surface* upperSurface, const Surface* lowerSurface) override;
    bool isEmpty() const override { return verticeIndexes_.empty(); }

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
    static bool initAttrManager();
    void doTouch() const;
    void calculateVertices() const;
    Windex3 getLimitsAsWindex3() const;

    // Derived data.
    mutable Vertex3 surfaceNormal_;
    mutable std::vector<Index3> triangles_;
    mutable std::vector<Vertex3> normals_;
    mutable std::vector<Vertex3> vertices_;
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
