/*
 * Implements the kriging settings record. The archive routine picks the version-0 body or the
 * field-by-field body from the stored version. The archive bodies act on the record that
 * serializeThroughCopy passes to the lambda, not on *this. Each setter goes through assignChanged
 * or moveChanged and so reports whether anything changed. The const setters and resetRedundant
 * touch only mutable run-time members, which neither archive body reads or writes.
 */
#include "celloria/modelling/DsKriging.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "celloria/properties/VirtualProperty.h"
#include "host/util/UniqueTagMap.h"

#include <utility>

namespace {

// Moves one reference from the held object to `object` when they differ.
template <class T>
bool moveChanged(shared::Ptr<T>& held, shared::Ptr<T>& object) {
    // Identity is compared on the raw pointers, so passing the object already held returns false
    // and held is not reassigned.
    if (held.get() == object.get()) return false;
    // Moving hands held the reference that object carried instead of adding another one.
    held = std::move(object);
    return true;
}
}  // namespace

DsKriging::DsKriging() = default;
DsKriging::DsKriging(const DsKriging& other) = default;
DsKriging& DsKriging::operator=(const DsKriging& other) = default;
DsKriging::~DsKriging() = default;

void DsKriging::serialize(CArchive& ar) {
    // The version comes back from serializeVersionChecked, with 2 given as the current version; 0
    // selects the version-0 body and any other value the field-by-field body.
    const int version = serializeVersionChecked(ar, 2);
    serializeThroughCopy(ar, *this, [&](DsKriging& record) {
        if (version == 0)
            record.serializeV0(ar);
        else
            record.serializeFields(ar, version);
    });
}

// The same locals serve both directions: they are filled from the fields, written or overwritten
// by the archive, and copied back only when loading.
void DsKriging::serializeV0(CArchive& ar) {
    int32_t type = krigingType_;
    bool useSecondary = useSecProperty_;
    double coefficient = corrCoeff_.getStoredValue();
    double reduction = varianceReduction_.getStoredValue();
    serializeValue(ar, type);
    serializeValue(ar, useSecondary);
    serializeValue(ar, coefficient);
    serializeValue(ar, reduction);
    KidTag tag = secPropertyTag_;
    if (ar.IsStoring())
        ar << tag;
    else
        ar >> tag;
    // Storing ends here. When loading, no field is assigned until all five values have been read,
    // so a read that throws midway leaves the fields untouched.
    if (ar.IsStoring()) return;
    krigingType_ = static_cast<KrigingType>(type);
    useSecProperty_ = useSecondary;
    // Version 0 has no cokriging type, so it follows the switch: useSecondary true loads as COLC
    // (4), false as LVM (2).
    cokrigingType_ = useSecondary ? COLC : LVM;
    corrCoeff_.set(coefficient);
    varianceReduction_.set(reduction);
    secPropertyTag_ = tag;
}

void DsKriging::serializeFields(CArchive& ar, int version) {
    const bool storing = ar.IsStoring();
    const auto tags = [&](auto& tag) {
        if (storing)
            ar << tag;
        else
            ar >> tag;
    };
    // Only version 2 or later passes true, so a version-1 record reads both coefficients in the
    // form Variable::serialize uses without its header.
    const bool withHeader = version >= 2;
    // The order of these calls is the archive layout for both storing and loading; reordering,
    // adding or dropping one changes the format and breaks reading existing records.
    serializeEnum(ar, krigingType_);
    serializeEnum(ar, cokrigingType_);
    serializeValue(ar, useSecProperty_);
    tags(secPropertyTag_);
    serializeValue(ar, useSecSurface_);
    tags(secSurfaceTag_);
    serializeValue(ar, useSecFunction_);
    tags(secFunctionTag_);
    serializeEnum(ar, verticalType_);
    serializeEnum(ar, corrCoeffMode_);
    corrCoeff_.serialize(ar, withHeader);
    tags(lvccPropertyTag_);
    tags(lvccSurfaceTag_);
    varianceReduction_.serialize(ar, withHeader);
    serializeValue(ar, transformAccToWells_);
    serializeValue(ar, useBCV_);
    tags(bcvPropertyTag_);
}

void DsKriging::resetRedundant() const {
    secProperty_ = nullptr;
    secSurface_ = nullptr;
    secFunction_ = nullptr;
    bcvProperty_ = nullptr;
    secVirtualProperty_ = nullptr;
    lvccVirtualProperty_ = nullptr;
    currentAlgorithm_ = nullptr;
    noDefs_ = 0;
    cokrigingOnly_ = false;
}

// Each apply call sits left of ||, so it always runs; with changed on the left, the remaining tags
// would be skipped once one had changed.
bool DsKriging::applyUniqueTagMap(const UniqueTagMap& map) {
    bool changed = map.apply(secSurfaceTag_);
    changed = map.apply(secFunctionTag_) || changed;
    changed = map.apply(lvccSurfaceTag_) || changed;
    return changed;
}

void DsKriging::clearVariableExpr() {
    // Same order as getVariableExpr, so positions in the expression list match between the two.
    corrCoeff_.clearExpr();
    varianceReduction_.clearExpr();
}

void DsKriging::getVariableExpr(StringVector& out) const {
    out.push_back(corrCoeff_.getString());
    out.push_back(varianceReduction_.getString());
}

// Each setter returns assignChanged's result: true only when the new value differs, and only then
// is it assigned.
bool DsKriging::setKrigingType(KrigingType type) { return assignChanged(krigingType_, type); }
bool DsKriging::setCokrigingType(KrigingType type) { return assignChanged(cokrigingType_, type); }
bool DsKriging::useSecProperty(bool value) { return assignChanged(useSecProperty_, value); }
bool DsKriging::setSecPropertyTag(KidTag tag) { return assignChanged(secPropertyTag_, tag); }
// Const setters like this one write mutable run-time links; the pointer is kept as given, without
// ownership, and null clears it.
bool DsKriging::setSecProperty(const Property* property) const { return assignChanged(secProperty_, property); }
bool DsKriging::useSecSurface(bool value) { return assignChanged(useSecSurface_, value); }
bool DsKriging::setSecSurfaceTag(const UniqueTag& tag) { return assignChanged(secSurfaceTag_, tag); }
bool DsKriging::setSecSurface(const Surface* surface) const { return assignChanged(secSurface_, surface); }
bool DsKriging::useSecFunction(bool value) { return assignChanged(useSecFunction_, value); }
bool DsKriging::setSecFunctionTag(const UniqueTag& tag) { return assignChanged(secFunctionTag_, tag); }
bool DsKriging::setVerticalType(propEnums::TrendType type) { return assignChanged(verticalType_, type); }
bool DsKriging::setSecFunction(const Function2* function) const { return assignChanged(secFunction_, function); }

shared::Ptr<const VirtualProperty> DsKriging::getSecVirtualProperty() const { return secVirtualProperty_; }
bool DsKriging::setSecVirtualProperty(shared::Ptr<const VirtualProperty> property) const {
    return moveChanged(secVirtualProperty_, property);
}

bool DsKriging::setCorrCoeffMode(mathEnums::InputType mode) { return assignChanged(corrCoeffMode_, mode); }
bool DsKriging::setLVCCPropertyTag(KidTag tag) { return assignChanged(lvccPropertyTag_, tag); }
bool DsKriging::setLVCCSurfaceTag(const UniqueTag& tag) { return assignChanged(lvccSurfaceTag_, tag); }
shared::Ptr<const VirtualProperty> DsKriging::getLVCCVirtualProperty() const { return lvccVirtualProperty_; }
bool DsKriging::setLVCCVirtualProperty(shared::Ptr<const VirtualProperty> property) const {
    return moveChanged(lvccVirtualProperty_, property);
}

shared::Ptr<Shared> DsKriging::getCurrentAlgorithm() const { return currentAlgorithm_; }
bool DsKriging::setCurrentAlgorithm(shared::Ptr<Shared> algorithm) const {
    return moveChanged(currentAlgorithm_, algorithm);
}
bool DsKriging::setNoDefs(int count) const { return assignChanged(noDefs_, static_cast<int32_t>(count)); }
bool DsKriging::doCokrigingOnly(bool value) const { return assignChanged(cokrigingOnly_, value); }

bool DsKriging::transformAccToWells(bool value) { return assignChanged(transformAccToWells_, value); }
bool DsKriging::useBCV(bool value) { return assignChanged(useBCV_, value); }
bool DsKriging::setBCVPropertyTag(KidTag tag) { return assignChanged(bcvPropertyTag_, tag); }
bool DsKriging::setBCVProperty(const Property* property) const { return assignChanged(bcvProperty_, property); }
