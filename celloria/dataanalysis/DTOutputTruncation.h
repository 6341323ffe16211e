#pragma once
// Step "Output truncation": forward, values pass unchanged; back, a value below the used minimum becomes
// the minimum and one above the used maximum the maximum; limits themselves pass. Not ok when a used limit
// is undefined.
// Archive record: int32 version 0, the base record, min and max (floats), use min, use max (one byte
// each) and one spare byte written as 0 and skipped on loading, so both truncation records have the same
// length. A non-finite limit read throws CArchiveException*.
#include "celloria/dataanalysis/DataTransformation.h"
#include "celloria/dataanalysis/TruncationLimits.h"

// The settings of an output truncation, in the archive's order.
struct DTOutputTruncationSettings {
    TruncationLimitValues limits;
    bool operator==(const DTOutputTruncationSettings&) const = default;
};

class CELLORIA_API DTOutputTruncation : public DataTransformation, public TruncationLimits<DTOutputTruncationSettings> {
    CELLORIA_DT_KIND(DTOutputTruncation, DataTransformation)
public:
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
};
