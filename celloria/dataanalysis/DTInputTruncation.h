#pragma once
// Step "Input truncation": forward, a value below the used minimum becomes the minimum (undefined when
// undefine-outside is set), one above the used maximum the maximum (or undefined); limits themselves pass.
// Back, values pass unchanged. Not ok when a used limit is undefined.
// Archive record: int32 version 0, the base record, min and max (floats), use min, use max, undefine
// outside (one byte each). A non-finite limit read throws CArchiveException*.
#include "celloria/dataanalysis/DataTransformation.h"
#include "celloria/dataanalysis/TruncationLimits.h"

// The settings of an input truncation, in the archive's order.
struct DTInputTruncationSettings {
    TruncationLimitValues limits;
    bool undefOutside = false;
    bool operator==(const DTInputTruncationSettings&) const = default;
};

class CELLORIA_API DTInputTruncation : public DataTransformation, public TruncationLimits<DTInputTruncationSettings> {
    CELLORIA_DT_KIND(DTInputTruncation, DataTransformation)
public:
    bool undefOutside() const { return settings_.undefOutside; }
    bool undefOutside(bool undefine);

    bool isEqualTo(const DataTransformation& other, Comparison mode) const override;
    bool isOk() const override;
    bool needsPoint() const override { return false; }
    float transform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransform(float value, const Vertex3& point, const Index3& cell) const override;

    void Serialize(CArchive& ar) override;

protected:
    DTInputTruncation();
    DTInputTruncation(const DTInputTruncation& other) = default;
    ~DTInputTruncation() override = default;

    using DataTransformation::copyFrom;
    virtual void copyFrom(const DTInputTruncation& other);
};
