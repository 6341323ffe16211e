#pragma once
// Kriging settings of a zone: the kriging type, the secondary variable of cokriging (a property, a surface
// or a function of depth) used as locally varying mean or for collocated cokriging, the correlation
// coefficient (constant, or varying laterally from a surface or a property), the variance reduction of the
// trend and biased cell visitation. A new record has kriging type 0 (simple), cokriging type 2 (locally
// varying mean), correlation mode 1 (constant), correlation coefficient 0.8, variance reduction 1.0, every
// switch off, every tag undefined and no run-time object; noDefs is 0.
//
// Run-time members (the objects of a run, noDefs, cokrigingOnly) are never stored; their setters are const
// and `resetRedundant` drops them. The two virtual properties and the current algorithm are held by
// reference: a copy shares them (one reference more each), a setter moves one reference from the old object
// to the new one, a getter returns a new reference. The plain object pointers are not owned. Every setter
// returns whether the value changed and assigns only then.
//
// Archive (serialize, version 2), the same routine both ways:
//   int32 version; v0: int32 krigingType, byte (useSecProperty; cokrigingType 4 when set, else 2), double
//   corrCoeff, double varianceReduction, KidTag secPropertyTag (29 bytes in all);
//   v1, v2: uint32 krigingType, uint32 cokrigingType, byte useSecProperty, KidTag secPropertyTag, byte
//   useSecSurface, UniqueTag secSurfaceTag, byte useSecFunction, UniqueTag secFunctionTag, uint32
//   verticalType, uint32 corrCoeffMode, corrCoeff, KidTag lvccPropertyTag, UniqueTag lvccSurfaceTag,
//   varianceReduction, byte transformAccToWells, byte useBCV, KidTag bcvPropertyTag; the two coefficients in
//   the Variable<double> record form in v2 and as bare doubles in v1 (63 resp. 53 bytes besides the three
//   16-byte UniqueTags). Storing always writes version 2.
// A newer version throws sys::NewerVersionException* before anything else is read; a short record throws
// CArchiveException* (endOfFile) and leaves the record as it was. A value type; not thread-safe.
#include "celloria/Export.h"
#include "celloria/properties/PropEnums.h"
#include "host/base/SharedPtr.h"
#include "host/base/Variable.h"
#include "host/math/MathEnums.h"
#include "host/util/KidTag.h"
#include "host/util/UniqueTag.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>

class Function2;
class Property;
class Surface;
class UniqueTagMap;
class VirtualProperty;

class CELLORIA_API DsKriging {
public:
    // Kriging type: ORDINARY, or simple kriging for any other value. Cokriging type: LVM (the secondary
    // variable as locally varying mean) or COLC (collocated cokriging).
    enum KrigingType : int32_t {
        SIMPLE = 0,
        ORDINARY = 1,
        LVM = 2,
        COLC = 4,
    };

    DsKriging();
    DsKriging(const DsKriging& other);
    DsKriging& operator=(const DsKriging& other);
    ~DsKriging();

    void serialize(CArchive& ar);
    // The version-0 body (after the version record): see the header comment.
    void serializeV0(CArchive& ar);

    // Drops the run-time members: the plain objects become null, the held references are released,
    // noDefs 0, cokrigingOnly false.
    void resetRedundant() const;
    // Remaps secSurfaceTag, secFunctionTag and lvccSurfaceTag (the KidTags are not remapped); true when a
    // tag changed.
    bool applyUniqueTagMap(const UniqueTagMap& map);
    // Clears corrCoeff, then varianceReduction (Variable::clearExpr).
    void clearVariableExpr();
    // Appends the string forms of corrCoeff, then varianceReduction.
    void getVariableExpr(StringVector& out) const;

    KrigingType getKrigingType() const { return krigingType_; }
    bool setKrigingType(KrigingType type);
    KrigingType getCokrigingType() const { return cokrigingType_; }
    bool setCokrigingType(KrigingType type);
    bool useLVM() const { return cokrigingType_ == LVM; }
    bool useCOLC() const { return cokrigingType_ == COLC; }
    bool useCokriging() const { return useSecProperty_ || useSecSurface_ || useSecFunction_; }

    bool useSecProperty() const { return useSecProperty_; }
    bool useSecProperty(bool value);
    KidTag getSecPropertyTag() const { return secPropertyTag_; }
    bool setSecPropertyTag(KidTag tag);
    const Property* getSecProperty() const { return secProperty_; }
    bool setSecProperty(const Property* property) const;

    bool useSecSurface() const { return useSecSurface_; }
    bool useSecSurface(bool value);
    const UniqueTag& getSecSurfaceTag() const { return secSurfaceTag_; }
    bool setSecSurfaceTag(const UniqueTag& tag);
    const Surface* getSecSurface() const { return secSurface_; }
    bool setSecSurface(const Surface* surface) const;

    bool useSecFunction() const { return useSecFunction_; }
    bool useSecFunction(bool value);
    const UniqueTag& getSecFunctionTag() const { return secFunctionTag_; }
    bool setSecFunctionTag(const UniqueTag& tag);
    propEnums::TrendType getVerticalType() const { return verticalType_; }
    bool setVerticalType(propEnums::TrendType type);
    const Function2* getSecFunction() const { return secFunction_; }
    bool setSecFunction(const Function2* function) const;

    shared::Ptr<const VirtualProperty> getSecVirtualProperty() const;
    bool setSecVirtualProperty(shared::Ptr<const VirtualProperty> property) const;

    mathEnums::InputType getCorrCoeffMode() const { return corrCoeffMode_; }
    bool setCorrCoeffMode(mathEnums::InputType mode);
    bool useLVCC() const { return useLVCCSurface() || useLVCCProperty(); }
    bool useLVCCSurface() const { return corrCoeffMode_ == mathEnums::INPUT_SURFACE; }
    bool useLVCCProperty() const { return corrCoeffMode_ == mathEnums::INPUT_PROPERTY; }
    Variable<double>& getCorrCoeff() { return corrCoeff_; }
    const Variable<double>& getCorrCoeff() const { return corrCoeff_; }
    KidTag getLVCCPropertyTag() const { return lvccPropertyTag_; }
    bool setLVCCPropertyTag(KidTag tag);
    const UniqueTag& getLVCCSurfaceTag() const { return lvccSurfaceTag_; }
    bool setLVCCSurfaceTag(const UniqueTag& tag);
    shared::Ptr<const VirtualProperty> getLVCCVirtualProperty() const;
    bool setLVCCVirtualProperty(shared::Ptr<const VirtualProperty> property) const;

    shared::Ptr<Shared> getCurrentAlgorithm() const;
    bool setCurrentAlgorithm(shared::Ptr<Shared> algorithm) const;
    int getNoDefs() const { return noDefs_; }
    bool setNoDefs(int count) const;
    bool doCokrigingOnly() const { return cokrigingOnly_; }
    bool doCokrigingOnly(bool value) const;

    Variable<double>& getVarianceReduction() { return varianceReduction_; }
    const Variable<double>& getVarianceReduction() const { return varianceReduction_; }
    bool transformAccToWells() const { return transformAccToWells_; }
    bool transformAccToWells(bool value);
    bool useBCV() const { return useBCV_; }
    bool useBCV(bool value);
    KidTag getBCVPropertyTag() const { return bcvPropertyTag_; }
    bool setBCVPropertyTag(KidTag tag);
    const Property* getBCVProperty() const { return bcvProperty_; }
    bool setBCVProperty(const Property* property) const;

private:
    void serializeFields(CArchive& ar, int version);

    KrigingType krigingType_ = SIMPLE;
    KrigingType cokrigingType_ = LVM;
    bool useSecProperty_ = false;
    KidTag secPropertyTag_;
    mutable const Property* secProperty_ = nullptr;
    bool useSecSurface_ = false;
    UniqueTag secSurfaceTag_;
    mutable const Surface* secSurface_ = nullptr;
    bool useSecFunction_ = false;
    UniqueTag secFunctionTag_;
    propEnums::TrendType verticalType_ = propEnums::TREND_LAYER;
    mutable const Function2* secFunction_ = nullptr;
    mutable shared::Ptr<const VirtualProperty> secVirtualProperty_;
    mathEnums::InputType corrCoeffMode_ = mathEnums::INPUT_CONSTANT;
    Variable<double> corrCoeff_{0.8};
    KidTag lvccPropertyTag_;
    UniqueTag lvccSurfaceTag_;
    mutable shared::Ptr<const VirtualProperty> lvccVirtualProperty_;
    mutable shared::Ptr<Shared> currentAlgorithm_;
    mutable int32_t noDefs_ = 0;
    mutable bool cokrigingOnly_ = false;
    Variable<double> varianceReduction_{1.0};
    bool transformAccToWells_ = false;
    bool useBCV_ = false;
    KidTag bcvPropertyTag_;
    mutable const Property* bcvProperty_ = nullptr;
};
