/*
 * Implements the drawn parameter. set and the setters store the kind, the three parameters, the
 * drift fraction and the surface tag. getScalarValue sends each scalar kind to one draw from the
 * host generator, and the getValue overloads add the surface kind on top of it. isAlmostEqual
 * compares a value drawn elsewhere with the local surface value. serialize writes the current
 * record and reads every older layout into a copy that replaces the value only once the whole
 * record has been read.
 */
#include "celloria/facies/DistValue.h"

#include "host/util/AssignChanged.h"
#include "host/base/Storable.h"
#include "host/math/Random.h"
#include "host/math/StatsLib.h"
#include "host/math/Undef.h"
#include "host/shapes/Surface.h"
#include "host/util/UniqueTagMap.h"

#include <cmath>

namespace {
// Drift fraction used by the constructor and restored by set.
constexpr double defaultDrift = 0.2;
}

DistValue::DistValue()
    : param1_(0.0), param2_(0.0), param3_(0.0), driftFraction_(defaultDrift), surfaceTag_(UniqueTag::undef()) {}

// The copy shares the run-time surface pointer; the surface is not owned.
DistValue::DistValue(const DistValue& other)
    : param1_(other.param1_),
      param2_(other.param2_),
      param3_(other.param3_),
      driftFraction_(other.driftFraction_),
      distribution_(other.distribution_),
      surfaceTag_(other.surfaceTag_),
      surface_(other.surface_) {}

DistValue& DistValue::operator=(const DistValue& other) {
    if (this == &other) return *this;
    param1_ = other.param1_;
    param2_ = other.param2_;
    param3_ = other.param3_;
    driftFraction_ = other.driftFraction_;
    distribution_ = other.distribution_;
    surfaceTag_ = other.surfaceTag_;
    surface_ = other.surface_;
    return *this;
}

void DistValue::set(mathEnums::Distribution kind, double a, double b, double c) {
    // Wrapping the bare numbers in new Variables replaces any bound expression.
    param1_ = Variable<double>(a);
    param2_ = Variable<double>(b);
    param3_ = Variable<double>(c);
    distribution_ = kind;
    driftFraction_ = Variable<double>(defaultDrift);
    surfaceTag_ = UniqueTag::undef();
    surface_ = nullptr;
}

bool DistValue::setDistribution(mathEnums::Distribution kind) { return assignChanged(distribution_, kind); }

bool DistValue::setSurfaceTag(const UniqueTag& tag) { return assignChanged(surfaceTag_, tag); }

// Const because the link is mutable run-time state; true only when the pointer actually changes.
bool DistValue::setSurface(const Surface* surface) const {
    if (surface_ == surface) return false;
    surface_ = surface;
    return true;
}

bool DistValue::isDependentOfPosition() const {
    // The surface kind without a linked surface counts as position independent, so isAlmostEqual
    // accepts any value for it.
    return distribution_ == mathEnums::DIST_SURFACE && surface_ != nullptr;
}

double DistValue::getScalarValue() const {
    switch (distribution_) {
    // Parameter roles: constant uses param2; uniform uses param1..param3 as its bounds; triangular
    // uses low, mode and high; normal uses param2 as the mean and param3 as the deviation;
    // truncated normal adds param1 as the lower bound and leaves the upper end open.
    case mathEnums::DIST_CONSTANT: return param2_.getValue();
    case mathEnums::DIST_UNIFORM: return rnd::getUniformDouble(param1_.getValue(), param3_.getValue());
    case mathEnums::DIST_TRIANGULAR:
        return statsLib::getRandomTriangular(param1_.getValue(), param2_.getValue(), param3_.getValue());
    case mathEnums::DIST_NORMAL: return statsLib::getRandomNormal(param2_.getValue(), param3_.getValue());
    case mathEnums::DIST_TRUNCATED_NORMAL:
        return statsLib::getRandomNormal(param2_.getValue(), param3_.getValue(), param1_.getValue(), UNDEF_DOUBLE);
    default: return UNDEF_DOUBLE;
    }
}

namespace {
double middleOfZRange(const Surface& surface) {
    const Window3 box = surface.getLimit();
    if (!isDef(box.lo.z) || !isDef(box.hi.z)) return UNDEF_DOUBLE;
    // For example, a z range of 100..300 gives 200.
    return 0.5 * (box.lo.z + box.hi.z);
}
}  // namespace

double DistValue::getValue() const {
    if (distribution_ != mathEnums::DIST_SURFACE) return getScalarValue();
    return surface_ ? middleOfZRange(*surface_) : UNDEF_DOUBLE;
}

double DistValue::getValue(const Vertex2& position) const {
    // Scalar kinds draw as usual; an unlinked surface gives UNDEF_DOUBLE through getValue.
    if (distribution_ != mathEnums::DIST_SURFACE || !surface_) return getValue();
    // One defined coordinate is enough to interpolate, and the interpolation may itself be
    // undefined.
    if (isDef(position.x) || isDef(position.y)) return surface_->interpolate(position, nullptr, nullptr);
    return middleOfZRange(*surface_);
}

void DistValue::getScalarSupport(double& low, double& high) const {
    switch (distribution_) {
    case mathEnums::DIST_CONSTANT: low = high = param2_.getValue(); return;
    case mathEnums::DIST_UNIFORM:
    case mathEnums::DIST_TRIANGULAR:
        low = param1_.getValue();
        high = param3_.getValue();
        return;
    case mathEnums::DIST_TRUNCATED_NORMAL:
        low = param1_.getValue();
        high = UNDEF_DOUBLE;
        return;
    default: low = high = UNDEF_DOUBLE; return;
    }
}

bool DistValue::isAlmostEqual(const Vertex2& position, double value, double tolerance) const {
    if (!isDependentOfPosition()) return true;
    const double v = getValue(position);
    if (!isDef(v)) return false;
    const double diff = std::fabs(value - v);
    // The difference is relative when |value| exceeds the tolerance, absolute otherwise. With a
    // value of 100 against 95 and a tolerance of 0.1, the measure is 0.05 and passes. With 0.05
    // against 0.1, the absolute difference 0.05 passes.
    const double measure = std::fabs(value) > tolerance ? diff / std::fabs(value) : diff;
    return measure < tolerance;
}

bool DistValue::isDirAlmostEqual(const Vertex2& position, double value, double tolerance) const {
    // Directions follow the same plain numeric rule, with no angular wrap.
    return isAlmostEqual(position, value, tolerance);
}

bool DistValue::applyUniqueTagMap(const UniqueTagMap& map) {
    map.apply(surfaceTag_);
    return false;
}

void DistValue::clearVariableExpr() {
    param1_.clearExpr();
    param2_.clearExpr();
    param3_.clearExpr();
    driftFraction_.clearExpr();
}

// Exactly four texts are appended, in the order they are serialized.
void DistValue::getVariableExpr(StringVector& out) const {
    out.push_back(param1_.getString());
    out.push_back(param2_.getString());
    out.push_back(param3_.getString());
    out.push_back(driftFraction_.getString());
}

void DistValue::serialize(CArchive& ar) {
    // Storing always writes version 2; loading reads the stored version.
    const int version = Storable::serializeVersion(ar, 2);
    // Version 2 stores full Variable records; versions 0 and 1 hold bare doubles, which load as
    // values without expressions.
    const bool record = version >= 2;
    if (ar.IsStoring()) {
        param1_.serialize(ar, true);
        param2_.serialize(ar, true);
        param3_.serialize(ar, true);
        driftFraction_.serialize(ar, true);
        ar << static_cast<int32_t>(distribution_);
        ar << surfaceTag_;
        return;
    }
    // Read into a copy, so a short record leaves the value as it was.
    DistValue loaded(*this);
    // The bare form of older archives carries no expression: the loaded value stands alone.
    auto load = [&](Variable<double>& value) {
        if (record) {
            value.serialize(ar, true);
            return;
        }
        double bare = 0.0;
        ar >> bare;
        value = Variable<double>(bare);
    };
    load(loaded.param1_);
    load(loaded.param2_);
    load(loaded.param3_);
    // Version 0 has no drift, so the copy keeps the current drift fraction.
    if (version >= 1) load(loaded.driftFraction_);
    int32_t kind = 0;
    ar >> kind;
    // The stored integer is cast without a check; a value outside the known kinds draws
    // UNDEF_DOUBLE through the default branches.
    loaded.distribution_ = static_cast<mathEnums::Distribution>(kind);
    // Only after this last read does the copy replace the value, which keeps the run-time surface
    // link, since the copy carried it.
    ar >> loaded.surfaceTag_;
    *this = loaded;
}
