/*
 * Applies a power transform with one exponent, lambda, to single values; point and cell play no
 * part. The overrides that take a point forward to private one-argument versions, which hold the
 * formulas. When lambda is 0, both directions switch to the logarithm helpers.
 */
#include "celloria/dataanalysis/DTCoxBox.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "celloria/dataanalysis/LogTransform.h"

#include <cmath>

IMPLEMENT_SERIAL(DTCoxBox, Storable, 1)
CELLORIA_IDENTITY_ID(DTCoxBox, "DTCoxBox")

namespace {
// Smallest base of a power, so that negative or zero values stay in the power's domain.
constexpr float smallestBase = 1e-15f;
}  // namespace

DTCoxBox::DTCoxBox() { setName("Cox-Box"); }

void DTCoxBox::copyFrom(const DTCoxBox& other) {
    DataTransformation::copyFrom(other);
    settings_ = other.settings_;
}

bool DTCoxBox::setLambda(double lambda) {
    // A non-finite lambda is stored as UNDEF_DOUBLE, which isOk then reports as not ok.
    return assignChanged(settings_.lambda, isDef(lambda) ? lambda : UNDEF_DOUBLE);
}

bool DTCoxBox::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTCoxBox* o = narrow(&other);
    return o && isBaseEqualTo(other, mode) && settings_ == o->settings_;
}

bool DTCoxBox::isOk() const { return isDef(settings_.lambda); }

float DTCoxBox::transform(float value) const {
    const double lambda = settings_.lambda;
    if (lambda == 0.0) return logOfFloored(value);
    // Example: lambda 0.5 and value 4 give (2 - 1) / 0.5 = 2; backTransform takes t = 0.5 * 2 + 1
    // = 2, and 2^2 = 4 is the value again.
    const double x = value < smallestBase ? smallestBase : value;
    return static_cast<float>((std::pow(x, lambda) - 1.0) / lambda);
}

float DTCoxBox::backTransform(float value) const {
    const double lambda = settings_.lambda;
    if (lambda == 0.0) return expOf(value);
    double t = lambda * value + 1.0;
    if (t < smallestBase) t = smallestBase;
    return static_cast<float>(std::pow(t, 1.0 / lambda));
}

float DTCoxBox::transform(float value, const Vertex3&, const Index3&) const { return transform(value); }

float DTCoxBox::backTransform(float value, const Vertex3&, const Index3&) const { return backTransform(value); }

float DTCoxBox::backTransformDeltaAt(float delta, float value) const {
    const double lambda = settings_.lambda;
    if (!isDef(value)) return UNDEF_FLOAT;
    // At lambda 1 the back transform is value + 1, whose slope is 1, so the spread passes
    // unchanged.
    if (lambda == 1.0) return delta;
    if (lambda == 0.0) return static_cast<float>(delta * std::exp(static_cast<double>(value)));
    const double t = lambda * value + 1.0;
    if (t < smallestBase) return 0.0f;  // the back transform is held constant there
    return static_cast<float>(delta * std::pow(t, 1.0 / lambda - 1.0));
}

void DTCoxBox::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
    serializeFiniteValue(ar, settings_.lambda);
}
