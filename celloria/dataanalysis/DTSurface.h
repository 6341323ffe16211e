#pragma once
// Step "2D trend": the trend value is the trend surface at the point's x and y. Without a surface values
// pass unchanged; where the surface has no value, or the point is undefined, the result is undefined.
// The surface is attached by the host (setSurface) and not stored; its tag is. A step may keep a reference
// on the surface it points at (hold), and so does each copy of a holding step.
// Archive record: int32 version 1, the trend record (a stored version 0 has the bare base record there
// and loads with scaling none), the surface tag, filter N, filter random (one byte each), max points
// (int32). The point-search settings are kept for the host and not used here.
#include "celloria/dataanalysis/DT2D3DTrend.h"
#include "celloria/dataanalysis/HeldLink.h"
#include "celloria/dataanalysis/PointSearchSettings.h"
#include "host/shapes/Surface.h"

// The settings of a 2D trend beyond the trend part, in the archive's order.
struct DTSurfaceSettings {
    UniqueTag surfaceTag;
    PointSearchValues search;
    bool operator==(const DTSurfaceSettings&) const = default;
};

class CELLORIA_API DTSurface : public DT2D3DTrend, public PointSearchSettings<DTSurfaceSettings> {
    CELLORIA_DT_KIND(DTSurface, DT2D3DTrend)
public:
    // Points the step at `surface` (null: none). With hold set a reference on it is kept; a reference on
    // a surface set before is released once another surface replaces it.
    void setSurface(const Surface* surface, bool hold) const;
    const Surface* getSurface() const { return surface_.get(); }
    const UniqueTag& getSurfaceTag() const { return settings_.surfaceTag; }
    UniqueTag& getSurfaceTag() { return settings_.surfaceTag; }
    bool setSurfaceTag(const UniqueTag& tag);

    const UniqueTag& getDataUniqueTag() const override { return settings_.surfaceTag; }
    bool isEqualTo(const DataTransformation& other, Comparison mode) const override;
    bool isOk() const override { return true; }
    bool needsPoint() const override { return true; }
    float transform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransform(float value, const Vertex3& point, const Index3& cell) const override;

    void Serialize(CArchive& ar) override;

protected:
    DTSurface();
    DTSurface(const DTSurface& other) = default;
    ~DTSurface() override = default;

    using DT2D3DTrend::copyFrom;
    void copyFrom(const DT2D3DTrend& other) override;
    virtual void copyFrom(const DTSurface& other);

private:
    static DTSurface* unconst(const DTSurface* step) { return const_cast<DTSurface*>(step); }
    // The scaled trend at the point; UNDEF_FLOAT where there is none.
    float trendAt(const Vertex3& point) const;

    mutable HeldLink<Surface> surface_;
};
