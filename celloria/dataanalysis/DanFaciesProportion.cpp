/*
 * Holds one facies' vertical proportion curve for a zone, with its display flags, and answers
 * per-layer lookups by clamping. setVerticalProb copies the new values before it changes any
 * member. Lookups by grid layer subtract the first layer when one is set, then clamp the result
 * into the curve. serialize stores the fields in order and loads into a fresh object, which is
 * moved in only after every read has succeeded.
 */
#include "celloria/dataanalysis/DanFaciesProportion.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "host/util/Str.h"

#include <algorithm>

void DanFaciesProportion::setVerticalProb(int firstLayer, const DoubleVector& values, bool renormalize) {
    DoubleVector copy;
    // The copy is made first, so the members change only once the new values exist.
    sys::guardedAllocation([&] { copy = values; });
    firstLayer_ = firstLayer;
    // Swapping hands over the copied buffer without copying it a second time.
    probabilities_.swap(copy);
    renormalize_ = renormalize;
}

bool DanFaciesProportion::renormalize(bool value) { return assignChanged(renormalize_, value); }
bool DanFaciesProportion::allCurves(bool value) { return assignChanged(allCurves_, value); }
bool DanFaciesProportion::usePercent(bool value) { return assignChanged(usePercent_, value); }

bool DanFaciesProportion::isInUse() const {
    return std::any_of(probabilities_.begin(), probabilities_.end(), [](double p) { return p > 0.0; });
}

double DanFaciesProportion::getProbabilityAt(int index) const {
    if (probabilities_.empty()) return UNDEF_DOUBLE;
    // Example: with 5 values, index -3 reads value 0 and index 9 reads value 4.
    const int last = getNoLayers() - 1;
    return probabilities_[static_cast<size_t>(std::clamp(index, 0, last))];
}

double DanFaciesProportion::getProbabilityAtLayer(int k) const {
    // Without a first layer, k is used directly as the curve index.
    if (firstLayer_ == UNDEF_INT) return getProbabilityAt(k);
    // The difference of two int32 may leave their range; clamping it keeps the meaning.
    const int64_t index = static_cast<int64_t>(k) - firstLayer_;
    // Example: with first layer 3, k = 5 reads index 2, while k = 1 gives -2, which
    // getProbabilityAt clamps to 0.
    return getProbabilityAt(static_cast<int>(std::clamp<int64_t>(index, INT32_MIN, INT32_MAX)));
}

void DanFaciesProportion::fillProbabilitiesWithZero() { std::fill(probabilities_.begin(), probabilities_.end(), 0.0); }

bool DanFaciesProportion::isOk(int noLayers, CString& message) const {
    message = CString();
    // An empty curve passes only when noLayers is 0.
    if (getNoLayers() == noLayers) return true;
    message = "The number of layers has changed from " + str::get(getNoLayers()) + " to " + str::get(noLayers) +
              ".\nYou should re-examine the vertical probabilities in the Data analysis.";
    return false;
}

void DanFaciesProportion::serialize(CArchive& ar) {
    // The version read here decides below whether the record holds a first layer.
    const int version = serializeVersionChecked(ar, 1);
    if (ar.IsStoring()) {
        serializeValue(ar, firstLayer_);
        serializeVectorBuffer(ar, probabilities_, false);
        serializeVectorBuffer(ar, visibleCodes_, false);
        serializeValue(ar, renormalize_);
        serializeValue(ar, allCurves_);
        serializeValue(ar, usePercent_);
        return;
    }
    // Read whole before taking anything, so a short record leaves the curve as it was.
    DanFaciesProportion loaded;
    // A version 0 record leaves firstLayer_ at UNDEF_INT, so lookups by grid layer use k directly.
    if (version >= 1) serializeValue(ar, loaded.firstLayer_);
    serializeVectorBuffer(ar, loaded.probabilities_, false);
    serializeVectorBuffer(ar, loaded.visibleCodes_, false);
    serializeValue(ar, loaded.renormalize_);
    serializeValue(ar, loaded.allCurves_);
    serializeValue(ar, loaded.usePercent_);
    *this = std::move(loaded);
}
