#pragma once
// Trend settings applied around a modelling method: the data analysis' trends, or a trend from a property
// (optionally as its logarithm), a surface, a vertical function or depth, and whether trends are scaled.
// An old record (version 0 or 1) also carried the trend scale and the secondary variable of indicator
// simulation; `moveOldVersionTo` moves them to the fraction and kriging records where they live now.
// A new record holds the current version 2 (it moves nothing), old trend scale 1.0, scaling on, every
// other switch off, undefined tags, vertical type 0 and no run-time object. The run-time objects are not
// owned; their setters are const. Setters return whether the value changed and assign only then.
//
// Archive (serialize, version 2), the same routine both ways; the version read or written is kept:
//   int32 version v; v >= 1: byte useDan; byte useProperty, KidTag propertyTag, byte usePropLog, byte
//   useSurface, UniqueTag surfaceTag, byte useFunction, UniqueTag functionTag, byte useDepth, uint32
//   verticalType, byte scaleTrends; v is 0 or 1: double oldTrendScale. 19 bytes besides the two 16-byte
//   UniqueTags in v2, 27 in v1, 26 in v0. Storing always writes version 2.
// A newer version throws sys::NewerVersionException* before anything else is read; a short record throws
// CArchiveException* (endOfFile) and leaves the record as it was. A value type; not thread-safe.
#include "celloria/Export.h"
#include "celloria/properties/PropEnums.h"
#include "host/util/KidTag.h"
#include "host/util/UniqueTag.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>

class DsFraction;
class DsKriging;
class Function2;
class Property;
class Surface;
class UniqueTagMap;

class CELLORIA_API DsTrend {
public:
    static constexpr int currentVersion = 2;

    DsTrend() = default;

    void serialize(CArchive& ar);
    int getVersion() const { return version_; }
    double getOldTrendScale() const { return oldTrendScale_; }
    // Only for a record read from a version below 2: the fraction record takes useDan (as its vertical
    // proportion switch), scaleTrends and the old trend scale (expression emptied); the kriging record takes
    // the property tag, the surface and function switches and tags, and the vertical type.
    void moveOldVersionTo(DsKriging& kriging, DsFraction& fraction) const;

    // The run-time objects become null.
    void resetRedundant() const;
    // Remaps surfaceTag and functionTag; true when one changed.
    bool applyUniqueTagMap(const UniqueTagMap& map);

    bool useDan() const { return useDan_; }
    bool useDan(bool value);
    bool useProperty() const { return useProperty_; }
    bool useProperty(bool value);
    KidTag getPropertyTag() const { return propertyTag_; }
    bool setPropertyTag(KidTag tag);
    bool usePropLog() const { return usePropLog_; }
    bool usePropLog(bool value);
    const Property* getProperty() const { return property_; }
    bool setProperty(const Property* property) const;
    bool useSurface() const { return useSurface_; }
    bool useSurface(bool value);
    const UniqueTag& getSurfaceTag() const { return surfaceTag_; }
    bool setSurfaceTag(const UniqueTag& tag);
    const Surface* getSurface() const { return surface_; }
    bool setSurface(const Surface* surface) const;
    bool useFunction() const { return useFunction_; }
    bool useFunction(bool value);
    const UniqueTag& getFunctionTag() const { return functionTag_; }
    bool setFunctionTag(const UniqueTag& tag);
    const Function2* getFunction() const { return function_; }
    bool setFunction(const Function2* function) const;
    bool useDepth() const { return useDepth_; }
    bool useDepth(bool value);
    propEnums::TrendType getVerticalType() const { return verticalType_; }
    bool setVerticalType(propEnums::TrendType type);
    bool scaleTrends() const { return scaleTrends_; }
    bool scaleTrends(bool value);

private:
    void serializeFields(CArchive& ar);

    int32_t version_ = currentVersion;
    double oldTrendScale_ = 1.0;
    bool useDan_ = false;
    bool useProperty_ = false;
    KidTag propertyTag_;
    bool usePropLog_ = false;
    mutable const Property* property_ = nullptr;
    bool useSurface_ = false;
    UniqueTag surfaceTag_;
    mutable const Surface* surface_ = nullptr;
    bool useFunction_ = false;
    UniqueTag functionTag_;
    mutable const Function2* function_ = nullptr;
    bool useDepth_ = false;
    propEnums::TrendType verticalType_ = propEnums::TREND_LAYER;
    bool scaleTrends_ = true;
};
