#include "celloria/dataanalysis/DTAlongVector.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/AssignChanged.h"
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

double dot(const Vertex3& a, const Vertex3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

DTAlongVector::DTAlongVector() { setName("1D trend"); }

DTAlongVector::DTAlongVector(const DTAlongVector& other)
    : DataTransformation(other),
      PointSearchSettings(other),
      direction_(other.direction_),
      function_(Function2::duplicate(other.function_.get())),
      xySystem_(other.xySystem_),
      zSystem_(other.zSystem_) {}

void DTAlongVector::copyFrom(const DTAlongVector& other) {
    if (&other == this) return;
    DataTransformation::copyFrom(other);
    PointSearchSettings::operator=(other);
    direction_ = other.direction_;
    function_ = Function2::duplicate(other.function_.get());
    xySystem_ = other.xySystem_;
    zSystem_ = other.zSystem_;
}

void DTAlongVector::setDirection(const Vertex3& direction) {
    // Scaled by its largest component before the length is taken, so that the squares of a very long or
    // very short vector neither overflow nor vanish.
    const double largest = std::max({std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z)});
    if (!isAllDef(direction) || !(largest > 0.0)) {
        direction_ = Vertex3::undef();
        return;
    }
    const Vertex3 scaled = direction / largest;
    direction_ = scaled / std::sqrt(dot(scaled, scaled));
}

void DTAlongVector::setDirection(double azimuthDegrees, double dipDegrees) {
    if (dipDegrees >= 90.0) {
        direction_ = Vertex3::unitZ();
        return;
    }
    const double azimuth = azimuthDegrees * degToRad;
    setDirection(Vertex3(std::sin(azimuth), std::cos(azimuth), std::tan(dipDegrees * degToRad)));
}

double DTAlongVector::getDipDegrees() const {
    const double horizontal = std::sqrt(direction_.x * direction_.x + direction_.y * direction_.y);
    if (horizontal == 0.0) return direction_.z < 0.0 ? -90.0 : 90.0;
    return std::atan(direction_.z / horizontal) * radToDeg;
}

double DTAlongVector::getAzimuthDegrees() const {
    if (direction_.x == 0.0 && direction_.y == 0.0) return 0.0;
    const double azimuth = std::atan2(direction_.x, direction_.y) * radToDeg;
    return azimuth <= -180.0 ? azimuth + 360.0 : azimuth;
}

float DTAlongVector::getX(const Vertex3& point) const {
    if (!isAnyDef(point)) return UNDEF_FLOAT;
    return doubleToFloat(dot(direction_, point));
}

void DTAlongVector::copyFunctionFrom(const Function2* function) { function_ = Function2::duplicate(function); }

bool DTAlongVector::setXYSystem(CooSystem system) { return assignChanged(xySystem_, system); }
bool DTAlongVector::setZSystem(CooSystem system) { return assignChanged(zSystem_, system); }

bool DTAlongVector::isOk() const { return isAnyDef(direction_); }

bool DTAlongVector::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTAlongVector* o = narrow(&other);
    if (!o || !isBaseEqualTo(other, mode)) return false;
    if (xySystem_ != o->xySystem_ || zSystem_ != o->zSystem_ || !(direction_ == o->direction_)) return false;
    const Function2* f = function_.get();
    const Function2* g = o->function_.get();
    if (!f || !g) {
        if (f || g) return false;
    } else if (*f != *g) {
        return false;
    }
    return mode != COMPARE_ALL || isPointSearchEqualTo(*o);
}

double DTAlongVector::trendAt(const Vertex3& point, bool& apply) const {
    apply = function_ && isAnyDef(point);
    return apply ? function_->interpolate(dot(direction_, point)) : UNDEF_DOUBLE;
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
    Vertex3 origin = Vertex3::null();
    for (double* v : {&origin.x, &origin.y, &origin.z, &direction_.x, &direction_.y, &direction_.z})
        serializeValue(ar, *v);
    serializePointSearch(ar);
    uint32_t xy = xySystem_;
    uint32_t z = zSystem_;
    serializeValue(ar, xy);
    serializeValue(ar, z);
    xySystem_ = static_cast<CooSystem>(xy);
    zSystem_ = static_cast<CooSystem>(z);
    bool hasFunction = function_ != nullptr;
    serializeValue(ar, hasFunction);
    if (ar.IsLoading()) function_ = hasFunction ? Function2::create() : nullptr;
    if (hasFunction) function_->serializePoints(ar);

    // Older records measured the function from a stored origin; move it to the coordinate origin.
    if (ar.IsLoading() && function_ && !origin.isAlmostEqual(Vertex3::null())) {
        const float x0 = getX(origin);
        if (isDef(x0) && std::fabs(x0) >= smallestOriginShift)
            for (int i = 0; i < function_->getNoPoints(); ++i) function_->translatePoint(i, Vertex2(x0, 0.0));
    }
}
