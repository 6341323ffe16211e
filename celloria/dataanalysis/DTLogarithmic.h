#pragma once
// Step "Logarithmic": forward ln(x), a value at or below 0 taken as 0.0001 (so it gives ln(0.0001)); back
// exp(x). A spread carried back at output value v becomes |exp(v) * delta|, undefined at an undefined v
// and at v = 0. Always ok. Archive record: int32 version 0, the base record.
#include "celloria/dataanalysis/DataTransformation.h"

class CELLORIA_API DTLogarithmic : public DataTransformation {
    CELLORIA_DT_KIND(DTLogarithmic, DataTransformation)
public:
    bool isEqualTo(const DataTransformation& other, Comparison mode) const override;
    bool needsPoint() const override { return false; }
    float transform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransformDeltaAt(float delta, float value) const override;

    void Serialize(CArchive& ar) override;

protected:
    DTLogarithmic();
    DTLogarithmic(const DTLogarithmic& other) = default;
    ~DTLogarithmic() override = default;

    using DataTransformation::copyFrom;
    virtual void copyFrom(const DTLogarithmic& other);
};
