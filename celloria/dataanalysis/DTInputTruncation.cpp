/*
 * Clips values forward to the limits kept through TruncationLimits, or makes them undefined
 * outside those limits when asked to, and passes values unchanged back; point and cell play no
 * part.
 */
#include "celloria/dataanalysis/DTInputTruncation.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"

IMPLEMENT_SERIAL(DTInputTruncation, Storable, 1)
CELLORIA_IDENTITY_ID(DTInputTruncation, "DTInputTruncation")

DTInputTruncation::DTInputTruncation() { setName("Input truncation"); }

void DTInputTruncation::copyFrom(const DTInputTruncation& other) {
    DataTransformation::copyFrom(other);
    settings_ = other.settings_;
}

bool DTInputTruncation::undefOutside(bool undefine) { return assignChanged(settings_.undefOutside, undefine); }

bool DTInputTruncation::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTInputTruncation* o = narrow(&other);
    if (!o || !isBaseEqualTo(other, mode)) return false;
    DTInputTruncationSettings a = settings_, b = o->settings_;
    // Both sides' limits are compared as inEffect() returns them, so stored values that inEffect()
    // maps alike do not make two steps differ.
    a.limits = a.limits.inEffect();
    b.limits = b.limits.inEffect();
    return a == b;
}

bool DTInputTruncation::isOk() const { return settings_.limits.isOk(); }

float DTInputTruncation::transform(float value, const Vertex3&, const Index3&) const {
    return settings_.limits.truncate(value, settings_.undefOutside);
}

// Clipping loses how far a value lay beyond the limit, so there is nothing to restore.
float DTInputTruncation::backTransform(float value, const Vertex3&, const Index3&) const { return value; }

void DTInputTruncation::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
    settings_.limits.serialize(ar);
    serializeValue(ar, settings_.undefOutside);
}
