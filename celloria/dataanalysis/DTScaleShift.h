#pragma once
// Step "Shift scale": forward (x - shift) / scale, back x * scale + shift; a spread carried back is
// delta * scale. Ok when scale and shift are defined and scale is not 0 (a scale of 0 gives non-finite
// forward values, which stop the chain).
// Archive record: int32 version 0, the base record, scale factor and shift (doubles).
#include "celloria/dataanalysis/DataTransformation.h"

class CELLORIA_API DTScaleShift : public DataTransformation {
    CELLORIA_DT_KIND(DTScaleShift, DataTransformation)
public:
    double getScaleFactor() const { return scale_; }
    double getShift() const { return shift_; }
    bool setScaleFactor(double scale);
    bool setShift(double shift);

    bool isEqualTo(const DataTransformation& other, Comparison mode) const override;
    bool isOk() const override;
    bool needsPoint() const override { return false; }
    float transform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransformDeltaAt(float delta, float value) const override;

    void Serialize(CArchive& ar) override;

protected:
    DTScaleShift();
    DTScaleShift(const DTScaleShift& other) = default;
    ~DTScaleShift() override = default;

    using DataTransformation::copyFrom;
    virtual void copyFrom(const DTScaleShift& other);

private:
    double scale_ = 1.0;
    double shift_ = 0.0;
};
