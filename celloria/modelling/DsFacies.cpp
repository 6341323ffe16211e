/*
 * Stores the facies switch and tag, and sets the run-time facies property. serialize checks
 * version 0 and writes the byte and the tag on a copy through serializeThroughCopy. Each setter
 * returns false without assigning when the value is equal.
 */
#include "celloria/modelling/DsFacies.h"

#include "celloria/dataanalysis/ArchiveRecords.h"

void DsFacies::serialize(CArchive& ar) {
    serializeVersionChecked(ar, 0);
    serializeThroughCopy(ar, *this, [&](DsFacies& record) {
        serializeValue(ar, record.use_);
        // The tag goes through the archive's own stream operators in the direction the archive
        // has.
        if (ar.IsStoring())
            ar << record.kidTag_;
        else
            ar >> record.kidTag_;
    });
}

bool DsFacies::use(bool value) {
    if (use_ == value) return false;
    use_ = value;
    return true;
}

bool DsFacies::setKidTag(KidTag tag) {
    if (kidTag_ == tag) return false;
    kidTag_ = tag;
    return true;
}

bool DsFacies::setFacies(const IntProperty* facies) const {
    if (facies_ == facies) return false;
    facies_ = facies;
    return true;
}
