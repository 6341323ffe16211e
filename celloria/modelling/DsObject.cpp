/*
 * Implements the object-modelling settings record. serialize checks the stored version and passes
 * it to serializeFields. The setters report changes through assignChanged. resetRedundant clears
 * the mutable property links, which are never stored.
 */
#include "celloria/modelling/DsObject.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"

DsObject::DsObject() = default;
DsObject::DsObject(const DsObject& other) = default;
DsObject& DsObject::operator=(const DsObject& other) = default;
DsObject::~DsObject() = default;

void DsObject::serialize(CArchive& ar) {
    const int version = serializeVersionChecked(ar, currentVersion);
    serializeThroughCopy(ar, *this, [&](DsObject& record) { record.serializeFields(ar, version); });
}

void DsObject::serializeFields(CArchive& ar, int version) {
    const bool storing = ar.IsStoring();
    const auto tag = [&](KidTag& value) {
        if (storing)
            ar << value;
        else
            ar >> value;
    };
    // The order of these calls is the archive layout for both storing and loading.
    serializeEnum(ar, insertionType_);
    serializeEnum(ar, bgType_);
    serializeValue(ar, bgConstant_);
    tag(bgKidTag_);
    // A version-0 record ends after the background; loading one leaves every body, azimuth and
    // intra setting as the record already held it.
    if (version < 1) return;
    serializeValue(ar, useBody_);
    tag(bodyKidTag_);
    serializeValue(ar, useBodyCode_);
    serializeValue(ar, bodyCode_);
    serializeValue(ar, useAzimuth_);
    tag(azimuthKidTag_);
    serializeValue(ar, useIntra_);
    tag(intraKidTag_);
    serializeValue(ar, useIntraSimbox_);
    serializeValue(ar, useIntraRelative_);
    serializeEnum(ar, intraType_);
    // A spare byte: written as false and, when loading, read into this local and discarded, so its
    // value never reaches the record.
    bool spare = false;
    serializeValue(ar, spare);
}

// Const because it writes only the mutable property links; kid tags, switches and codes stay as
// they are.
void DsObject::resetRedundant() const {
    bgProperty_ = nullptr;
    bodyProperty_ = nullptr;
    azimuthProperty_ = nullptr;
    intraProperty_ = nullptr;
}

bool DsObject::setInsertionType(InsertionType type) { return assignChanged(insertionType_, type); }
bool DsObject::setBgType(mathEnums::InputType type) { return assignChanged(bgType_, type); }
// Codes are cast to the int32_t members before assignChanged compares them; each setter is true
// only when the value changed.
bool DsObject::setBgConstant(int code) { return assignChanged(bgConstant_, static_cast<int32_t>(code)); }
bool DsObject::setBgKidTag(KidTag tag) { return assignChanged(bgKidTag_, tag); }
// The property setters are const: they write mutable links that the record does not own, and null
// clears one.
bool DsObject::setBgProperty(const IntProperty* property) const { return assignChanged(bgProperty_, property); }
bool DsObject::useBody(bool value) { return assignChanged(useBody_, value); }
bool DsObject::setBodyKidTag(KidTag tag) { return assignChanged(bodyKidTag_, tag); }
bool DsObject::setBodyProperty(Property* property) const { return assignChanged(bodyProperty_, property); }
bool DsObject::useBodyCode(bool value) { return assignChanged(useBodyCode_, value); }
bool DsObject::setBodyCode(int code) { return assignChanged(bodyCode_, static_cast<int32_t>(code)); }
bool DsObject::useAzimuth(bool value) { return assignChanged(useAzimuth_, value); }
bool DsObject::setAzimuthKidTag(KidTag tag) { return assignChanged(azimuthKidTag_, tag); }
bool DsObject::setAzimuthProperty(FloatProperty* property) const { return assignChanged(azimuthProperty_, property); }
bool DsObject::useIntra(bool value) { return assignChanged(useIntra_, value); }
bool DsObject::setIntraKidTag(KidTag tag) { return assignChanged(intraKidTag_, tag); }
bool DsObject::setIntraProperty(FloatProperty* property) const { return assignChanged(intraProperty_, property); }
bool DsObject::useIntraSimbox(bool value) { return assignChanged(useIntraSimbox_, value); }
bool DsObject::useIntraRelative(bool value) { return assignChanged(useIntraRelative_, value); }
bool DsObject::setIntraType(IntraType type) { return assignChanged(intraType_, type); }
