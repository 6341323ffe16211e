#pragma once
// Settings of the assignment method: where the assigned value comes from (a constant, a surface, a
// property, a function or a seismic volume), whether upscaled cells keep their values, and how a seismic
// volume is resampled. A new record: input type constant with the value 0.0, upscaledUnchanged on, the tags
// undefined, vertical type 0, the host's default resampling. The property, surface, function, seismic and
// virtual-property links are run-time state (never stored; const setters; the virtual property is held
// by reference count). Setters return whether the value changed and assign only then.
//
// Archive (serialize, version 3): int32 version; uint32 inputType; the constant (Variable<float> with
// record at version 3, the bare float before); surfaceTag, seismicTag (UniqueTag); propertyTag (KidTag);
// byte upscaledUnchanged; from version 1 the resampling style (two int32), at version 0 one int32 into its
// method; from version 2 functionTag and uint32 verticalType. A newer version throws
// sys::NewerVersionException*; a short record throws CArchiveException* and leaves the record as it was. A
// value type; not thread-safe.
#include "celloria/Export.h"
#include "celloria/properties/PropEnums.h"
#include "host/base/SharedPtr.h"
#include "host/base/Variable.h"
#include "host/grid3d/ResamplingStyle.h"
#include "host/math/MathEnums.h"
#include "host/util/KidTag.h"
#include "host/util/UniqueTag.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"

class Function2;
class Property;
class SeismicGrid;
class Surface;
class UniqueTagMap;
class VirtualProperty;

class CELLORIA_API DsAssign {
public:
    static constexpr int currentVersion = 3;

    DsAssign();
    DsAssign(const DsAssign& other);
    DsAssign& operator=(const DsAssign& other);
    ~DsAssign();

    void serialize(CArchive& ar);
    // The property, surface, function and seismic links become null; the virtual property is released.
    void resetRedundant() const;
    // Maps the surface, function and seismic tags; true when one changed.
    bool applyUniqueTagMap(const UniqueTagMap& map);
    void clearVariableExpr() { constant_.clearExpr(); }
    // Appends the string form of the constant.
    void getVariableExpr(StringVector& out) const { out.push_back(constant_.getString()); }

    mathEnums::InputType getInputType() const { return inputType_; }
    bool setInputType(mathEnums::InputType type);
    Variable<float>& getConstant() { return constant_; }
    const Variable<float>& getConstant() const { return constant_; }
    KidTag getPropertyTag() const { return propertyTag_; }
    bool setPropertyTag(KidTag tag);
    const UniqueTag& getSurfaceTag() const { return surfaceTag_; }
    bool setSurfaceTag(const UniqueTag& tag);
    const UniqueTag& getFunctionTag() const { return functionTag_; }
    bool setFunctionTag(const UniqueTag& tag);
    propEnums::TrendType getVerticalType() const { return verticalType_; }
    bool setVerticalType(propEnums::TrendType type);
    const UniqueTag& getSeismicTag() const { return seismicTag_; }
    bool setSeismicTag(const UniqueTag& tag);
    bool isUpscaledUnchanged() const { return upscaledUnchanged_; }
    bool isUpscaledUnchanged(bool value);
    const ResamplingStyle& getSeismicStyle() const { return seismicStyle_; }
    bool setSeismicStyle(const ResamplingStyle& style);

    const Property* getProperty() const { return property_; }
    bool setProperty(const Property* property) const;
    const Surface* getSurface() const { return surface_; }
    bool setSurface(const Surface* surface) const;
    const Function2* getFunction() const { return function_; }
    bool setFunction(const Function2* function) const;
    shared::Ptr<const VirtualProperty> getVirtualProperty() const;
    // False, the reference count unchanged, for the property already held.
    bool setVirtualProperty(shared::Ptr<const VirtualProperty> property) const;
    const SeismicGrid* getSeismic() const { return seismic_; }
    bool setSeismic(const SeismicGrid* seismic) const;

private:
    void serializeFields(CArchive& ar, int version);

    mathEnums::InputType inputType_ = mathEnums::INPUT_CONSTANT;
    Variable<float> constant_{0.0f};
    KidTag propertyTag_ = KidTag::undef();
    UniqueTag surfaceTag_;
    UniqueTag functionTag_;
    propEnums::TrendType verticalType_ = propEnums::TREND_LAYER;
    UniqueTag seismicTag_;
    bool upscaledUnchanged_ = true;
    ResamplingStyle seismicStyle_;
    mutable const Property* property_ = nullptr;
    mutable const Surface* surface_ = nullptr;
    mutable const Function2* function_ = nullptr;
    mutable shared::Ptr<const VirtualProperty> virtualProperty_;
    mutable const SeismicGrid* seismic_ = nullptr;
};
