#include "celloria/dataanalysis/DTSurface.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/AssignChanged.h"

IMPLEMENT_SERIAL(DTSurface, Storable, 1)
CELLORIA_IDENTITY_ID(DTSurface, "DTSurface")

DTSurface::DTSurface() { setName("2D trend"); }

void DTSurface::copyFrom(const DT2D3DTrend& other) { DT2D3DTrend::copyFrom(other); }

void DTSurface::copyFrom(const DTSurface& other) {
    if (&other == this) return;
    DT2D3DTrend::copyFrom(other);
    PointSearchSettings::operator=(other);
    surface_ = other.surface_;
    surfaceTag_ = other.surfaceTag_;
}

void DTSurface::setSurface(const Surface* surface, bool hold) const { surface_.set(surface, hold); }

bool DTSurface::setSurfaceTag(const UniqueTag& tag) { return assignChanged(surfaceTag_, tag); }

bool DTSurface::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTSurface* o = narrow(&other);
    if (!o || !isTrendEqualTo(*o, mode) || surfaceTag_ != o->surfaceTag_) return false;
    return mode != COMPARE_ALL || isPointSearchEqualTo(*o);
}

float DTSurface::trendAt(const Vertex3& point) const {
    const double s = surface_.get()->interpolate(Vertex2(point.x, point.y), nullptr, nullptr);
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
        ar << surfaceTag_;
    else
        ar >> surfaceTag_;
    serializePointSearch(ar);
}
