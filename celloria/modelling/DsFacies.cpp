#include "celloria/modelling/DsFacies.h"

#include "celloria/dataanalysis/ArchiveRecords.h"

void DsFacies::serialize(CArchive& ar) {
    serializeVersionChecked(ar, 0);
    if (ar.IsStoring()) {
        serializeValue(ar, use_);
        ar << kidTag_;
        return;
    }
    // Read whole before taking anything, so a short record leaves the settings as they were.
    bool use = false;
    KidTag tag;
    serializeValue(ar, use);
    ar >> tag;
    use_ = use;
    kidTag_ = tag;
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
