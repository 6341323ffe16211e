/*
 * Maps values to natural logarithms forward and to exponentials back through the shared
 * LogTransform helpers; the step has no settings beyond those of the base.
 */
#include "celloria/dataanalysis/DTLogarithmic.h"

#include "celloria/dataanalysis/LogTransform.h"

#include <cmath>

IMPLEMENT_SERIAL(DTLogarithmic, Storable, 1)
CELLORIA_IDENTITY_ID(DTLogarithmic, "DTLogarithmic")

DTLogarithmic::DTLogarithmic() { setName("Logarithmic"); }

void DTLogarithmic::copyFrom(const DTLogarithmic& other) { DataTransformation::copyFrom(other); }

bool DTLogarithmic::isEqualTo(const DataTransformation& other, Comparison mode) const {
    // With no settings of its own, any two logarithmic steps that agree in the base part are
    // equal.
    return narrow(&other) && isBaseEqualTo(other, mode);
}

float DTLogarithmic::transform(float value, const Vertex3&, const Index3&) const { return logOfFloored(value); }

float DTLogarithmic::backTransform(float value, const Vertex3&, const Index3&) const { return expOf(value); }

float DTLogarithmic::backTransformDeltaAt(float delta, float value) const {
    if (!isDef(value) || value == 0.0f) return UNDEF_FLOAT;
    return static_cast<float>(std::fabs(std::exp(static_cast<double>(value)) * delta));
}

void DTLogarithmic::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
}
