/*
 * A stored style that describes a composite definition: a name, type, sub-type and template tag,
 * and for each channel group (R/G/B, I/J/K, N and the six tensor terms) a use flag with a property
 * tag, plus normalize, folder and coordinate-system options. Every setter goes through assignMask,
 * which writes only when the value differs and returns CHANGED, or 0 when nothing changed.
 * Serialize writes the Style part, then the fields in a fixed order, with versions 2 and 3 adding
 * trailing blocks. reset and localReset restore defaults for every field except the tag list.
 */
#include "celloria/properties/CompositeDefinitionStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"

IMPLEMENT_SERIAL(CompositeDefinitionStyle, Storable, 1)
CELLORIA_IDENTITY_ID(CompositeDefinitionStyle, "CompositeDefinitionStyle")

namespace {

// The current record version; the tensor block needs at least 2 and the N channel at least 3.
constexpr int kVersion = 3;
using ChangeMask = CompositeDefinitionStyle::ChangeMask;

// Compares with operator== before assigning, so an equal value is neither written nor reported.
template <class T>
ChangeMask assignMask(T& field, const T& value) {
    if (field == value) return 0;
    field = value;
    return CompositeDefinitionStyle::CHANGED;
}

// This non-template overload is chosen for CString fields and compares through CString::Compare.
ChangeMask assignMask(CString& field, const CString& value) {
    if (field.Compare(value) == 0) return 0;
    field = value;
    return CompositeDefinitionStyle::CHANGED;
}
}  // namespace

shared::Ptr<CompositeDefinitionStyle> CompositeDefinitionStyle::create() {
    return shared::Ptr<CompositeDefinitionStyle>(sys::guardedAllocation([] { return new CompositeDefinitionStyle; }));
}

shared::Ptr<CompositeDefinitionStyle> CompositeDefinitionStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<CompositeDefinitionStyle>(object);
}

Shared* CompositeDefinitionStyle::duplicate() const {
    return sys::guardedAllocation([&] { return new CompositeDefinitionStyle(*this); });
}

// Style(other) copies the base part; localCopyFrom then copies every local field, tags included.
CompositeDefinitionStyle::CompositeDefinitionStyle(const CompositeDefinitionStyle& other) : Style(other) {
    localCopyFrom(other);
}

// The base is reset before the local fields.
void CompositeDefinitionStyle::reset() {
    Style::reset();
    localReset();
}

// The tag list is moved out and back, so it survives the reset while every other field returns to
// its Fields default.
void CompositeDefinitionStyle::localReset() {
    UniqueTagVector tags = std::move(fields_.tags);
    fields_ = Fields();
    fields_.tags = std::move(tags);
}

void CompositeDefinitionStyle::localCopyFrom(const CompositeDefinitionStyle& other) {
    // Guards against copying onto itself.
    if (this != &other) fields_ = other.fields_;
}

void CompositeDefinitionStyle::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, kVersion);
    Style::Serialize(ar);
    // Loading fills a copy, so a record that breaks off leaves the definition as it was.
    Fields loaded = ar.IsStoring() ? Fields() : fields_;
    // When storing, v aliases fields_ and loaded stays unused.
    Fields& v = ar.IsStoring() ? fields_ : loaded;
    serializeValue(ar, v.changed);
    if (ar.IsStoring())
        ar << v.tags;
    else
        ar >> v.tags;
    if (ar.IsStoring())
        ar << v.name;
    else
        ar >> v.name;
    serializeEnum(ar, v.type);
    serializeTag(ar, v.templateTag);
    // The field order is the record layout: three use flags, then three tags. Reordering these
    // lines makes existing records unreadable.
    for (bool* use : {&v.useR, &v.useG, &v.useB}) serializeValue(ar, *use);
    for (UniqueTag* tag : {&v.tagR, &v.tagG, &v.tagB}) serializeTag(ar, *tag);
    serializeValue(ar, v.rgbNormalize);
    serializeValue(ar, v.rgbApplyFolder);
    for (bool* use : {&v.useI, &v.useJ, &v.useK}) serializeValue(ar, *use);
    for (UniqueTag* tag : {&v.tagI, &v.tagJ, &v.tagK}) serializeTag(ar, *tag);
    serializeValue(ar, v.ijkNormalize);
    serializeValue(ar, v.ijkApplyFolder);
    // Records below version 2 carry no vector, sub-type or tensor fields, so those keep the values
    // copied into loaded.
    if (version >= 2) {
        serializeEnum(ar, v.vectorCoords);
        serializeEnum(ar, v.subType);
        for (bool* use : {&v.useXX, &v.useYY, &v.useZZ, &v.useXY, &v.useXZ, &v.useYZ}) serializeValue(ar, *use);
        for (UniqueTag* tag : {&v.tagXX, &v.tagYY, &v.tagZZ, &v.tagXY, &v.tagXZ, &v.tagYZ}) serializeTag(ar, *tag);
        serializeEnum(ar, v.tensorCoords);
        serializeValue(ar, v.xyzApplyFolder);
    }
    if (version >= 3) {
        serializeValue(ar, v.useN);
        serializeTag(ar, v.tagN);
    }
    // The Style part read above has already been applied, even if this local part fails.
    if (ar.IsLoading()) fields_ = std::move(loaded);
}

// Example: setting the same name twice returns CHANGED, then 0.
ChangeMask CompositeDefinitionStyle::setName(const CString& name) { return assignMask(fields_.name, name); }
ChangeMask CompositeDefinitionStyle::setType(CompositeType type) { return assignMask(fields_.type, type); }
ChangeMask CompositeDefinitionStyle::setSubType(CompositeSubT subType) { return assignMask(fields_.subType, subType); }
ChangeMask CompositeDefinitionStyle::setTemplateTag(const UniqueTag& tag) {
    return assignMask(fields_.templateTag, tag);
}
ChangeMask CompositeDefinitionStyle::setSubFolder(const CString& folder) {
    return assignMask(fields_.subFolder, folder);
}

// A use flag and its property tag are set independently; turning a flag off keeps its tag.
ChangeMask CompositeDefinitionStyle::useRProperty(bool use) { return assignMask(fields_.useR, use); }
ChangeMask CompositeDefinitionStyle::useGProperty(bool use) { return assignMask(fields_.useG, use); }
ChangeMask CompositeDefinitionStyle::useBProperty(bool use) { return assignMask(fields_.useB, use); }
ChangeMask CompositeDefinitionStyle::useIProperty(bool use) { return assignMask(fields_.useI, use); }
ChangeMask CompositeDefinitionStyle::useJProperty(bool use) { return assignMask(fields_.useJ, use); }
ChangeMask CompositeDefinitionStyle::useKProperty(bool use) { return assignMask(fields_.useK, use); }
ChangeMask CompositeDefinitionStyle::useNProperty(bool use) { return assignMask(fields_.useN, use); }
ChangeMask CompositeDefinitionStyle::useXXProperty(bool use) { return assignMask(fields_.useXX, use); }
ChangeMask CompositeDefinitionStyle::useYYProperty(bool use) { return assignMask(fields_.useYY, use); }
ChangeMask CompositeDefinitionStyle::useZZProperty(bool use) { return assignMask(fields_.useZZ, use); }
ChangeMask CompositeDefinitionStyle::useXYProperty(bool use) { return assignMask(fields_.useXY, use); }
ChangeMask CompositeDefinitionStyle::useXZProperty(bool use) { return assignMask(fields_.useXZ, use); }
ChangeMask CompositeDefinitionStyle::useYZProperty(bool use) { return assignMask(fields_.useYZ, use); }

ChangeMask CompositeDefinitionStyle::setRPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagR, tag); }
ChangeMask CompositeDefinitionStyle::setGPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagG, tag); }
ChangeMask CompositeDefinitionStyle::setBPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagB, tag); }
ChangeMask CompositeDefinitionStyle::setIPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagI, tag); }
ChangeMask CompositeDefinitionStyle::setJPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagJ, tag); }
ChangeMask CompositeDefinitionStyle::setKPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagK, tag); }
ChangeMask CompositeDefinitionStyle::setNPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagN, tag); }
ChangeMask CompositeDefinitionStyle::setXXPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagXX, tag); }
ChangeMask CompositeDefinitionStyle::setYYPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagYY, tag); }
ChangeMask CompositeDefinitionStyle::setZZPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagZZ, tag); }
ChangeMask CompositeDefinitionStyle::setXYPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagXY, tag); }
ChangeMask CompositeDefinitionStyle::setXZPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagXZ, tag); }
ChangeMask CompositeDefinitionStyle::setYZPropertyTag(const UniqueTag& tag) { return assignMask(fields_.tagYZ, tag); }

// Normalize and folder options are single flags for a whole channel group, not for each channel.
ChangeMask CompositeDefinitionStyle::useRGBNormalize(bool use) { return assignMask(fields_.rgbNormalize, use); }
ChangeMask CompositeDefinitionStyle::useRGBApplyFolder(bool use) { return assignMask(fields_.rgbApplyFolder, use); }
ChangeMask CompositeDefinitionStyle::useIJKNormalize(bool use) { return assignMask(fields_.ijkNormalize, use); }
ChangeMask CompositeDefinitionStyle::useIJKApplyFolder(bool use) { return assignMask(fields_.ijkApplyFolder, use); }
ChangeMask CompositeDefinitionStyle::useXYZApplyFolder(bool use) { return assignMask(fields_.xyzApplyFolder, use); }
// The vector and tensor coordinate systems are stored separately and compared as enum values.
ChangeMask CompositeDefinitionStyle::setVectorCoordSystem(CoordsSystem system) {
    return assignMask(fields_.vectorCoords, system);
}
ChangeMask CompositeDefinitionStyle::setTensorCoordSystem(CoordsSystem system) {
    return assignMask(fields_.tensorCoords, system);
}
