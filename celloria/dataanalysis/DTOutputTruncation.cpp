/*
 * Implements the output truncation step: the forward transform returns its input unchanged, and
 * only the back transform clamps a value into the stored limits. The limits sit in one settings
 * record, which copying, comparison and the archive all go through.
 */
#include "celloria/dataanalysis/DTOutputTruncation.h"

#include "celloria/dataanalysis/ArchiveRecords.h"

IMPLEMENT_SERIAL(DTOutputTruncation, Storable, 1)
CELLORIA_IDENTITY_ID(DTOutputTruncation, "DTOutputTruncation")

DTOutputTruncation::DTOutputTruncation() { setName("Output truncation"); }

void DTOutputTruncation::copyFrom(const DTOutputTruncation& other) {
    DataTransformation::copyFrom(other);
    settings_ = other.settings_;
}

// Of the settings, only the limits' inEffect() results are compared, not the whole limits record;
// the comparison mode reaches only the base part.
bool DTOutputTruncation::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTOutputTruncation* o = narrow(&other);
    return o && isBaseEqualTo(other, mode) && settings_.limits.inEffect() == o->settings_.limits.inEffect();
}

bool DTOutputTruncation::isOk() const { return settings_.limits.isOk(); }

float DTOutputTruncation::transform(float value, const Vertex3&, const Index3&) const { return value; }

float DTOutputTruncation::backTransform(float value, const Vertex3&, const Index3&) const {
    return settings_.limits.truncate(value, false);
}

// Loading reads the same order that storing writes: version, base record, limits, then the spare
// byte.
void DTOutputTruncation::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
    settings_.limits.serialize(ar);
    bool spare = false;  // keeps the record as long as the input truncation's
    serializeValue(ar, spare);
}
