#pragma once
// Step "Output truncation": forward, values pass unchanged; back, a value below the used minimum becomes
// the minimum and one above the used maximum the maximum; limits themselves pass. Not ok when a used limit
// is undefined.
// Archive record: int32 version 0, the base record, min and max (floats), use min, use max (one byte
// each) and one spare byte written as 0 and skipped on loading, so both truncation records have the same
// length.
#include "celloria/dataanalysis/DataTransformation.h"

class CELLORIA_API DTOutputTruncation : public DataTransformation {
    CELLORIA_DT_KIND(DTOutputTruncation, DataTransformation)
public:
    float getMin() const { return min_; }
    float getMax() const { return max_; }
    bool useMin() const { return useMin_; }
    bool useMax() const { return useMax_; }
    bool setMin(float min);
    bool setMax(float max);
    bool useMin(bool use);
    bool useMax(bool use);

    bool isEqualTo(const DataTransformation& other, Comparison mode) const override;
    bool isOk() const override;
    bool needsPoint() const override { return false; }
    float transform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransform(float value, const Vertex3& point, const Index3& cell) const override;

    void Serialize(CArchive& ar) override;

protected:
    DTOutputTruncation();
    DTOutputTruncation(const DTOutputTruncation& other) = default;
    ~DTOutputTruncation() override = default;

    using DataTransformation::copyFrom;
    virtual void copyFrom(const DTOutputTruncation& other);

private:
    float min_ = UNDEF_FLOAT;
    float max_ = UNDEF_FLOAT;
    bool useMin_ = false;
    bool useMax_ = false;
};
