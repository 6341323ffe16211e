#pragma once
// Object-modelling settings of a zone: the insertion type, the background (a constant facies code or a
// property), bodies, azimuth and intra-body trend taken from properties. A new record: insertion type 0,
// background constant code 0, useIntraSimbox and useIntraRelative on, every other switch off, tags
// undefined, codes and intra type 0. The four properties are run-time links (never stored; const setters);
// object modelling writes the body, azimuth and intra properties and only reads the background.
// Setters return whether the value changed and assign only then.
//
// Archive (serialize, version 1): int32 version; uint32 insertionType; uint32 bgType; int32 bgConstant;
// bgKidTag; at version 1 byte useBody, bodyKidTag, byte useBodyCode, int32 bodyCode, byte useAzimuth,
// azimuthKidTag, byte useIntra, intraKidTag, bytes useIntraSimbox and useIntraRelative, uint32 intraType and
// one byte written 0 and ignored. A newer version throws sys::NewerVersionException*; a short record throws
// CArchiveException* and leaves the record as it was. A value type; not thread-safe.
#include "celloria/Export.h"
#include "host/math/MathEnums.h"
#include "host/util/KidTag.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>

class FloatProperty;
class IntProperty;
class Property;

class CELLORIA_API DsObject {
public:
    enum InsertionType : int32_t { INSERT_DEFAULT = 0 };
    enum IntraType : int32_t { INTRA_DEFAULT = 0 };
    static constexpr int currentVersion = 1;

    DsObject();
    DsObject(const DsObject& other);
    DsObject& operator=(const DsObject& other);
    ~DsObject();

    void serialize(CArchive& ar);
    // The background, body, azimuth and intra properties become null.
    void resetRedundant() const;

    InsertionType getInsertionType() const { return insertionType_; }
    bool setInsertionType(InsertionType type);
    mathEnums::InputType getBgType() const { return bgType_; }
    bool setBgType(mathEnums::InputType type);
    int getBgConstant() const { return bgConstant_; }
    bool setBgConstant(int code);
    KidTag getBgKidTag() const { return bgKidTag_; }
    bool setBgKidTag(KidTag tag);
    const IntProperty* getBgProperty() const { return bgProperty_; }
    bool setBgProperty(const IntProperty* property) const;
    bool useBody() const { return useBody_; }
    bool useBody(bool value);
    KidTag getBodyKidTag() const { return bodyKidTag_; }
    bool setBodyKidTag(KidTag tag);
    Property* getBodyProperty() const { return bodyProperty_; }
    bool setBodyProperty(Property* property) const;
    bool useBodyCode() const { return useBodyCode_; }
    bool useBodyCode(bool value);
    int getBodyCode() const { return bodyCode_; }
    bool setBodyCode(int code);
    bool useAzimuth() const { return useAzimuth_; }
    bool useAzimuth(bool value);
    KidTag getAzimuthKidTag() const { return azimuthKidTag_; }
    bool setAzimuthKidTag(KidTag tag);
    FloatProperty* getAzimuthProperty() const { return azimuthProperty_; }
    bool setAzimuthProperty(FloatProperty* property) const;
    bool useIntra() const { return useIntra_; }
    bool useIntra(bool value);
    KidTag getIntraKidTag() const { return intraKidTag_; }
    bool setIntraKidTag(KidTag tag);
    FloatProperty* getIntraProperty() const { return intraProperty_; }
    bool setIntraProperty(FloatProperty* property) const;
    bool useIntraSimbox() const { return useIntraSimbox_; }
    bool useIntraSimbox(bool value);
    bool useIntraRelative() const { return useIntraRelative_; }
    bool useIntraRelative(bool value);
    IntraType getIntraType() const { return intraType_; }
    bool setIntraType(IntraType type);

private:
    void serializeFields(CArchive& ar, int version);

    InsertionType insertionType_ = INSERT_DEFAULT;
    mathEnums::InputType bgType_ = mathEnums::INPUT_CONSTANT;
    int32_t bgConstant_ = 0;
    KidTag bgKidTag_ = KidTag::undef();
    mutable const IntProperty* bgProperty_ = nullptr;
    bool useBody_ = false;
    KidTag bodyKidTag_ = KidTag::undef();
    mutable Property* bodyProperty_ = nullptr;
    bool useBodyCode_ = false;
    int32_t bodyCode_ = 0;
    bool useAzimuth_ = false;
    KidTag azimuthKidTag_ = KidTag::undef();
    mutable FloatProperty* azimuthProperty_ = nullptr;
    bool useIntra_ = false;
    KidTag intraKidTag_ = KidTag::undef();
    mutable FloatProperty* intraProperty_ = nullptr;
    bool useIntraSimbox_ = true;
    bool useIntraRelative_ = true;
    IntraType intraType_ = INTRA_DEFAULT;
};
