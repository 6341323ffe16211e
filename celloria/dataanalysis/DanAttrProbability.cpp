/*
 * Holds the facies probability curve against an attribute, together with its display flags. Each
 * setter goes through assignChanged and reports whether the value changed. The attribute property
 * is a mutable pointer, so even a const record can take it. serialize reads everything into a
 * fresh record and assigns it only at the end; a failed read leaves this record intact, and a
 * successful load clears the attribute property.
 */
#include "celloria/dataanalysis/DanAttrProbability.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"

#include <algorithm>

bool DanAttrProbability::renormalize(bool value) { return assignChanged(renormalize_, value); }
bool DanAttrProbability::setNoIntervals(int value) { return assignChanged(noIntervals_, value); }
bool DanAttrProbability::showAttrHistogram(bool value) { return assignChanged(showAttrHistogram_, value); }
bool DanAttrProbability::attrHistogramPercent(bool value) { return assignChanged(attrHistogramPercent_, value); }
bool DanAttrProbability::setAttrKidTag(KidTag tag) { return assignChanged(attrKidTag_, tag); }
bool DanAttrProbability::allCurves(bool value) { return assignChanged(allCurves_, value); }

// Only the pointers are compared, so setting the same property again returns false and changes
// nothing.
bool DanAttrProbability::setAttrProperty(const FloatProperty* property) const {
    if (attrProperty_ == property) return false;
    attrProperty_ = property;
    return true;
}

bool DanAttrProbability::isInUse() const {
    // An empty record list gives false.
    return std::any_of(probabilities_.begin(), probabilities_.end(), [](const Vertex2& p) { return p.y > 0.0; });
}

void DanAttrProbability::fillProbabilitiesWithZero() {
    for (Vertex2& p : probabilities_) p.y = 0.0;
}

void DanAttrProbability::serialize(CArchive& ar) {
    // A newer stored version throws here, before any field is touched.
    serializeVersionChecked(ar, 0);
    if (ar.IsStoring()) {
        serializeVectorBuffer(ar, probabilities_, false);
        serializeValue(ar, renormalize_);
        serializeValue(ar, noIntervals_);
        serializeValue(ar, showAttrHistogram_);
        serializeValue(ar, attrHistogramPercent_);
        ar << attrKidTag_;
        serializeValue(ar, allCurves_);
        return;
    }
    // Read whole before taking anything; the attribute property belongs to the run, not to the file.
    DanAttrProbability loaded;
    // The fields must be read in the same order as the storing branch writes them.
    serializeVectorBuffer(ar, loaded.probabilities_, false);
    serializeValue(ar, loaded.renormalize_);
    serializeValue(ar, loaded.noIntervals_);
    serializeValue(ar, loaded.showAttrHistogram_);
    serializeValue(ar, loaded.attrHistogramPercent_);
    ar >> loaded.attrKidTag_;
    serializeValue(ar, loaded.allCurves_);
    *this = loaded;
}
