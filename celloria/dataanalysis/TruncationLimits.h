#pragma once
// The limits of the truncation steps (DTInputTruncation, DTOutputTruncation): a minimum and a maximum,
// each applied only while its use flag is set. Both start undefined and unused; setters tell whether the
// setting changed. Archive part: min and max (floats), use min, use max (one byte each).
// Not thread-safe for writes.
#include "celloria/Export.h"
#include "host/math/Undef.h"

class CArchive;

class CELLORIA_API TruncationLimits {
public:
    float getMin() const { return min_; }
    float getMax() const { return max_; }
    bool useMin() const { return useMin_; }
    bool useMax() const { return useMax_; }
    bool setMin(float min);
    bool setMax(float max);
    bool useMin(bool use);
    bool useMax(bool use);

protected:
    TruncationLimits() = default;
    TruncationLimits(const TruncationLimits& other) = default;
    TruncationLimits& operator=(const TruncationLimits& other) = default;
    ~TruncationLimits() = default;

    // Same use flags, and the same value for each limit in use.
    bool areLimitsEqualTo(const TruncationLimits& other) const;
    // Every limit in use is defined.
    bool areLimitsOk() const;
    // A value below the minimum in use becomes the minimum, one above the maximum in use the maximum, or
    // either becomes UNDEF_FLOAT with `undefOutside`; the limits themselves and values between pass.
    float truncate(float value, bool undefOutside) const;
    void serializeLimits(CArchive& ar);

private:
    float min_ = UNDEF_FLOAT;
    float max_ = UNDEF_FLOAT;
    bool useMin_ = false;
    bool useMax_ = false;
};
