#include "celloria/upscaling/PropertyUpscalingStyle.h"

#include "host/util/AllocationGuard.h"
#include "host/util/Str.h"
#include "host/util/UniqueTagMap.h"

IMPLEMENT_SERIAL(PropertyUpscalingAlgStyle, Storable, 1)
CELLORIA_IDENTITY_ID(PropertyUpscalingAlgStyle, "PropertyUpscalingAlgStyle")
IMPLEMENT_SERIAL(AveragingStyle, Storable, 1)
CELLORIA_IDENTITY_ID(AveragingStyle, "AveragingStyle")
IMPLEMENT_SERIAL(SamplePointStyle, Storable, 1)
CELLORIA_IDENTITY_ID(SamplePointStyle, "SamplePointStyle")
IMPLEMENT_SERIAL(DirectionalAveragingStyle, Storable, 1)
CELLORIA_IDENTITY_ID(DirectionalAveragingStyle, "DirectionalAveragingStyle")
IMPLEMENT_SERIAL(FlowSimUpscalingStyle, Storable, 1)
CELLORIA_IDENTITY_ID(FlowSimUpscalingStyle, "FlowSimUpscalingStyle")
IMPLEMENT_SERIAL(PropertyUpscalingStyle, Storable, 1)
CELLORIA_IDENTITY_ID(PropertyUpscalingStyle, "PropertyUpscalingStyle")

namespace {
template <class T>
using PtrAttr = attr::AttrBase<shared::Ptr<T>, attr::PtrSerializeTrait<T>, attr::PtrCopyTrait<T>>;
using TagsAttr = attr::AttrBase<BaseVector<KidTag>, attr::VectorBufferSerializeTrait<KidTag>>;
}  // namespace

// The mechanical members shared by the attribute-managed classes; `fill` registers the table.
#define CELLORIA_UPSCALING_ATTR_OWNER_IMPL(cls, base, fill)                                                     \
    cls::AttrManager* cls::manager_ = nullptr;                                                                  \
    std::once_flag cls::once_;                                                                                  \
    cls::cls() {                                                                                                \
        initAttrManager();                                                                                      \
        localReset();                                                                                           \
    }                                                                                                           \
    cls::cls(const cls& other) : base(other) {                                                                  \
        initAttrManager();                                                                                      \
        copyFrom(other);                                                                                        \
    }                                                                                                           \
    shared::Ptr<cls> cls::create() {                                                                            \
        return shared::Ptr<cls>(sys::guardedAllocation([] { return new cls; }));                                \
    }                                                                                                           \
    shared::Ptr<cls> cls::duplicate(const Shared* object) { return shared::duplicateAs<cls>(object); }          \
    Shared* cls::duplicate() const {                                                                            \
        return sys::guardedAllocation([&] { return new cls(*this); });                                          \
    }                                                                                                           \
    bool cls::initAttrManager() { return attr::Manager<cls>::initOnce(manager_, once_, currentVersion, fill); } \
    cls::AttrManager* cls::getAttrManagerStatic() {                                                             \
        initAttrManager();                                                                                      \
        return manager_;                                                                                        \
    }                                                                                                           \
    attr::ManagerBase* cls::getAttrManager() const { return getAttrManagerStatic(); }                           \
    void cls::localReset() { manager_->reset(this); }                                                           \
    void cls::reset() {                                                                                         \
        base::reset();                                                                                          \
        localReset();                                                                                           \
    }                                                                                                           \
    void cls::copyFrom(const cls& other) { manager_->copy(&other, this); }                                      \
    void cls::Serialize(CArchive& ar) {                                                                         \
        const int version = Storable::serializeVersion(ar, currentVersion);                                     \
        Style::Serialize(ar);                                                                                   \
        manager_->serialize(ar, static_cast<unsigned>(version), this);                                          \
    }

CString getUpscalingCellSamplingTypeString(UpscalingCellSamplingType type) {
    switch (type) {
    case SAMPLE_ZONE_MAPPED_LAYERS: return "Sample zone mapped layers";
    case SAMPLE_TARGET_CELL_CENTER: return "Sample target cell center";
    case SAMPLE_ALL_INTERSECTING: return "Sample all intersecting cells";
    case SAMPLE_SOURCE_CELL_CENTERS: return "Sample source cell centers";
    }
    return "<Unknown sampling type>";
}

// --- PropertyUpscalingAlgStyle

shared::Ptr<PropertyUpscalingAlgStyle> PropertyUpscalingAlgStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<PropertyUpscalingAlgStyle>(object);
}

Shared* PropertyUpscalingAlgStyle::duplicate() const {
    return sys::guardedAllocation([&] { return new PropertyUpscalingAlgStyle(*this); });
}

// --- AveragingStyle

CELLORIA_UPSCALING_ATTR_OWNER_IMPL(AveragingStyle, PropertyUpscalingAlgStyle, [](AttrManager& m) {
    m.add("method", &AveragingStyle::method_, 0, mathEnums::AVERAGE_ARITHMETIC);
    m.add("volumeWeighted", &AveragingStyle::volumeWeighted_, 0, true);
    m.add("power", &AveragingStyle::power_, 0, false);
    m.add("exponent", &AveragingStyle::exponent_, 0, 1.0);
})

CString AveragingStyle::getDescription() const {
    const CString suffix = volumeWeighted_ ? ", volume weighted" : "";
    if (power_) return CString("Power averaging, exp: ") + str::get(exponent_, 2, 0) + suffix;
    if (method_ == mathEnums::AVERAGE_SUM) return "Summation";
    return mathEnums::getString(method_) + " averaging" + suffix;
}

bool AveragingStyle::isValidForSampling(UpscalingCellSamplingType s) const {
    return s == SAMPLE_ZONE_MAPPED_LAYERS || s == SAMPLE_SOURCE_CELL_CENTERS ||
           (s == SAMPLE_ALL_INTERSECTING && volumeWeighted_);
}

bool AveragingStyle::isEqualTo(const PropertyUpscalingAlgStyle* other) const {
    const AveragingStyle* o = narrow(other);
    return o && isEqualToLocal(*o);
}

bool AveragingStyle::isEqualToLocal(const AveragingStyle& o) const {
    return method_ == o.method_ && volumeWeighted_ == o.volumeWeighted_ && power_ == o.power_ &&
           (!power_ || exponent_ == o.exponent_);
}

// --- SamplePointStyle

CELLORIA_UPSCALING_ATTR_OWNER_IMPL(SamplePointStyle, PropertyUpscalingAlgStyle, [](AttrManager&) {})

bool SamplePointStyle::isEqualTo(const PropertyUpscalingAlgStyle* other) const {
    const SamplePointStyle* o = narrow(other);
    return o && isEqualToLocal(*o);
}

// --- DirectionalAveragingStyle

CELLORIA_UPSCALING_ATTR_OWNER_IMPL(DirectionalAveragingStyle, PropertyUpscalingAlgStyle, [](AttrManager& m) {
    m.add("method", &DirectionalAveragingStyle::method_, 0, AveragingMethod{0});
    m.add("power", &DirectionalAveragingStyle::power_, 0, 1.0);
})

CString DirectionalAveragingStyle::getAveragingMethodString(AveragingMethod method) {
    switch (static_cast<uint32_t>(method)) {
    case 0: return "Arithmetic-harmonic";
    case 1: return "Harmonic-arithmetic";
    case 2: return "Arithmetic-power";
    case 3: return "Power-arithmetic";
    case 4: return "Cardwell-Parsons";
    default: return "<Unknown averaging method>";
    }
}

static bool usesPower(DirectionalAveragingStyle::AveragingMethod method) { return method == 2 || method == 3; }

CString DirectionalAveragingStyle::getDescription() const {
    CString text = getAveragingMethodString(method_);
    if (usesPower(method_)) text += CString(", exp: ") + str::get(power_, 2, 0);
    return text;
}

bool DirectionalAveragingStyle::isEqualTo(const PropertyUpscalingAlgStyle* other) const {
    const DirectionalAveragingStyle* o = narrow(other);
    return o && isEqualToLocal(*o);
}

bool DirectionalAveragingStyle::isEqualToLocal(const DirectionalAveragingStyle& o) const {
    return method_ == o.method_ && (!usesPower(method_) || power_ == o.power_);
}

// --- FlowSimUpscalingStyle

CELLORIA_UPSCALING_ATTR_OWNER_IMPL(FlowSimUpscalingStyle, PropertyUpscalingAlgStyle, [](AttrManager& m) {
    m.add("simulationAlgorithm", &FlowSimUpscalingStyle::simulationAlgorithm_, 0, SimulationAlgorithm{0});
    m.add("boundaryType", &FlowSimUpscalingStyle::boundaryType_, 0, BoundaryType{2});
    m.add("outputCrossTerms", &FlowSimUpscalingStyle::outputCrossTerms_, 0, false);
    m.add("extraSkin", &FlowSimUpscalingStyle::extraSkin_, 0, Index3(0, 0, 0));
    m.add("minSkin", &FlowSimUpscalingStyle::minSkin_, 0, Index3(0, 0, 0));
    m.add("allowSkinOutsideZoneMapping", &FlowSimUpscalingStyle::allowSkinOutsideZoneMapping_, 0, false);
    m.add("velocityAverageAllCells", &FlowSimUpscalingStyle::velocityAverageAllCells_, 0, false);
    m.add("resultCoordinates", &FlowSimUpscalingStyle::resultCoordinates_, 0, ResultCoordinates{0});
})

CString FlowSimUpscalingStyle::getDescription() const {
    CString text = "Flow-based, ";
    text += simulationAlgorithm_ != 0 ? "finite diff., " : "harmonic avg., ";
    text += outputCrossTerms_ ? "full " : "diagonal ";
    text += resultCoordinates_ != 0 ? "XYZ " : "IJK ";
    text += "tensor";
    return text;
}

bool FlowSimUpscalingStyle::isEqualTo(const PropertyUpscalingAlgStyle* other) const {
    const FlowSimUpscalingStyle* o = narrow(other);
    return o && isEqualToLocal(*o);
}

bool FlowSimUpscalingStyle::isEqualToLocal(const FlowSimUpscalingStyle& o) const {
    return simulationAlgorithm_ == o.simulationAlgorithm_ && boundaryType_ == o.boundaryType_ &&
           outputCrossTerms_ == o.outputCrossTerms_ && extraSkin_ == o.extraSkin_ && minSkin_ == o.minSkin_ &&
           allowSkinOutsideZoneMapping_ == o.allowSkinOutsideZoneMapping_ &&
           velocityAverageAllCells_ == o.velocityAverageAllCells_ && resultCoordinates_ == o.resultCoordinates_;
}

// --- PropertyUpscalingStyle

// The default zone mapping is copied into every object on reset, so no two objects share one.
CELLORIA_UPSCALING_ATTR_OWNER_IMPL(PropertyUpscalingStyle, Style, [](AttrManager& m) {
    m.add("cellSamplingAlgorithm", &PropertyUpscalingStyle::cellSamplingAlgorithm_, 0, SAMPLE_ALL_INTERSECTING);
    m.add<PtrAttr<ZoneMappingStyle>>("zoneMapping", &PropertyUpscalingStyle::zoneMapping_, 0,
                                     ZoneMappingStyle::create());
    m.add<PtrAttr<PropertyUpscalingAlgStyle>>("upscalingAlgorithm", &PropertyUpscalingStyle::upscalingAlgorithm_, 0,
                                              shared::Ptr<PropertyUpscalingAlgStyle>());
    m.add("sourceGrid", &PropertyUpscalingStyle::sourceGrid_, 0, UniqueTag());
    m.add<TagsAttr>("sourceProperty", &PropertyUpscalingStyle::sourceProperty_, 0, BaseVector<KidTag>());
    m.add<TagsAttr>("targetProperty", &PropertyUpscalingStyle::targetProperty_, 0, BaseVector<KidTag>());
    m.add<TagsAttr>("sourceWeights", &PropertyUpscalingStyle::sourceWeights_, 0, BaseVector<KidTag>());
    m.add<TagsAttr>("targetWeights", &PropertyUpscalingStyle::targetWeights_, 0, BaseVector<KidTag>());
    m.add("usePropertyFilter", &PropertyUpscalingStyle::usePropertyFilter_, 0, false);
    m.add("boundary", &PropertyUpscalingStyle::boundary_, 0, UniqueTag());
    m.add("ensureValuesInAllCells", &PropertyUpscalingStyle::ensureValuesInAllCells_, 0, true);
})

bool PropertyUpscalingStyle::isValid() const {
    if (!upscalingAlgorithm_ || !sourceGrid_.isDef()) return false;
    const size_t sources = sourceProperty_.size();
    const size_t targets = targetProperty_.size();
    if (sources != 1 && sources != 3) return false;
    if (targets != 1 && targets != 3 && targets != 6) return false;
    if ((sources == 1) != (targets == 1)) return false;
    if (static_cast<int>(targets) != upscalingAlgorithm_->getNumOutputComponents()) return false;
    if (!upscalingAlgorithm_->isValidForSampling(cellSamplingAlgorithm_)) return false;
    return targetWeights_.size() == sourceWeights_.size();
}

bool PropertyUpscalingStyle::applyUniqueTagMap(const UniqueTagMap& map) {
    Style::applyUniqueTagMap(map);
    map.apply(sourceGrid_);
    map.apply(boundary_);
    return false;
}

// --- comparisons

bool areZoneMappingStylesEqual(const ZoneMappingStyle* a, const ZoneMappingStyle* b) {
    if (!a || !b) return a == b;
    if (a->useExplicitMapping() != b->useExplicitMapping()) return false;
    if (a->useExplicitMapping())
        return a->getMappedTops() == b->getMappedTops() && a->getMappedBases() == b->getMappedBases() &&
               a->getLayerRatio() == b->getLayerRatio();
    return a->getMappingMode() == b->getMappingMode() && a->getLayerRatio() == b->getLayerRatio();
}

bool areGridStylesEqual(const PropertyUpscalingStyle& a, const PropertyUpscalingStyle& b) {
    return a.cellSamplingAlgorithm_ == b.cellSamplingAlgorithm_ && a.sourceGrid_ == b.sourceGrid_ &&
           a.usePropertyFilter_ == b.usePropertyFilter_ && a.boundary_ == b.boundary_ &&
           areZoneMappingStylesEqual(a.zoneMapping_.get(), b.zoneMapping_.get());
}

bool areStylesEqual(const PropertyUpscalingStyle& a, const PropertyUpscalingStyle& b) {
    if (!areGridStylesEqual(a, b)) return false;
    const PropertyUpscalingAlgStyle* algA = a.upscalingAlgorithm_.get();
    const PropertyUpscalingAlgStyle* algB = b.upscalingAlgorithm_.get();
    if (!algA || !algB) {
        if (algA != algB) return false;
    } else if (!algA->isEqualTo(algB)) {
        return false;
    }
    return a.sourceProperty_ == b.sourceProperty_ && a.targetProperty_ == b.targetProperty_ &&
           a.sourceWeights_ == b.sourceWeights_ && a.targetWeights_ == b.targetWeights_ &&
           a.ensureValuesInAllCells_ == b.ensureValuesInAllCells_;
}
