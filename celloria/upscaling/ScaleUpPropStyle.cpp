#include "celloria/upscaling/ScaleUpPropStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "host/util/UniqueTagMap.h"

#include <cmath>

IMPLEMENT_SERIAL(ScaleUpPropStyle, Storable, 1)
CELLORIA_IDENTITY_ID(ScaleUpPropStyle, "ScaleUpPropStyle")

bool ScaleUpPropStyle::SKIP_SERIALIZE_VERSION_ = false;

namespace {
constexpr int kScaleUpStyleVersion = 8;
// The version whose layout the skip flag selects.
constexpr int kSkipVersion = 3;

// A field of an older layout: written as 0, read and dropped.
void placeholderFlag(CArchive& ar) {
    bool dropped = false;
    serializeValue(ar, dropped);
}

void placeholderInt(CArchive& ar) {
    int dropped = 0;
    serializeValue(ar, dropped);
}

bool assignDouble(double& field, double value) {
    // A NaN on either side counts as a change.
    if (!std::isunordered(field, value) && field == value) return false;
    field = value;
    return true;
}
}  // namespace

ScaleUpPropStyle::ScaleUpPropStyle() = default;

ScaleUpPropStyle::ScaleUpPropStyle(const ScaleUpPropStyle& other) : Style(other) { copyFrom(other); }

shared::Ptr<ScaleUpPropStyle> ScaleUpPropStyle::create() {
    return shared::Ptr<ScaleUpPropStyle>(sys::guardedAllocation([] { return new ScaleUpPropStyle; }));
}

shared::Ptr<ScaleUpPropStyle> ScaleUpPropStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<ScaleUpPropStyle>(object);
}

Shared* ScaleUpPropStyle::duplicate() const {
    return sys::guardedAllocation([&] { return new ScaleUpPropStyle(*this); });
}

void ScaleUpPropStyle::copyFrom(const ScaleUpPropStyle& other) {
    if (this == &other) return;
    Fields copy = sys::guardedAllocation([&] { return other.f_; });
    f_ = std::move(copy);
}

void ScaleUpPropStyle::reset() {
    Style::reset();
    Fields defaults = sys::guardedAllocation([] { return Fields(); });
    f_ = std::move(defaults);
}

bool ScaleUpPropStyle::applyUniqueTagMap(const UniqueTagMap& map) {
    map.apply(f_.weights);
    return false;
}

bool ScaleUpPropStyle::compare(const ScaleUpPropStyle* a, const ScaleUpPropStyle* b) {
    const bool Fields::*const order[] = {
        &Fields::useFilter_,        &Fields::doEnsureValues_, &Fields::useCellCenter_, &Fields::useIntersecting_,
        &Fields::allMappingLayers_, &Fields::actualGeometry_, &Fields::useDownScale_};
    for (const bool Fields::*flag : order) {
        const bool fa = a->f_.*flag;
        const bool fb = b->f_.*flag;
        if (fa != fb) return !fa && fb;
    }
    return false;
}

void ScaleUpPropStyle::Serialize(CArchive& ar) {
    const bool skip = SKIP_SERIALIZE_VERSION_;
    const int version = skip ? kSkipVersion : Storable::serializeVersion(ar, kScaleUpStyleVersion);
    Style::Serialize(ar);
    const bool storing = ar.IsStoring();
    Fields loaded;
    if (!storing) loaded = f_;
    Fields& v = storing ? f_ : loaded;

    serializeEnum(ar, v.averageMethod);
    serializeValue(ar, v.doEnsureValues_);
    serializeValue(ar, v.useVolumeWeighting_);
    if (version >= 1) {
        serializeValue(ar, v.useAveraging_);
        serializeValue(ar, v.useTensor_);
        if (version < 4) placeholderFlag(ar);
        serializeValue(ar, v.useCellCenter_);
        serializeValue(ar, v.useIntersecting_);
        serializeValue(ar, v.useExactVWeight_);
        if (version < 3)
            for (int n = 0; n < 3; ++n) placeholderFlag(ar);
        if (version < 4) placeholderFlag(ar);
        if (version < 3) placeholderFlag(ar);
        serializeValue(ar, v.useSkin_);
        serializeValue(ar, v.skinSize[0]);
        if (version < 3) v.skinSize[0] = 3;
    }
    if (version >= 2) {
        if (version < 3) placeholderFlag(ar);
        serializeValue(ar, v.allMappingLayers_);
        serializeValue(ar, v.actualGeometry_);
    }
    if (version >= 3) {
        serializeValue(ar, v.useDownScale_);
        serializeValue(ar, v.useNg_);
        serializeValue(ar, v.usePoro_);
        if (version <= 5) {
            // The older boundary setting as two flags: the first means type 0, the second type 1.
            bool first = v.boundaryType == 0;
            bool second = v.boundaryType == 1;
            serializeValue(ar, first);
            serializeValue(ar, second);
            if (!storing) {
                if (first) v.boundaryType = BoundaryType(0);
                if (second) v.boundaryType = BoundaryType(1);
            }
        }
        serializeValue(ar, v.ijkResult_);
        serializeValue(ar, v.xyzResult_);
        if (storing)
            ar << v.fromPropertyTag;
        else
            ar >> v.fromPropertyTag;
    }
    if (version >= 4) {
        serializeValue(ar, v.velocityAllCells_);
        serializeEnum(ar, v.solutionType);
        serializeEnum(ar, v.tensorSkinType);
        serializeValue(ar, v.skinSize[1]);
        serializeValue(ar, v.skinSize[2]);
        serializeValue(ar, v.useFilter_);
        // Stored twice by an older layout; the second one holds.
        bool outside = v.skinOutsideZoneMapping_;
        serializeValue(ar, outside);
        serializeValue(ar, v.skinOutsideZoneMapping_);
        for (int n = 0; n < 3; ++n) placeholderFlag(ar);
        for (int n = 0; n < 3; ++n) placeholderInt(ar);
    }
    if (version >= 6) serializeEnum(ar, v.boundaryType);
    if (version >= 1) v.weights.serializeBuffer(ar, true);
    if (version >= 3) v.propertyTags.serializeBuffer(ar, true);
    if (version >= 5) serializeValue(ar, v.useCrossTerms_);
    if (version >= 7) {
        serializeValue(ar, v.useNewName_);
        if (storing)
            ar << v.newName;
        else
            ar >> v.newName;
    }
    if (version >= 8) {
        serializeValue(ar, v.usePowerMethod_);
        serializeValue(ar, v.powerExpon);
        serializeValue(ar, v.useMinimum_);
        serializeValue(ar, v.minimumValue);
    }
    if (!storing) f_ = std::move(loaded);
}

bool ScaleUpPropStyle::setWeightProperties(const UniqueTagVector& tags) {
    if (f_.weights == tags) return false;
    UniqueTagVector copy = sys::guardedAllocation([&] { return tags; });
    f_.weights.swap(copy);
    return true;
}

UniqueTag ScaleUpPropStyle::getWeightPropertyAt(int i) const {
    if (i < 0 || i >= getNoWeightProperties()) return UniqueTag::undef();
    return f_.weights[static_cast<size_t>(i)];
}

#define CELLORIA_FLAG(name) \
    bool ScaleUpPropStyle::name(bool value) { return assignChanged(f_.name##_, value); }
CELLORIA_FLAG(useFilter)
CELLORIA_FLAG(useAveraging)
CELLORIA_FLAG(useTensor)
CELLORIA_FLAG(doEnsureValues)
CELLORIA_FLAG(useCellCenter)
CELLORIA_FLAG(useIntersecting)
CELLORIA_FLAG(allMappingLayers)
CELLORIA_FLAG(actualGeometry)
CELLORIA_FLAG(useDownScale)
CELLORIA_FLAG(useNewName)
CELLORIA_FLAG(useVolumeWeighting)
CELLORIA_FLAG(useExactVWeight)
CELLORIA_FLAG(velocityAllCells)
CELLORIA_FLAG(useSkin)
CELLORIA_FLAG(skinOutsideZoneMapping)
CELLORIA_FLAG(useNg)
CELLORIA_FLAG(usePoro)
CELLORIA_FLAG(ijkResult)
CELLORIA_FLAG(xyzResult)
CELLORIA_FLAG(useCrossTerms)
CELLORIA_FLAG(usePowerMethod)
CELLORIA_FLAG(useMinimum)
#undef CELLORIA_FLAG

bool ScaleUpPropStyle::setFromPropertyTag(KidTag tag) { return assignChanged(f_.fromPropertyTag, tag); }
bool ScaleUpPropStyle::setNewName(const CString& name) { return assignChanged(f_.newName, name); }
bool ScaleUpPropStyle::setAverageMethod(mathEnums::AverageMethod method) {
    return assignChanged(f_.averageMethod, method);
}
bool ScaleUpPropStyle::setSolutionType(TensorSolutionType type) { return assignChanged(f_.solutionType, type); }
bool ScaleUpPropStyle::setTensorSkinType(TensorSkinType type) { return assignChanged(f_.tensorSkinType, type); }
bool ScaleUpPropStyle::setSkinSizeI(int size) { return assignChanged(f_.skinSize[0], size); }
bool ScaleUpPropStyle::setSkinSizeJ(int size) { return assignChanged(f_.skinSize[1], size); }
bool ScaleUpPropStyle::setSkinSizeK(int size) { return assignChanged(f_.skinSize[2], size); }
int ScaleUpPropStyle::getSkinSize(int direction) const {
    return direction >= 0 && direction < 3 ? f_.skinSize[direction] : 0;
}
bool ScaleUpPropStyle::setPropertyTags(const KidTagVector& tags) {
    if (f_.propertyTags == tags) return false;
    KidTagVector copy = sys::guardedAllocation([&] { return tags; });
    f_.propertyTags.swap(copy);
    return true;
}
bool ScaleUpPropStyle::setBoundaryType(BoundaryType type) { return assignChanged(f_.boundaryType, type); }
bool ScaleUpPropStyle::setPowerExpon(double exponent) { return assignDouble(f_.powerExpon, exponent); }
bool ScaleUpPropStyle::setMinimumValue(double value) { return assignDouble(f_.minimumValue, value); }
