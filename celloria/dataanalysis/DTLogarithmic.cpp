#include "celloria/dataanalysis/DTLogarithmic.h"

#include <cmath>

IMPLEMENT_SERIAL(DTLogarithmic, Storable, 1)
CELLORIA_IDENTITY_ID(DTLogarithmic, "DTLogarithmic")

DTLogarithmic::DTLogarithmic() { setName("Logarithmic"); }

void DTLogarithmic::copyFrom(const DTLogarithmic& other) { DataTransformation::copyFrom(other); }

bool DTLogarithmic::isEqualTo(const DataTransformation& other, Comparison mode) const {
    return narrow(&other) && isBaseEqualTo(other, mode);
}

float DTLogarithmic::transform(float value) const {
    const float x = value <= 0.0f ? 0.0001f : value;
    return static_cast<float>(std::log(static_cast<double>(x)));
}

float DTLogarithmic::backTransform(float value) const {
    return static_cast<float>(std::exp(static_cast<double>(value)));
}

float DTLogarithmic::transform(float value, const Vertex3&, const Index3&) const { return transform(value); }

float DTLogarithmic::backTransform(float value, const Vertex3&, const Index3&) const {
    return backTransform(value);
}

float DTLogarithmic::backTransformDeltaAt(float delta, float value) const {
    if (!isDef(value) || value == 0.0f) return UNDEF_FLOAT;
    return static_cast<float>(std::fabs(std::exp(static_cast<double>(value)) * delta));
}

void DTLogarithmic::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
}
