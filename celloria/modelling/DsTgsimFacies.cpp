/*
 * Keeps one facies band as an inner and an outer polygon with spline copies built on demand, and
 * turns the pair into a two-row grid surface. Each polygon has a cache pointer and a mutable valid
 * flag. Edits that replace or drop points clear the flag, while translate, rotate and expand move
 * a valid cache along with its polygon so it stays usable. getSplinePolygon rebuilds a cache from
 * a duplicate of its polygon, and the draw getters and getFaciesSurface read through it. Copying
 * and loading go through copyValues and serialize, which rebuild or drop the caches rather than
 * storing them.
 */
#include "celloria/modelling/DsTgsimFacies.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "host/grid2d/PointValGrid2.h"
#include "host/shapes/Polygon3.h"

#include <utility>

namespace {

// A new polygon with the points of `polygon`; null for null.
shared::Ptr<Polygon3> duplicateOrNull(const shared::Ptr<Polygon3>& polygon) {
    return polygon ? Polygon3::duplicate(polygon.get()) : shared::Ptr<Polygon3>();
}

}  // namespace

DsTgsimFacies::DsTgsimFacies() = default;
DsTgsimFacies::~DsTgsimFacies() = default;

// The initializer order follows the member declaration order, so each valid flag reads the cache
// built just before it; a source flagged valid but holding a null cache yields a copy flagged
// invalid.
DsTgsimFacies::DsTgsimFacies(const DsTgsimFacies& other)
    : innerPolygon_(duplicateOrNull(other.innerPolygon_)),
      outerPolygon_(duplicateOrNull(other.outerPolygon_)),
      innerSpline_(other.innerSplineValid_ ? duplicateOrNull(other.innerSpline_) : shared::Ptr<Polygon3>()),
      innerSplineValid_(other.innerSplineValid_ && innerSpline_),
      outerSpline_(other.outerSplineValid_ ? duplicateOrNull(other.outerSpline_) : shared::Ptr<Polygon3>()),
      outerSplineValid_(other.outerSplineValid_ && outerSpline_) {
    copyValues(other);
}

DsTgsimFacies& DsTgsimFacies::operator=(const DsTgsimFacies& other) {
    // Without the self-check, copyValues would still be harmless, but the early return skips
    // needless pointer reassignments.
    if (this == &other) return *this;
    innerPolygon_ = other.innerPolygon_;
    outerPolygon_ = other.outerPolygon_;
    innerSpline_ = other.innerSpline_;
    innerSplineValid_ = other.innerSplineValid_;
    outerSpline_ = other.outerSpline_;
    outerSplineValid_ = other.outerSplineValid_;
    copyValues(other);
    return *this;
}

// Shared by the copy constructor and assignment for every field that is not a polygon or a cache,
// so the two paths cannot drift apart.
void DsTgsimFacies::copyValues(const DsTgsimFacies& other) {
    faciesCode_ = other.faciesCode_;
    innerCenterDist_ = other.innerCenterDist_;
    outerCenterDist_ = other.outerCenterDist_;
    fraction_ = other.fraction_;  // the copy's stamp is 0
    fractionType_ = other.fractionType_;
    useManual_ = other.useManual_;
    trustFraction_ = other.trustFraction_;
}

// Code, fraction, fraction type and the manual and trust switches are left as they were.
void DsTgsimFacies::clear() {
    innerCenterDist_ = 3.4028234663852886e38;
    outerCenterDist_ = 3.4028234663852886e38;
    innerPolygon_.reset();
    outerPolygon_.reset();
    innerSpline_.reset();
    outerSpline_.reset();
    innerSplineValid_ = false;
    outerSplineValid_ = false;
}

void DsTgsimFacies::invalidateSpline(bool inner) { (inner ? innerSplineValid_ : outerSplineValid_) = false; }

shared::Ptr<Polygon3> DsTgsimFacies::getInnerPolygon() const { return innerPolygon_; }
shared::Ptr<Polygon3> DsTgsimFacies::getOuterPolygon() const { return outerPolygon_; }

// The old cache pointer is kept but flagged invalid, so the next spline request rebuilds it from
// the new polygon.
void DsTgsimFacies::setInnerPolygon(shared::Ptr<Polygon3> polygon) {
    innerPolygon_ = std::move(polygon);
    innerSplineValid_ = false;
}

void DsTgsimFacies::setOuterPolygon(shared::Ptr<Polygon3> polygon) {
    outerPolygon_ = std::move(polygon);
    outerSplineValid_ = false;
}

// A const method that writes the mutable cache and flag. It checks the cache pointer as well as
// the flag, so a valid flag with a null cache still triggers a rebuild.
shared::Ptr<Polygon3> DsTgsimFacies::getSplinePolygon(bool inner) const {
    const shared::Ptr<Polygon3>& polygon = inner ? innerPolygon_ : outerPolygon_;
    shared::Ptr<Polygon3>& cache = inner ? innerSpline_ : outerSpline_;
    bool& valid = inner ? innerSplineValid_ : outerSplineValid_;
    if (!polygon) return {};
    if (!valid || !cache) {
        // Interpolation runs on a duplicate, so the drawn polygon itself keeps its points.
        shared::Ptr<Polygon3> smooth = Polygon3::duplicate(polygon.get());
        smooth->interpolate(true, 0.0, nullptr);
        cache = std::move(smooth);
        valid = true;
    }
    return cache;
}

shared::Ptr<Polygon3> DsTgsimFacies::getInnerDrawPolygon(bool spline) const {
    return spline ? getSplinePolygon(true) : innerPolygon_;
}

shared::Ptr<Polygon3> DsTgsimFacies::getOuterDrawPolygon(bool spline) const {
    return spline ? getSplinePolygon(false) : outerPolygon_;
}

void DsTgsimFacies::setAt(const Vertex3& point, int index, bool inner) {
    const shared::Ptr<Polygon3>& polygon = inner ? innerPolygon_ : outerPolygon_;
    // The flag is cleared only when the polygon's own setAt returns true.
    if (!polygon || !polygon->setAt(index, point)) return;
    invalidateSpline(inner);
}

void DsTgsimFacies::translate(const Vertex3& shift, bool inner) {
    const shared::Ptr<Polygon3>& polygon = inner ? innerPolygon_ : outerPolygon_;
    if (!polygon) return;
    polygon->translate(shift);
    const shared::Ptr<Polygon3>& cache = inner ? innerSpline_ : outerSpline_;
    // The cache is moved only while valid; an invalid one is rebuilt from the moved polygon
    // anyway.
    if ((inner ? innerSplineValid_ : outerSplineValid_) && cache) cache->translate(shift);
}

void DsTgsimFacies::rotate(const Angle& angle, const Vertex2& centre) {
    if (innerPolygon_) innerPolygon_->rotate(angle, centre);
    if (outerPolygon_) outerPolygon_->rotate(angle, centre);
    // Neither valid flag is cleared here, because each valid cache is turned the same way as its
    // polygon.
    if (innerSplineValid_ && innerSpline_) innerSpline_->rotate(angle, centre);
    if (outerSplineValid_ && outerSpline_) outerSpline_->rotate(angle, centre);
}

void DsTgsimFacies::expand(double factor, const Vertex3& centre, bool inner) {
    const shared::Ptr<Polygon3>& polygon = inner ? innerPolygon_ : outerPolygon_;
    if (!polygon) return;
    polygon->scale(factor, centre);
    const shared::Ptr<Polygon3>& cache = inner ? innerSpline_ : outerSpline_;
    if ((inner ? innerSplineValid_ : outerSplineValid_) && cache) cache->scale(factor, centre);
}

// Both polygons are always processed; the first one changing does not skip the second.
bool DsTgsimFacies::removeSelectedPoints() {
    bool changed = false;
    if (innerPolygon_ && innerPolygon_->removeSelectedPoints()) {
        innerSplineValid_ = false;
        changed = true;
    }
    if (outerPolygon_ && outerPolygon_->removeSelectedPoints()) {
        outerSplineValid_ = false;
        changed = true;
    }
    return changed;
}

void DsTgsimFacies::switchInnerOuter() {
    std::swap(innerCenterDist_, outerCenterDist_);
    std::swap(innerPolygon_, outerPolygon_);
    // Caches and flags swap together with the polygons, so each cache still belongs to its own
    // polygon.
    std::swap(innerSpline_, outerSpline_);
    std::swap(innerSplineValid_, outerSplineValid_);
}

shared::Ptr<ValGrid2> DsTgsimFacies::getFaciesSurface(double outerValue, double innerValue, bool spline) const {
    const shared::Ptr<Polygon3> innerDraw = getInnerDrawPolygon(spline);
    const shared::Ptr<Polygon3> outerDraw = getOuterDrawPolygon(spline);
    if (!innerDraw || !outerDraw || innerDraw->getSize() < 2 || outerDraw->getSize() < 2) return {};
    const shared::Ptr<Polygon3> inner = Polygon3::duplicate(innerDraw.get());
    // The inner line is completed first, so the outer line must be completed against this
    // untouched copy, not against the already enlarged inner line.
    const shared::Ptr<Polygon3> innerOriginal = Polygon3::duplicate(innerDraw.get());
    const shared::Ptr<Polygon3> outer = Polygon3::duplicate(outerDraw.get());
    // Each line gains, for every interior point of the other, its own point closest to it, so that the two
    // rows pair up across the band.
    const auto complete = [](Polygon3& target, const Polygon3& source) {
        // Only interior points are matched (i from 1 to size − 2); end points are skipped. For
        // example, an inner line of 4 points and an outer line of 5 gain 3 and 2 points, giving 7
        // each, provided every lookup finds a segment.
        for (int i = 1; i + 1 < source.getSize(); ++i) {
            int segment = -1;
            const Vertex3 closest = target.getClosest3(source.getAt(i), 1.0, segment);
            // A negative segment means no closest point was found, so nothing is inserted and the
            // counts may end up unequal.
            if (segment >= 0) target.insertAt(segment + 1, closest);
        }
    };
    complete(*inner, *outer);
    complete(*outer, *innerOriginal);
    const int n = inner->getSize();
    // Unequal counts cannot be paired column by column, so no surface is made.
    if (n != outer->getSize()) return {};
    const bool closed = inner->isClosed();
    // Only the inner polygon's closedness decides the extra column. With n = 7 and a closed inner
    // line, the grid is 8 × 2.
    shared::Ptr<PointValGrid2> grid = PointValGrid2::create(Index2(closed ? n + 1 : n, 2));
    if (!grid) return {};
    const auto setColumn = [&](int column, int point) {
        const Vertex3 a = inner->getAt(point), b = outer->getAt(point);
        grid->setNodePoint(Index2(column, 0), Vertex3(a.x, a.y, innerValue));
        grid->setNodePoint(Index2(column, 1), Vertex3(b.x, b.y, outerValue));
    };
    for (int i = 0; i < n; ++i) setColumn(i, i);
    if (closed) setColumn(n, 0);
    return grid;
}

// Each setter passes on what assignChanged returns; the code is narrowed to int32_t to match the
// stored field.
bool DsTgsimFacies::setFaciesCode(int code) { return assignChanged(faciesCode_, static_cast<int32_t>(code)); }
bool DsTgsimFacies::setInnerCenterDist(double distance) { return assignChanged(innerCenterDist_, distance); }
bool DsTgsimFacies::setOuterCenterDist(double distance) { return assignChanged(outerCenterDist_, distance); }
bool DsTgsimFacies::setFractionType(DsFraction::FractionType type) { return assignChanged(fractionType_, type); }
bool DsTgsimFacies::useManual(bool value) { return assignChanged(useManual_, value); }
bool DsTgsimFacies::trustFraction(bool value) { return assignChanged(trustFraction_, value); }

void DsTgsimFacies::serialize(CArchive& ar) {
    const int version = serializeVersionChecked(ar, currentVersion);
    serializeThroughCopy(ar, *this, [&](DsTgsimFacies& record) {
        if (ar.IsStoring()) {
            // The write order must match the read order below field for field.
            ar << record.faciesCode_ << record.innerCenterDist_ << record.outerCenterDist_;
            // A facies not drawn yet has no polygon: an empty one stands in, as a load would give.
            const shared::Ptr<Polygon3> empty = Polygon3::create();
            (record.innerPolygon_ ? record.innerPolygon_ : empty)->Serialize(ar);
            (record.outerPolygon_ ? record.outerPolygon_ : empty)->Serialize(ar);
            record.fraction_.serialize(ar, true);
            // The enum goes through an unsigned so that serializeValue writes a fixed-width
            // uint32.
            unsigned type = static_cast<unsigned>(record.fractionType_);
            serializeValue(ar, type);
            serializeValue(ar, record.useManual_);
            serializeValue(ar, record.trustFraction_);
            // Returning here keeps the load branch from running on a storing archive.
            return;
        }
        ar >> record.faciesCode_ >> record.innerCenterDist_ >> record.outerCenterDist_;
        // New polygons are made before any read, so a version-0 record still ends with two empty
        // polygons.
        record.innerPolygon_ = Polygon3::create();
        record.outerPolygon_ = Polygon3::create();
        if (version >= 1) {
            record.innerPolygon_->Serialize(ar);
            record.outerPolygon_->Serialize(ar);
        }
        // Before version 2 the fraction, its type and both switches are not read.
        if (version >= 2) {
            record.fraction_.serialize(ar, true);
            unsigned type = 0;
            serializeValue(ar, type);
            record.fractionType_ = static_cast<DsFraction::FractionType>(static_cast<int32_t>(type));
            serializeValue(ar, record.useManual_);
            serializeValue(ar, record.trustFraction_);
        }
        // The polygons were replaced, so any cache from before the load is dropped.
        record.innerSpline_.reset();
        record.outerSpline_.reset();
        record.innerSplineValid_ = false;
        record.outerSplineValid_ = false;
    });
}

bool insertTgsimFacies(DsTgsimFaciesVector& vector, int index, const DsTgsimFacies& facies) {
    // The negative test comes first, so the cast to size_t never sees a negative index.
    if (index < 0 || static_cast<size_t>(index) > vector.size()) return false;
    vector.insert(vector.begin() + index, facies);
    return true;
}
