#pragma once
// The settings of one general property upscaling: source grid and properties, target properties, weights,
// the cell sampling rule, the zone mapping, the filter and hole-filling switches, and one algorithm settings
// object (plain averaging, target-cell-centre sampling, directional averaging or flow-based upscaling).
// Every class here keeps its fields in an attribute table (host/base/AttrManager.h), which gives its
// archive form, reset and copy.
//
// Archive, version 0 for every class: int32 version; the Style part; the attributes in table order.
// PropertyUpscalingStyle: sampling uint32, zone mapping and algorithm settings as MFC objects (a stored object
// of another class loads as null), source grid UniqueTag, source/target/source-weight/target-weight tags
// (each an int32 count and one raw block of int32), usePropertyFilter u8, boundary UniqueTag,
// ensureValuesInAllCells u8. A newer version throws sys::NewerVersionException*. Not thread-safe for writes.
#include "celloria/Export.h"
#include "host/base/AttrManager.h"
#include "host/base/Style.h"
#include "host/geometry/Index3.h"
#include "host/math/Averager.h"
#include "host/pillargrid/ZoneMappingStyle.h"
#include "host/util/BaseVector.h"
#include "host/util/KidTag.h"
#include "host/util/UniqueTag.h"

#include <mutex>

// The cell sampling rules of an upscaling run.
enum UpscalingCellSamplingType : uint32_t {
    SAMPLE_ZONE_MAPPED_LAYERS = 0,
    SAMPLE_TARGET_CELL_CENTER = 1,
    SAMPLE_ALL_INTERSECTING = 2,
    SAMPLE_SOURCE_CELL_CENTERS = 3,
};
CELLORIA_API CString getUpscalingCellSamplingTypeString(UpscalingCellSamplingType type);

// Common base of the algorithm settings; a bare one describes nothing and is valid for no sampling.
class CELLORIA_API PropertyUpscalingAlgStyle : public Style {
    DECLARE_SERIAL(PropertyUpscalingAlgStyle)
    CELLORIA_IDENTITY(PropertyUpscalingAlgStyle, Style)
public:
    PropertyUpscalingAlgStyle() = default;
    PropertyUpscalingAlgStyle(const PropertyUpscalingAlgStyle& other) : Style(other) {}
    // A copy of `object` when it is a PropertyUpscalingAlgStyle (or derived), else empty.
    static shared::Ptr<PropertyUpscalingAlgStyle> duplicate(const Shared* object);
    Shared* duplicate() const override;

    virtual CString getDescription() const { return CString(); }
    virtual int getNumOutputComponents() const { return 1; }
    virtual bool isValidForSampling(UpscalingCellSamplingType) const { return false; }
    virtual bool isEqualTo(const PropertyUpscalingAlgStyle*) const { return false; }

protected:
    ~PropertyUpscalingAlgStyle() override = default;
};

// The mechanical members of an attribute-managed settings class.
#define CELLORIA_UPSCALING_ATTR_OWNER(cls)                   \
public:                                                      \
    class AttrManager : public attr::Manager<cls> {};        \
    static constexpr unsigned currentVersion = 0;            \
    cls();                                                   \
    cls(const cls& other);                                   \
    static shared::Ptr<cls> create();                        \
    static shared::Ptr<cls> duplicate(const Shared* object); \
    Shared* duplicate() const override;                      \
    static bool initAttrManager();                           \
    static AttrManager* getAttrManagerStatic();              \
    attr::ManagerBase* getAttrManager() const override;      \
    void localReset();                                       \
    void reset() override;                                   \
    void copyFrom(const cls& other);                         \
    void Serialize(CArchive& ar) override;                   \
                                                             \
protected:                                                   \
    ~cls() override = default;                               \
                                                             \
private:                                                     \
    static AttrManager* manager_;                            \
    static std::once_flag once_;                             \
                                                             \
public:

// Plain averaging of one property into one.
class CELLORIA_API AveragingStyle : public PropertyUpscalingAlgStyle {
    DECLARE_SERIAL(AveragingStyle)
    CELLORIA_IDENTITY(AveragingStyle, PropertyUpscalingAlgStyle)
    CELLORIA_UPSCALING_ATTR_OWNER(AveragingStyle)
    CString getDescription() const override;
    bool isValidForSampling(UpscalingCellSamplingType s) const override;
    bool isEqualTo(const PropertyUpscalingAlgStyle* other) const override;
    bool isEqualToLocal(const AveragingStyle& other) const;

    mathEnums::AverageMethod method_ = mathEnums::AVERAGE_ARITHMETIC;
    bool volumeWeighted_ = true;
    bool power_ = false;
    double exponent_ = 1.0;
};

// Sampling of the source value at the target cell centre.
class CELLORIA_API SamplePointStyle : public PropertyUpscalingAlgStyle {
    DECLARE_SERIAL(SamplePointStyle)
    CELLORIA_IDENTITY(SamplePointStyle, PropertyUpscalingAlgStyle)
    CELLORIA_UPSCALING_ATTR_OWNER(SamplePointStyle)
    CString getDescription() const override { return "Sample target cell center"; }
    bool isValidForSampling(UpscalingCellSamplingType s) const override { return s == SAMPLE_TARGET_CELL_CENTER; }
    bool isEqualTo(const PropertyUpscalingAlgStyle* other) const override;
    bool isEqualToLocal(const SamplePointStyle&) const { return true; }
};

// Directional averaging of three permeability components.
class CELLORIA_API DirectionalAveragingStyle : public PropertyUpscalingAlgStyle {
    DECLARE_SERIAL(DirectionalAveragingStyle)
    CELLORIA_IDENTITY(DirectionalAveragingStyle, PropertyUpscalingAlgStyle)
    CELLORIA_UPSCALING_ATTR_OWNER(DirectionalAveragingStyle)
    // 0 arithmetic-harmonic, 1 harmonic-arithmetic, 2 arithmetic-power, 3 power-arithmetic, 4 Cardwell-Parsons.
    enum AveragingMethod : uint32_t {};
    // The method's name; "<Unknown averaging method>" outside 0..4.
    static CString getAveragingMethodString(AveragingMethod method);
    CString getDescription() const override;
    int getNumOutputComponents() const override { return 3; }
    bool isValidForSampling(UpscalingCellSamplingType s) const override { return s != SAMPLE_TARGET_CELL_CENTER; }
    bool isEqualTo(const PropertyUpscalingAlgStyle* other) const override;
    bool isEqualToLocal(const DirectionalAveragingStyle& other) const;

    AveragingMethod method_{};
    double power_ = 1.0;
};

// Flow-based upscaling by local pressure solves.
class CELLORIA_API FlowSimUpscalingStyle : public PropertyUpscalingAlgStyle {
    DECLARE_SERIAL(FlowSimUpscalingStyle)
    CELLORIA_IDENTITY(FlowSimUpscalingStyle, PropertyUpscalingAlgStyle)
    CELLORIA_UPSCALING_ATTR_OWNER(FlowSimUpscalingStyle)
    // 0 harmonic averaging, 1 finite differences.
    enum SimulationAlgorithm : uint32_t {};
    // Boundary conditions of the local solves, 0 to 2.
    enum BoundaryType : uint32_t {};
    // 0 IJK, 1 XYZ.
    enum ResultCoordinates : uint32_t {};
    CString getDescription() const override;
    int getNumOutputComponents() const override { return outputCrossTerms_ ? 6 : 3; }
    bool isValidForSampling(UpscalingCellSamplingType s) const override { return s != SAMPLE_TARGET_CELL_CENTER; }
    bool isEqualTo(const PropertyUpscalingAlgStyle* other) const override;
    bool isEqualToLocal(const FlowSimUpscalingStyle& other) const;

    SimulationAlgorithm simulationAlgorithm_{};
    BoundaryType boundaryType_{2};
    bool outputCrossTerms_ = false;
    Index3 extraSkin_{0, 0, 0};
    Index3 minSkin_{0, 0, 0};
    bool allowSkinOutsideZoneMapping_ = false;
    bool velocityAverageAllCells_ = false;
    ResultCoordinates resultCoordinates_{};
};

class CELLORIA_API PropertyUpscalingStyle : public Style {
    DECLARE_SERIAL(PropertyUpscalingStyle)
    CELLORIA_IDENTITY(PropertyUpscalingStyle, Style)
    CELLORIA_UPSCALING_ATTR_OWNER(PropertyUpscalingStyle)
    // Whether the settings describe a runnable upscaling (algorithm, grid, property counts, sampling, weights).
    bool isValid() const;
    // More than one source property.
    bool isTensorUpscale() const { return sourceProperty_.size() > 1; }
    // Remaps the source grid and boundary tags; always false.
    bool applyUniqueTagMap(const UniqueTagMap& map) override;

    UpscalingCellSamplingType cellSamplingAlgorithm_ = SAMPLE_ALL_INTERSECTING;
    shared::Ptr<ZoneMappingStyle> zoneMapping_;
    shared::Ptr<PropertyUpscalingAlgStyle> upscalingAlgorithm_;
    UniqueTag sourceGrid_;
    BaseVector<KidTag> sourceProperty_;
    BaseVector<KidTag> targetProperty_;
    BaseVector<KidTag> sourceWeights_;
    BaseVector<KidTag> targetWeights_;
    bool usePropertyFilter_ = false;
    UniqueTag boundary_;
    bool ensureValuesInAllCells_ = true;
};

#undef CELLORIA_UPSCALING_ATTR_OWNER

// Zone mappings agree: the explicit flag, then the lists and layer ratio (explicit) or mode and ratio (not).
// Two nulls are equal, one null is not.
CELLORIA_API bool areZoneMappingStylesEqual(const ZoneMappingStyle* a, const ZoneMappingStyle* b);
// The grid side agrees: sampling, source grid, filter, boundary and zone mapping.
CELLORIA_API bool areGridStylesEqual(const PropertyUpscalingStyle& a, const PropertyUpscalingStyle& b);
// Everything that decides the result agrees; null algorithm settings equal only null ones.
CELLORIA_API bool areStylesEqual(const PropertyUpscalingStyle& a, const PropertyUpscalingStyle& b);
