/*
 * Reads and writes the assignment-method settings, remaps their tags and reports changes from each
 * setter. serialize obtains the archive version and runs serializeFields on a copy through
 * serializeThroughCopy. serializeFields gates the later fields on that version. The links to the
 * property, surface, function, seismic volume and virtual property are mutable, so const code can
 * set or clear them around a run. resetRedundant drops all five links together.
 */
#include "celloria/modelling/DsAssign.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "celloria/properties/VirtualProperty.h"
#include "host/util/UniqueTagMap.h"

#include <utility>

DsAssign::DsAssign() = default;
DsAssign::DsAssign(const DsAssign& other) = default;
DsAssign& DsAssign::operator=(const DsAssign& other) = default;
DsAssign::~DsAssign() = default;

void DsAssign::serialize(CArchive& ar) {
    // The lambda captures this version, and it is the only input that decides which fields
    // serializeFields touches.
    const int version = serializeVersionChecked(ar, currentVersion);
    serializeThroughCopy(ar, *this, [&](DsAssign& record) { record.serializeFields(ar, version); });
}

void DsAssign::serializeFields(CArchive& ar, int version) {
    // The enum passes through a 32-bit unsigned so the archive holds a fixed width. It is cast
    // back through int32_t, which leaves the value unchanged when storing.
    unsigned type = static_cast<unsigned>(inputType_);
    serializeValue(ar, type);
    inputType_ = static_cast<mathEnums::InputType>(static_cast<int32_t>(type));
    // Older records hold the bare value; their expression (none then) is kept as it is.
    constant_.serialize(ar, version >= 3);
    serializeTag(ar, surfaceTag_);
    serializeTag(ar, seismicTag_);
    serializeTag(ar, propertyTag_);
    serializeValue(ar, upscaledUnchanged_);
    if (version >= 1) {
        serializeTag(ar, seismicStyle_);
    } else {
        int32_t method = 0;
        ar >> method;
        seismicStyle_.setMethod(method);
    }
    // Records below version 2 stop here, so functionTag_ and verticalType_ keep the values the
    // record already had.
    if (version < 2) return;
    serializeTag(ar, functionTag_);
    unsigned vertical = static_cast<unsigned>(verticalType_);
    serializeValue(ar, vertical);
    verticalType_ = static_cast<propEnums::TrendType>(static_cast<int32_t>(vertical));
}

void DsAssign::resetRedundant() const {
    property_ = nullptr;
    surface_ = nullptr;
    function_ = nullptr;
    seismic_ = nullptr;
    virtualProperty_.reset();
}

// Each apply call runs before `|| changed`, so all three tags are mapped even after an earlier one
// changed. propertyTag_ is a KidTag and is not mapped here.
bool DsAssign::applyUniqueTagMap(const UniqueTagMap& map) {
    bool changed = map.apply(surfaceTag_);
    changed = map.apply(functionTag_) || changed;
    changed = map.apply(seismicTag_) || changed;
    return changed;
}

bool DsAssign::setInputType(mathEnums::InputType type) { return assignChanged(inputType_, type); }
bool DsAssign::setPropertyTag(KidTag tag) { return assignChanged(propertyTag_, tag); }
bool DsAssign::setSurfaceTag(const UniqueTag& tag) { return assignChanged(surfaceTag_, tag); }
bool DsAssign::setFunctionTag(const UniqueTag& tag) { return assignChanged(functionTag_, tag); }
bool DsAssign::setVerticalType(propEnums::TrendType type) { return assignChanged(verticalType_, type); }
bool DsAssign::setSeismicTag(const UniqueTag& tag) { return assignChanged(seismicTag_, tag); }
bool DsAssign::isUpscaledUnchanged(bool value) { return assignChanged(upscaledUnchanged_, value); }
bool DsAssign::setSeismicStyle(const ResamplingStyle& style) { return assignChanged(seismicStyle_, style); }
// These setters are const because the link fields are mutable, which makes them run-time state
// outside the stored settings.
bool DsAssign::setProperty(const Property* property) const { return assignChanged(property_, property); }
bool DsAssign::setSurface(const Surface* surface) const { return assignChanged(surface_, surface); }
bool DsAssign::setFunction(const Function2* function) const { return assignChanged(function_, function); }
bool DsAssign::setSeismic(const SeismicGrid* seismic) const { return assignChanged(seismic_, seismic); }

shared::Ptr<const VirtualProperty> DsAssign::getVirtualProperty() const { return virtualProperty_; }

bool DsAssign::setVirtualProperty(shared::Ptr<const VirtualProperty> property) const {
    // Only the held object pointers are compared. The same object passed in another shared pointer
    // returns false and keeps the current holder, and null against null also returns false.
    if (virtualProperty_.get() == property.get()) return false;
    virtualProperty_ = std::move(property);
    return true;
}
