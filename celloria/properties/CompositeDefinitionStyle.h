#pragma once
// CompositeDefinitionStyle: the definition of a composite property that shows several grid properties
// together: three colour channels (R, G, B), a vector (I, J, K, with an optional N property) or a symmetric
// tensor (XX, YY, ZZ, XY, XZ, YZ). For each component it keeps whether it is used and which host property
// (by UniqueTag) fills it, with the name, kind, template, normalise, folder and coordinate-system choices.
// The library stores, copies, resets and archives definitions; the host alone interprets them.
//
// Setters return a change mask: CHANGED (0x80000000) when the stored value changed, 0 when the new value
// equals the old one (texts compared case-sensitively). Setters never touch the changed flag, which reset
// sets, copies carry and the archive keeps.
//
// Archive, version 3 (bools one byte 0/1, enumerations uint32, tags 16 bytes): int32 version; the Style
// part; changed flag; the tag list (int32 count, tags); name; type; template tag; use R, G, B; R, G, B tags;
// RGB normalise and apply folder; use I, J, K; I, J, K tags; IJK normalise and apply folder; from version 2
// vector coordinate system, sub type, use XX, YY, ZZ, XY, XZ, YZ, their six tags, tensor coordinate
// system, XYZ apply folder; from version 3 use N and the N tag. Versions 0 and 1 end after the IJK apply
// folder. Fields an older record lacks keep the values they had before loading. The sub folder is never
// archived.
//
// Failures: a newer version throws sys::NewerVersionException*, a short or malformed record
// CArchiveException*; the object is unchanged then. Not thread-safe for writes.
#include "celloria/Export.h"
#include "host/base/Style.h"
#include "host/util/Tags.h"

#include <cstdint>

class CELLORIA_API CompositeDefinitionStyle : public Style {
    DECLARE_SERIAL(CompositeDefinitionStyle)
    CELLORIA_IDENTITY(CompositeDefinitionStyle, Style)
public:
    // Numbers the host gives meaning to; the library only stores them.
    enum CompositeType : uint32_t {};
    enum CompositeSubT : uint32_t {};
    enum CoordsSystem : uint32_t {};

    using ChangeMask = unsigned long;
    static constexpr ChangeMask CHANGED = 0x80000000ul;

    static shared::Ptr<CompositeDefinitionStyle> create();
    // A copy of `object` when it is a CompositeDefinitionStyle, else empty.
    static shared::Ptr<CompositeDefinitionStyle> duplicate(const Shared* object);
    Shared* duplicate() const override;

    CompositeDefinitionStyle(const CompositeDefinitionStyle& other);

    void Serialize(CArchive& ar) override;
    // Style::reset, then localReset.
    void reset() override;
    // The reset values; the tag list stays as it is.
    void localReset();
    // Every field of the other: changed flag, tag list, name, kind, template, components, options and the
    // sub folder.
    void localCopyFrom(const CompositeDefinitionStyle& other);

    bool hasChanged() const { return fields_.changed; }
    void setChanged(bool changed) { fields_.changed = changed; }

    const CString& getName() const { return fields_.name; }
    ChangeMask setName(const CString& name);
    CompositeType getType() const { return fields_.type; }
    ChangeMask setType(CompositeType type);
    CompositeSubT getSubType() const { return fields_.subType; }
    ChangeMask setSubType(CompositeSubT subType);
    const UniqueTag& getTemplateTag() const { return fields_.templateTag; }
    ChangeMask setTemplateTag(const UniqueTag& tag);
    const CString& getSubFolder() const { return fields_.subFolder; }
    ChangeMask setSubFolder(const CString& folder);

    bool useRProperty() const { return fields_.useR; }
    ChangeMask useRProperty(bool use);
    bool useGProperty() const { return fields_.useG; }
    ChangeMask useGProperty(bool use);
    bool useBProperty() const { return fields_.useB; }
    ChangeMask useBProperty(bool use);
    bool useIProperty() const { return fields_.useI; }
    ChangeMask useIProperty(bool use);
    bool useJProperty() const { return fields_.useJ; }
    ChangeMask useJProperty(bool use);
    bool useKProperty() const { return fields_.useK; }
    ChangeMask useKProperty(bool use);
    bool useNProperty() const { return fields_.useN; }
    ChangeMask useNProperty(bool use);
    bool useXXProperty() const { return fields_.useXX; }
    ChangeMask useXXProperty(bool use);
    bool useYYProperty() const { return fields_.useYY; }
    ChangeMask useYYProperty(bool use);
    bool useZZProperty() const { return fields_.useZZ; }
    ChangeMask useZZProperty(bool use);
    bool useXYProperty() const { return fields_.useXY; }
    ChangeMask useXYProperty(bool use);
    bool useXZProperty() const { return fields_.useXZ; }
    ChangeMask useXZProperty(bool use);
    bool useYZProperty() const { return fields_.useYZ; }
    ChangeMask useYZProperty(bool use);

    const UniqueTag& getRPropertyTag() const { return fields_.tagR; }
    ChangeMask setRPropertyTag(const UniqueTag& tag);
    const UniqueTag& getGPropertyTag() const { return fields_.tagG; }
    ChangeMask setGPropertyTag(const UniqueTag& tag);
    const UniqueTag& getBPropertyTag() const { return fields_.tagB; }
    ChangeMask setBPropertyTag(const UniqueTag& tag);
    const UniqueTag& getIPropertyTag() const { return fields_.tagI; }
    ChangeMask setIPropertyTag(const UniqueTag& tag);
    const UniqueTag& getJPropertyTag() const { return fields_.tagJ; }
    ChangeMask setJPropertyTag(const UniqueTag& tag);
    const UniqueTag& getKPropertyTag() const { return fields_.tagK; }
    ChangeMask setKPropertyTag(const UniqueTag& tag);
    const UniqueTag& getNPropertyTag() const { return fields_.tagN; }
    ChangeMask setNPropertyTag(const UniqueTag& tag);
    const UniqueTag& getXXPropertyTag() const { return fields_.tagXX; }
    ChangeMask setXXPropertyTag(const UniqueTag& tag);
    const UniqueTag& getYYPropertyTag() const { return fields_.tagYY; }
    ChangeMask setYYPropertyTag(const UniqueTag& tag);
    const UniqueTag& getZZPropertyTag() const { return fields_.tagZZ; }
    ChangeMask setZZPropertyTag(const UniqueTag& tag);
    const UniqueTag& getXYPropertyTag() const { return fields_.tagXY; }
    ChangeMask setXYPropertyTag(const UniqueTag& tag);
    const UniqueTag& getXZPropertyTag() const { return fields_.tagXZ; }
    ChangeMask setXZPropertyTag(const UniqueTag& tag);
    const UniqueTag& getYZPropertyTag() const { return fields_.tagYZ; }
    ChangeMask setYZPropertyTag(const UniqueTag& tag);

    bool useRGBNormalize() const { return fields_.rgbNormalize; }
    ChangeMask useRGBNormalize(bool use);
    bool useRGBApplyFolder() const { return fields_.rgbApplyFolder; }
    ChangeMask useRGBApplyFolder(bool use);
    bool useIJKNormalize() const { return fields_.ijkNormalize; }
    ChangeMask useIJKNormalize(bool use);
    bool useIJKApplyFolder() const { return fields_.ijkApplyFolder; }
    ChangeMask useIJKApplyFolder(bool use);
    bool useXYZApplyFolder() const { return fields_.xyzApplyFolder; }
    ChangeMask useXYZApplyFolder(bool use);
    CoordsSystem getVectorCoordSystem() const { return fields_.vectorCoords; }
    ChangeMask setVectorCoordSystem(CoordsSystem system);
    CoordsSystem getTensorCoordSystem() const { return fields_.tensorCoords; }
    ChangeMask setTensorCoordSystem(CoordsSystem system);

protected:
    CompositeDefinitionStyle() = default;
    ~CompositeDefinitionStyle() override = default;

private:
    // Every field with its reset value (the tag list is empty only in a new object).
    struct Fields {
        bool changed = true;
        UniqueTagVector tags;
        CString name = "Ternary";
        CompositeType type = CompositeType(0);
        CompositeSubT subType = CompositeSubT(0);
        UniqueTag templateTag = UniqueTag(0);
        bool useR = true, useG = true, useB = true;
        UniqueTag tagR, tagG, tagB;
        bool rgbNormalize = false;
        bool rgbApplyFolder = false;
        bool useI = true, useJ = true, useK = true;
        UniqueTag tagI, tagJ, tagK;
        bool ijkNormalize = false;
        bool ijkApplyFolder = false;
        CoordsSystem vectorCoords = CoordsSystem(0);
        bool useN = false;
        UniqueTag tagN;
        bool useXX = true, useYY = true, useZZ = true;
        bool useXY = false, useXZ = false, useYZ = false;
        UniqueTag tagXX, tagYY, tagZZ, tagXY, tagXZ, tagYZ;
        bool xyzApplyFolder = false;
        CoordsSystem tensorCoords = CoordsSystem(1);
        CString subFolder;

        bool operator==(const Fields&) const = default;
    };

    Fields fields_;
};
