/*
 * Implements the limit values: the acting view, the definedness check, clamping or undefining
 * values out of range, and archive reading and writing in a fixed field order.
 */
#include "celloria/dataanalysis/TruncationLimits.h"

#include "celloria/dataanalysis/ArchiveRecords.h"

TruncationLimitValues TruncationLimitValues::inEffect() const {
    TruncationLimitValues acting = *this;
    if (!useMin) acting.min = UNDEF_FLOAT;
    if (!useMax) acting.max = UNDEF_FLOAT;
    return acting;
}

bool TruncationLimitValues::isOk() const { return (!useMin || ::isDef(min)) && (!useMax || ::isDef(max)); }

float TruncationLimitValues::truncate(float value, bool undefOutside) const {
    // The minimum is tested first. With min 5 and max 3 both in use, a value of 4 returns 5. A NaN
    // value fails both comparisons and passes unchanged.
    if (useMin && value < min) return undefOutside ? UNDEF_FLOAT : min;
    if (useMax && value > max) return undefOutside ? UNDEF_FLOAT : max;
    return value;
}

void TruncationLimitValues::serialize(CArchive& ar) {
    // Loading and saving use the same order (min, max, useMin, useMax), so neither side can be
    // reordered alone.
    serializeFiniteValue(ar, min);
    serializeFiniteValue(ar, max);
    serializeValue(ar, useMin);
    serializeValue(ar, useMax);
}
