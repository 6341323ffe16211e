/*
 * Removes a trend that varies along one direction: forward, f(direction . point) is subtracted
 * from the value, and back, it is added again. setDirection keeps the direction a unit vector or
 * the undefined vector, and the azimuth and dip getters read that vector back as angles. transform
 * and backTransform share trendAt, so they leave a value unchanged under the same conditions. The
 * copy constructor and copyFrom duplicate the function rather than share it. Serialize writes a
 * zero origin and, on load, shifts the points of a function that was stored with a non-zero
 * origin.
 */
#include "celloria/dataanalysis/DTAlongVector.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "celloria/properties/CellValues.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_SERIAL(DTAlongVector, Storable, 1)
CELLORIA_IDENTITY_ID(DTAlongVector, "DTAlongVector")

namespace {

constexpr double radToDeg = 180.0 / 3.141592653589793;
constexpr double degToRad = 3.141592653589793 / 180.0;
// Shifts of the function's origin below this are left out when an old record is converted.
constexpr double smallestOriginShift = 1e-5;

}  // namespace

DTAlongVector::DTAlongVector() { setName("1D trend"); }

// The function is duplicated, not shared, so editing one step's function leaves the copy's
// function untouched.
DTAlongVector::DTAlongVector(const DTAlongVector& other)
    : DataTransformation(other), PointSearchSettings(other), function_(Function2::duplicate(other.function_.get())) {}

void DTAlongVector::copyFrom(const DTAlongVector& other) {
    if (&other == this) return;
    DataTransformation::copyFrom(other);
    settings_ = other.settings_;
    function_ = Function2::duplicate(other.function_.get());
}

void DTAlongVector::setDirection(const Vertex3& direction) {
    // Scaled by its largest component before the length is taken, so that the squares of a very long or
    // very short vector neither overflow nor vanish.
    const double largest = std::max({std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z)});
    // !(largest > 0.0) also holds when largest is NaN, so a zero vector ends here as well as an
    // undefined one.
    if (!isAllDef(direction) || !(largest > 0.0)) {
        settings_.direction = Vertex3::undef();
        return;
    }
    const Vertex3 scaled = direction / largest;
    // Example: (3, 4, 0) is scaled by 4 to (0.75, 1, 0), whose length is 1.25, which gives (0.6,
    // 0.8, 0).
    settings_.direction = scaled / std::sqrt(dot(scaled, scaled));
}

void DTAlongVector::setDirection(double azimuthDegrees, double dipDegrees) {
    // tan grows without bound toward 90 degrees, so a vertical or steeper dip goes straight to +z
    // instead of through tan.
    if (dipDegrees >= 90.0) {
        settings_.direction = Vertex3::unitZ();
        return;
    }
    const double azimuth = azimuthDegrees * degToRad;
    // Example: azimuth 90 and dip 45 give (1, about 0, 1), which normalises to about (0.707, 0,
    // 0.707); getAzimuthDegrees and getDipDegrees then read back 90 and 45.
    setDirection(Vertex3(std::sin(azimuth), std::cos(azimuth), std::tan(dipDegrees * degToRad)));
}

double DTAlongVector::getDipDegrees() const {
    const Vertex3& d = settings_.direction;
    const double horizontal = std::sqrt(d.x * d.x + d.y * d.y);
    // A vertical direction has no horizontal part to divide by, so the dip is taken from the sign
    // of z alone.
    if (horizontal == 0.0) return d.z < 0.0 ? -90.0 : 90.0;
    return std::atan(d.z / horizontal) * radToDeg;
}

double DTAlongVector::getAzimuthDegrees() const {
    const Vertex3& d = settings_.direction;
    // A vertical direction has no defined azimuth, so 0 is returned.
    if (d.x == 0.0 && d.y == 0.0) return 0.0;
    const double azimuth = std::atan2(d.x, d.y) * radToDeg;
    // atan2 can return -180, for example at x = -0.0 and y = -1; it is moved to 180 so the result
    // stays in (-180, 180].
    return azimuth <= -180.0 ? azimuth + 360.0 : azimuth;
}

float DTAlongVector::getX(const Vertex3& point) const {
    if (!isAnyDef(point)) return UNDEF_FLOAT;
    return doubleToFloat(dot(settings_.direction, point));
}

void DTAlongVector::copyFunctionFrom(const Function2* function) { function_ = Function2::duplicate(function); }

bool DTAlongVector::setXYSystem(CooSystem system) { return assignChanged(settings_.xySystem, system); }
bool DTAlongVector::setZSystem(CooSystem system) { return assignChanged(settings_.zSystem, system); }

bool DTAlongVector::isOk() const { return isAnyDef(settings_.direction); }

bool DTAlongVector::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTAlongVector* o = narrow(&other);
    if (!o || !isBaseEqualTo(other, mode)) return false;
    DTAlongVectorSettings a = settings_;
    if (mode != COMPARE_ALL) a.search = o->settings_.search;  // the point search counts in full comparisons
    if (!(a == o->settings_)) return false;
    const Function2* f = function_.get();
    const Function2* g = o->function_.get();
    // Two steps without a function are equal in this part; a step with a function and a step
    // without one are not.
    if (!f || !g) return !f && !g;
    return !(*f != *g);
}

double DTAlongVector::trendAt(const Vertex3& point, bool& apply) const {
    // apply is false when there is no function or when no coordinate of the point is defined; the
    // callers then return the value unchanged.
    apply = function_ && isAnyDef(point);
    return apply ? function_->interpolate(dot(settings_.direction, point)) : UNDEF_DOUBLE;
}

float DTAlongVector::transform(float value, const Vertex3& point, const Index3&) const {
    bool apply = false;
    const double trend = trendAt(point, apply);
    if (!apply) return value;
    return isDef(trend) ? static_cast<float>(value - trend) : UNDEF_FLOAT;
}

float DTAlongVector::backTransform(float value, const Vertex3& point, const Index3&) const {
    bool apply = false;
    const double trend = trendAt(point, apply);
    if (!apply) return value;
    return isDef(trend) ? static_cast<float>(value + trend) : UNDEF_FLOAT;
}

void DTAlongVector::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
    // When storing, the origin written is zero; when loading, it receives the origin the record
    // holds and is used only for the shift below.
    Vertex3 origin = Vertex3::null();
    Vertex3& direction = settings_.direction;
    for (double* v : {&origin.x, &origin.y, &origin.z, &direction.x, &direction.y, &direction.z})
        serializeFiniteValue(ar, *v);
    settings_.search.serialize(ar);
    // The systems pass through uint32 so the record has a fixed width whatever the enum's size;
    // when storing, the casts back leave them as they were.
    uint32_t xy = settings_.xySystem;
    uint32_t z = settings_.zSystem;
    serializeValue(ar, xy);
    serializeValue(ar, z);
    settings_.xySystem = static_cast<CooSystem>(xy);
    settings_.zSystem = static_cast<CooSystem>(z);
    bool hasFunction = function_ != nullptr;
    serializeValue(ar, hasFunction);
    // Loading replaces any current function with a fresh one, or clears it when the record has
    // none, before points are read into it.
    if (ar.IsLoading()) function_ = hasFunction ? Function2::create() : nullptr;
    if (hasFunction) function_->serializePoints(ar);

    // Older records measured the function from a stored origin; move it to the coordinate origin.
    if (ar.IsLoading() && function_ && !origin.isAlmostEqual(Vertex3::null())) {
        // Example: an origin that projects to x0 = 10 moves a point at u = 2 to u = 12, so the new
        // f(u) equals the old f(u - 10).
        const float x0 = getX(origin);
        if (isDef(x0) && std::fabs(x0) >= smallestOriginShift)
            for (int i = 0; i < function_->getNoPoints(); ++i) function_->translatePoint(i, Vertex2(x0, 0.0));
    }
}
