/*
 * Holds the options of one data analysis and a DanZoneStyles list with the settings per zone, and
 * reads and writes both through the MFC archive. Construction and reset go through localReset, and
 * copying goes through copyFrom, which deep-copies the zones. Lookups map a hierarchy tag to a
 * zone, using the undefined tag when use zones is off. For a zone modelled per facies, the lookup
 * then goes on to that zone's child with the given hierarchy code.
 */
#include "celloria/dataanalysis/DataAnalysisStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "host/math/Undef.h"

IMPLEMENT_SERIAL(DataAnalysisStyle, Storable, 1)
CELLORIA_IDENTITY_ID(DataAnalysisStyle, "DataAnalysisStyle")

DataAnalysisStyle::DataAnalysisStyle() { localReset(); }

// Style's copy constructor takes the base part, and copyFrom then fills the options and deep
// copies of the zones.
DataAnalysisStyle::DataAnalysisStyle(const DataAnalysisStyle& other) : Style(other) { copyFrom(other); }

shared::Ptr<DataAnalysisStyle> DataAnalysisStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<DataAnalysisStyle>(object);
}

void DataAnalysisStyle::localReset() {
    zones_.clear();
    useZones_ = true;
    uiZoneIndex_ = 0;
    useUiCommon_ = false;
    useFilter_ = false;
    dataType_ = DATA_UPSCALED;
}

void DataAnalysisStyle::reset() {
    Style::reset();
    localReset();
}

void DataAnalysisStyle::copyFrom(const DataAnalysisStyle& other) {
    if (&other == this) return;
    useZones_ = other.useZones_;
    uiZoneIndex_ = other.uiZoneIndex_;
    useUiCommon_ = other.useUiCommon_;
    useFilter_ = other.useFilter_;
    dataType_ = other.dataType_;
    // The copies are made before the old zones go, so nothing the other holds is freed while it is read.
    DanZoneStyles zones;
    zones.appendDuplicates(other.zones_);
    zones_ = std::move(zones);
}

bool DataAnalysisStyle::useZones(bool value) { return assignChanged(useZones_, value); }
bool DataAnalysisStyle::setUiZoneIndex(int value) { return assignChanged(uiZoneIndex_, value); }
bool DataAnalysisStyle::useUiCommon(bool value) { return assignChanged(useUiCommon_, value); }
bool DataAnalysisStyle::useFilter(bool value) { return assignChanged(useFilter_, value); }
bool DataAnalysisStyle::setDataType(DataType type) { return assignChanged(dataType_, type); }

bool DataAnalysisStyle::setDataTypeIndirect(bool upscaled, bool logs, bool /*property*/) {
    // The property argument is never read: with both flags clear the type is property, so (false,
    // false, true) and (false, false, false) both give DATA_PROPERTY.
    return setDataType(upscaled ? DATA_UPSCALED : logs ? DATA_LOGS : DATA_PROPERTY);
}

const DanZoneStyle* DataAnalysisStyle::getByHierarchyTagAndCode(KidTag tag, int code) const {
    if (!useZones_) tag = KidTag::undef();
    // Passes false, so this lookup never appends a zone to the object.
    const DanZoneStyle* zone = zones_.getByHierarchyTag(tag, false);
    if (!zone) return nullptr;
    if (zone->getFacies().use() && code != UNDEF_INT) return zone->getByHierarchyCode(code, false);
    return zone;
}

void DataAnalysisStyle::copyLeaveUnchangedFrom(DataAnalysisStyle& other) {
    for (int i = 0; i < zones_.size(); ++i) {
        DanZoneStyle* zone = zones_.getAt(i);
        if (!zone) continue;
        // The lookup runs before the do-calculate test, so the other object gains a default zone
        // for every missing tag. This happens even for zones here that keep their own settings.
        const DanZoneStyle* source = other.zones_.getByHierarchyTag(zone->getHierarchyTag(), true);
        if (!zone->doCalculate()) zone->deepCopyFrom(*source);
    }
}

void DataAnalysisStyle::removeDuplicates() const {
    // Erases the entries that are not zones first, so getAt below never returns null.
    for (int i = zones_.size() - 1; i >= 0; --i)
        if (!zones_.getAt(i)) zones_.removeAt(i);
    // Runs backward over the later entries and checks each against all earlier ones, so the first
    // occurrence of a tag always survives. For example, tags A, B, A lose the last A.
    for (int i = zones_.size() - 1; i > 0; --i) {
        const KidTag tag = zones_.getAt(i)->getHierarchyTag();
        for (int j = 0; j < i; ++j) {
            if (zones_.getAt(j)->getHierarchyTag() == tag) {
                zones_.removeAt(i);
                break;
            }
        }
    }
    for (int i = 0; i < zones_.size(); ++i) zones_.getAt(i)->removeDuplicates();
}

void DataAnalysisStyle::resetDefaults(bool flag) const {
    for (int i = 0; i < zones_.size(); ++i)
        if (const DanZoneStyle* zone = zones_.getAt(i)) zone->resetDefaults(flag);
}

void DataAnalysisStyle::moveOldVersion(bool flag) {
    for (int i = zones_.size() - 1; i >= 0; --i)
        if (DanZoneStyle* zone = zones_.getAt(i)) zone->moveOldVersion(flag);
}

void DataAnalysisStyle::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    Style::Serialize(ar);
    zones_.serialize(ar);
    serializeValue(ar, useZones_);
    serializeValue(ar, uiZoneIndex_);
    serializeValue(ar, useUiCommon_);
    serializeValue(ar, useFilter_);
    // The type goes through an unsigned so that the archive holds a uint32. When storing, the
    // assignment back leaves the value unchanged; when loading, it takes the value read.
    unsigned type = static_cast<unsigned>(dataType_);
    serializeValue(ar, type);
    dataType_ = static_cast<DataType>(type);
}
