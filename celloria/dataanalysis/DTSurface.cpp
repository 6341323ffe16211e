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
    held_ = other.held_;
    surface_ = other.surface_;
    surfaceTag_ = other.surfaceTag_;
    filterN_ = other.filterN_;
    filterRandom_ = other.filterRandom_;
    maxPoints_ = other.maxPoints_;
}

void DTSurface::setSurface(const Surface* surface, bool hold) const {
    if (hold && surface)
        held_ = surface;
    else if (held_.get() != surface)
        held_ = nullptr;
    surface_ = surface;
}

bool DTSurface::setSurfaceTag(const UniqueTag& tag) { return assignChanged(surfaceTag_, tag); }
bool DTSurface::filterN(bool use) { return assignChanged(filterN_, use); }
bool DTSurface::filterRandom(bool use) { return assignChanged(filterRandom_, use); }
bool DTSurface::setMaxPoints(int count) { return assignChanged(maxPoints_, count); }

bool DTSurface::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTSurface* o = narrow(&other);
    if (!o || !isTrendEqualTo(*o, mode) || surfaceTag_ != o->surfaceTag_) return false;
    return mode != COMPARE_ALL ||
           (filterN_ == o->filterN_ && filterRandom_ == o->filterRandom_ && maxPoints_ == o->maxPoints_);
}

float DTSurface::trendAt(const Vertex3& point) const {
    const double s = surface_->interpolate(Vertex2(point.x, point.y), nullptr, nullptr);
    if (!isDef(s)) return UNDEF_FLOAT;
    return scale(doubleToFloat(s));
}

float DTSurface::transform(float value, const Vertex3& point, const Index3&) const {
    if (!surface_) return value;
    const float trend = trendAt(point);
    return isDef(trend) ? value - trend : UNDEF_FLOAT;
}

float DTSurface::backTransform(float value, const Vertex3& point, const Index3&) const {
    if (!surface_) return value;
    const float trend = trendAt(point);
    return isDef(trend) ? value + trend : UNDEF_FLOAT;
}

void DTSurface::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, 1);
    if (version >= 1) {
        DT2D3DTrend::Serialize(ar);
    } else {
        DataTransformation::Serialize(ar);
        resetTrend();
    }
    if (ar.IsStoring())
        ar << surfaceTag_;
    else
        ar >> surfaceTag_;
    serializeValue(ar, filterN_);
    serializeValue(ar, filterRandom_);
    serializeValue(ar, maxPoints_);
}
