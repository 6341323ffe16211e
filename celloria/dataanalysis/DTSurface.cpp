/*
 * Implements the 2D trend step, which interpolates the trend surface at the point's x and y. The
 * trend part scales that value, removes it on the way in and restores it on the way out. The step
 * asks for points because the trend depends on position. The surface link travels with copies,
 * while the archive keeps the tag and the point-search settings after the trend record.
 */
#include "celloria/dataanalysis/DTSurface.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"

IMPLEMENT_SERIAL(DTSurface, Storable, 1)
CELLORIA_IDENTITY_ID(DTSurface, "DTSurface")

DTSurface::DTSurface() { setName("2D trend"); }

// Copying from a plain trend step takes only the trend part; the surface tag, search settings and
// link stay.
void DTSurface::copyFrom(const DT2D3DTrend& other) { DT2D3DTrend::copyFrom(other); }

void DTSurface::copyFrom(const DTSurface& other) {
    if (&other == this) return;
    DT2D3DTrend::copyFrom(other);
    settings_ = other.settings_;
    surface_ = other.surface_;
}

// Const, because the link is mutable run-time state and not a setting.
void DTSurface::setSurface(const Surface* surface, bool hold) const { surface_.set(surface, hold); }

bool DTSurface::setSurfaceTag(const UniqueTag& tag) { return assignChanged(settings_.surfaceTag, tag); }

bool DTSurface::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTSurface* o = narrow(&other);
    if (!o || !isTrendEqualTo(*o, mode)) return false;
    DTSurfaceSettings a = settings_;
    if (mode != COMPARE_ALL) a.search = o->settings_.search;  // the point search counts in full comparisons
    return a == o->settings_;
}

// Called only with a surface set, since transform and backTransform test the link; the point's z
// plays no part.
float DTSurface::trendAt(const Vertex3& point) const {
    const double s = surface_.get()->interpolate(Vertex2(point.x, point.y), nullptr, nullptr);
    // An undefined interpolation is returned as undefined and never reaches the scaling.
    if (!isDef(s)) return UNDEF_FLOAT;
    return scale(doubleToFloat(s));
}

float DTSurface::transform(float value, const Vertex3& point, const Index3&) const {
    return surface_.get() ? removeTrend(value, trendAt(point)) : value;
}

float DTSurface::backTransform(float value, const Vertex3& point, const Index3&) const {
    return surface_.get() ? restoreTrend(value, trendAt(point)) : value;
}

void DTSurface::Serialize(CArchive& ar) {
    serializeTrendPart(ar, Storable::serializeVersion(ar, 1));
    if (ar.IsStoring())
        ar << settings_.surfaceTag;
    else
        ar >> settings_.surfaceTag;
    settings_.search.serialize(ar);
}
