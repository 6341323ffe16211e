/*
 * Setters and the archive record of the facies thickness settings. Each setter reports whether the
 * stored value changed. Loading reads into a fresh default object and only then assigns it over
 * this one.
 */
#include "celloria/dataanalysis/DanFaciesThickness.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"

bool DanFaciesThickness::usePercent(bool value) { return assignChanged(usePercent_, value); }
bool DanFaciesThickness::useN(bool value) { return assignChanged(useN_, value); }
bool DanFaciesThickness::useSimbox(bool value) { return assignChanged(useSimbox_, value); }
bool DanFaciesThickness::setIntervalHeight(double value) { return assignChanged(intervalHeight_, value); }

bool DanFaciesThickness::setSelectedCodes(const UIntVector& codes) {
    if (selectedCodes_ == codes) return false;
    UIntVector copy;
    // The list is copied into a local first and swapped in afterwards, so the stored codes change
    // only once the whole copy exists.
    sys::guardedAllocation([&] { copy = codes; });
    selectedCodes_.swap(copy);
    return true;
}

void DanFaciesThickness::serialize(CArchive& ar) {
    serializeVersionChecked(ar, 0);
    if (ar.IsStoring()) {
        serializeVectorBuffer(ar, selectedCodes_, false);
        serializeValue(ar, usePercent_);
        serializeValue(ar, useN_);
        serializeValue(ar, useSimbox_);
        serializeValue(ar, intervalHeight_);
        return;
    }
    // Each field is read into this local, so the settings are replaced only after every field was
    // read. A record that breaks off part-way changes nothing.
    DanFaciesThickness loaded;
    serializeVectorBuffer(ar, loaded.selectedCodes_, false);
    serializeValue(ar, loaded.usePercent_);
    serializeValue(ar, loaded.useN_);
    serializeValue(ar, loaded.useSimbox_);
    serializeValue(ar, loaded.intervalHeight_);
    *this = loaded;
}
