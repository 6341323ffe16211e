#pragma once
// The limits of the truncation steps (DTInputTruncation, DTOutputTruncation): a minimum and a maximum,
// each applied only while its use flag is set. Both start undefined and unused.
//
// TruncationLimitValues is the value part a step keeps in its settings; TruncationLimits<Settings> gives a
// step (holding `Settings settings_` with a member `limits`) its accessors. Setters tell whether the setting
// changed; a non-finite limit is kept as the undefined value. Archive part: min and max (floats), use min,
// use max (one byte each); a non-finite limit read throws CArchiveException*. Not thread-safe for writes.
#include "celloria/Export.h"
#include "host/math/Undef.h"
#include "host/util/AssignChanged.h"

class CArchive;

struct CELLORIA_API TruncationLimitValues {
    float min = UNDEF_FLOAT;
    float max = UNDEF_FLOAT;
    bool useMin = false;
    bool useMax = false;

    bool operator==(const TruncationLimitValues&) const = default;
    // The limits as they act: the value of a limit out of use does not count (it reads undefined here).
    TruncationLimitValues inEffect() const;
    // Every limit in use is defined.
    bool isOk() const;
    // A value below the minimum in use becomes the minimum, one above the maximum in use the maximum, or
    // either becomes UNDEF_FLOAT with `undefOutside`; the limits themselves and values between pass.
    float truncate(float value, bool undefOutside) const;
    void serialize(CArchive& ar);
};

template <class Settings>
class TruncationLimits {
public:
    float getMin() const { return settings_.limits.min; }
    float getMax() const { return settings_.limits.max; }
    bool useMin() const { return settings_.limits.useMin; }
    bool useMax() const { return settings_.limits.useMax; }
    bool setMin(float min) { return assignChanged(settings_.limits.min, isDef(min) ? min : UNDEF_FLOAT); }
    bool setMax(float max) { return assignChanged(settings_.limits.max, isDef(max) ? max : UNDEF_FLOAT); }
    bool useMin(bool use) { return assignChanged(settings_.limits.useMin, use); }
    bool useMax(bool use) { return assignChanged(settings_.limits.useMax, use); }

protected:
    TruncationLimits() = default;
    TruncationLimits(const TruncationLimits& other) = default;
    TruncationLimits& operator=(const TruncationLimits& other) = default;
    ~TruncationLimits() = default;

    // The step's whole settings, limits included.
    Settings settings_;
};
