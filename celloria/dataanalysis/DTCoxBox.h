#pragma once
// Step "Cox-Box" (power transform) with exponent lambda. lambda 0: as the logarithm (x at or below 0 taken
// as 0.0001), back exp. Otherwise forward (x^lambda - 1) / lambda with x raised to at least 1e-15, back
// t^(1 / lambda) with t = lambda * x + 1 raised to at least 1e-15. A spread carried back at output value v
// is delta times the slope of the back transform there: delta * (lambda v + 1)^(1/lambda - 1) (0 where t
// is held at 1e-15), delta * exp(v) for lambda 0; undefined at an undefined v. Ok when lambda is defined.
// A non-finite lambda is kept as the undefined value.
// Archive record: int32 version 0, the base record, lambda (double); a non-finite lambda read throws
// CArchiveException*.
#include "celloria/dataanalysis/DataTransformation.h"

class CELLORIA_API DTCoxBox : public DataTransformation {
    CELLORIA_DT_KIND(DTCoxBox, DataTransformation)
public:
    double getLambda() const { return settings_.lambda; }
    bool setLambda(double lambda);

    bool isEqualTo(const DataTransformation& other, Comparison mode) const override;
    bool isOk() const override;
    bool needsPoint() const override { return false; }
    float transform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransformDeltaAt(float delta, float value) const override;

    void Serialize(CArchive& ar) override;

protected:
    DTCoxBox();
    DTCoxBox(const DTCoxBox& other) = default;
    ~DTCoxBox() override = default;

    using DataTransformation::copyFrom;
    virtual void copyFrom(const DTCoxBox& other);

private:
    float transform(float value) const;
    float backTransform(float value) const;

    // The settings, in the archive's order.
    struct Settings {
        double lambda = 0.0;
        bool operator==(const Settings&) const = default;
    };
    Settings settings_;
};
