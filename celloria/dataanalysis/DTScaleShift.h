#pragma once
// Step "Shift scale": forward (x - shift) / scale, back x * scale + shift; a spread carried back is
// delta * scale. Ok when scale and shift are defined and scale is not 0 (a scale of 0 gives non-finite
// forward values, which stop the chain).
// A non-finite scale or shift is kept as the undefined value.
// Archive record: int32 version 0, the base record, scale factor and shift (doubles); a non-finite one read
// throws CArchiveException*.
#include "celloria/dataanalysis/DataTransformation.h"

class CELLORIA_API DTScaleShift : public DataTransformation {
    CELLORIA_DT_KIND(DTScaleShift, DataTransformation)
public:
    double getScaleFactor() const { return settings_.scale; }
    double getShift() const { return settings_.shift; }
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
    // The settings, in the archive's order.
    struct Settings {
        double scale = 1.0;
        double shift = 0.0;
        bool operator==(const Settings&) const = default;
    };
    Settings settings_;
};
