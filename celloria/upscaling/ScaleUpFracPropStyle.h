#pragma once
// ScaleUpFracPropStyle: the settings with which the host scales up the properties of a discrete fracture
// network onto a grid (grid and network, produced properties, name prefix, boundary condition and solution
// kind, filter and overwrite switches). The library only stores, copies, resets and archives them; the
// fields live in an attribute table (host/base/AttrManager.h).
//
// Archive, version 1: int32 version; the Style part twice; boundaryType, solutionType (uint32);
// upscaledProperty (KidTag); propertyTags (MFC compact count, then the raw 4-byte tags); useFilter,
// overwriteExisting (u8); propPrefix (CString); fullTensor, upscalePoro, upscaleSigma, upscalePerm,
// computeDirectionalSigma (u8); gridUniqueTag, DFNUniqueTag. Version 0 is read and dropped: two int32, a
// compact-count tag list, two u8, a CString, five u8, a CString, one u8, a CString. Counts and lengths are
// checked against the bytes left (CArchiveException*); a newer version throws sys::NewerVersionException*.
// Not thread-safe for writes.
#include "celloria/Export.h"
#include "host/base/AttrManager.h"
#include "host/base/Style.h"
#include "host/util/BaseVector.h"
#include "host/util/KidTag.h"
#include "host/util/UniqueTag.h"

#include <mutex>

class CELLORIA_API ScaleUpFracPropStyle : public Style {
    DECLARE_SERIAL(ScaleUpFracPropStyle)
    CELLORIA_IDENTITY(ScaleUpFracPropStyle, Style)
public:
    class AttrManager : public attr::Manager<ScaleUpFracPropStyle> {};
    static constexpr unsigned currentVersion = 1;
    static constexpr int propertyCount = 11;

    enum BoundaryConditionType : uint32_t {};
    enum UpscalingType : uint32_t {};
    // Position of an output property in the property-tag list, 0 to 10.
    enum PropertyType : int32_t {};

    static shared::Ptr<ScaleUpFracPropStyle> create();
    // A copy of `object` when it is a ScaleUpFracPropStyle, else empty.
    static shared::Ptr<ScaleUpFracPropStyle> duplicate(const Shared* object);
    Shared* duplicate() const override;
    static bool initAttrManager();
    static AttrManager* getAttrManagerStatic();
    attr::ManagerBase* getAttrManager() const override;

    void copyFrom(const ScaleUpFracPropStyle& other);
    // Every attribute to its default, then eleven undefined property tags.
    void localReset();
    void reset() override;
    void Serialize(CArchive& ar) override;
    bool applyUniqueTagMap(const UniqueTagMap&) override { return false; }

    // Stores the tag when the list has eleven entries and the position is 0..10; else nothing.
    void setKidTagProperty(PropertyType type, KidTag tag);
    // The tag at the position when the list has eleven entries and the position is 0..10; else undefined.
    KidTag getKidTagProperty(PropertyType type) const;
    // Every entry undefined; the length stays.
    void resetKidTagProperty();

    UniqueTag gridUniqueTag_;
    UniqueTag DFNUniqueTag_;
    bool useFilter_ = true;
    bool overwriteExisting_ = false;
    CString propPrefix_;
    KidTag upscaledProperty_;
    UpscalingType solutionType_{1};
    bool upscalePerm_ = true;
    bool upscalePoro_ = true;
    bool upscaleSigma_ = true;
    bool computeDirectionalSigma_ = true;
    bool fullTensor_ = false;
    BaseVector<KidTag> propertyTags_;
    BoundaryConditionType boundaryType_{2};

protected:
    ScaleUpFracPropStyle();
    ScaleUpFracPropStyle(const ScaleUpFracPropStyle& other);
    ~ScaleUpFracPropStyle() override = default;

private:
    static AttrManager* manager_;
    static std::once_flag once_;
};
