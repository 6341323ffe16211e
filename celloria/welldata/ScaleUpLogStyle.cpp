/*
 * Holds the upscaling settings in one Fields struct, which is copied whole, reset to defaults and
 * archived by a single versioned routine. Serialize settles the version (read, written, or fixed
 * at 2 under the skip flag) and handles the Style part. serializeFields then walks the fields in
 * archive order behind version gates, and the same code serves storing and loading. Loading fills
 * a copy of the current fields and assigns it only after serializeFields returns, so an exception
 * part way through leaves the settings as they were. Facies weights are a list searched from its
 * end and extended on demand with weight 1.0. Setters report a change through assignChanged.
 */
#include "celloria/welldata/ScaleUpLogStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "host/util/UniqueTagMap.h"

IMPLEMENT_SERIAL(ScaleUpLogStyle, Storable, 1)
CELLORIA_IDENTITY_ID(ScaleUpLogStyle, "ScaleUpLogStyle")

bool ScaleUpLogStyle::SKIP_SERIALIZE_VERSION_ = false;

namespace {
// The newest layout, written when storing; every version gate below compares against the version
// actually read or written.
constexpr int kVersion = 13;
// The version whose layout the skip flag selects.
constexpr int kSkipVersion = 2;
// Bytes of one stored facies-weight record: version, zone, code, weight.
constexpr uint64_t kFaciesWeightBytes = 4 + 4 + 4 + 8;

// The first 32-bit word of a unique tag's archive form: the low half of its high half.
int32_t firstWord(const UniqueTag& tag) { return static_cast<int32_t>(static_cast<uint32_t>(tag.high())); }
}  // namespace

ScaleUpLogStyle::ScaleUpLogStyle() = default;

// The Style part is copied by the base constructor; copyFrom adds this class's fields.
ScaleUpLogStyle::ScaleUpLogStyle(const ScaleUpLogStyle& other) : Style(other) { copyFrom(other); }

shared::Ptr<ScaleUpLogStyle> ScaleUpLogStyle::create() {
    return shared::Ptr<ScaleUpLogStyle>(sys::guardedAllocation([] { return new ScaleUpLogStyle; }));
}

shared::Ptr<ScaleUpLogStyle> ScaleUpLogStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<ScaleUpLogStyle>(object);
}

Shared* ScaleUpLogStyle::duplicate() const {
    return sys::guardedAllocation([&] { return new ScaleUpLogStyle(*this); });
}

// The copy is made first, so a failed allocation leaves f_ as it was; the self check skips a
// needless copy.
void ScaleUpLogStyle::copyFrom(const ScaleUpLogStyle& other) {
    if (this == &other) return;
    Fields copy = sys::guardedAllocation([&] { return other.f_; });
    f_ = std::move(copy);
}

void ScaleUpLogStyle::reset() {
    Style::reset();
    // Defaults are built before the move, so a failed allocation leaves the fields unchanged,
    // while the Style part has already been reset.
    Fields defaults = sys::guardedAllocation([] { return Fields(); });
    f_ = std::move(defaults);
}

bool ScaleUpLogStyle::applyUniqueTagMap(const UniqueTagMap& map) {
    Style::applyUniqueTagMap(map);
    map.apply(f_.wellUniqueTags);
    map.apply(f_.wellLogTag);
    map.apply(f_.wellTopsTag);
    map.apply(f_.pointsUniqueTag);
    map.apply(f_.sampleSurfaceUniqueTag);
    return false;
}

void ScaleUpLogStyle::clearVariableExpr() {
    Style::clearVariableExpr();
    f_.seed.clearVariableExpr();
    f_.minNoPoints.clearExpr();
}

bool ScaleUpLogStyle::canUseFaciesWeights(mathEnums::AverageMethod method) {
    return method == mathEnums::AVERAGE_MOST_OF || method == mathEnums::AVERAGE_FACIES_MOST_OF;
}

ScaleUpLogStyle::FaciesWeight* ScaleUpLogStyle::getFaciesWeightAt(const KidTag& zone, int code, bool create) {
    // Searching from the end means that, with duplicate (zone, code) records such as those from an
    // archive, the last one wins; zones are compared by value().
    for (auto it = f_.faciesWeights.rbegin(); it != f_.faciesWeights.rend(); ++it)
        if (it->zone.value() == zone.value() && it->code == code) return &*it;
    if (!create) return nullptr;
    sys::guardedAllocation([&] { f_.faciesWeights.push_back(FaciesWeight{zone, code, 1.0}); });
    // The returned pointer points into the vector, so a later append can invalidate it.
    return &f_.faciesWeights.back();
}

const ScaleUpLogStyle::FaciesWeight* ScaleUpLogStyle::getFaciesWeightAt(const KidTag& zone, int code,
                                                                        bool create) const {
    // Asked to create, the const form appends as the other does; settings are always made by create().
    return const_cast<ScaleUpLogStyle*>(this)->getFaciesWeightAt(zone, code, create);
}

double ScaleUpLogStyle::getWeightAt(const KidTag& zone, int code, bool create) {
    const FaciesWeight* record = getFaciesWeightAt(zone, code, create);
    // A missing record counts as weight 1.0, the same weight a created record starts with.
    return record ? record->weight : 1.0;
}

double ScaleUpLogStyle::getWeightAt(const KidTag& zone, int code, bool create) const {
    const FaciesWeight* record = getFaciesWeightAt(zone, code, create);
    return record ? record->weight : 1.0;
}

bool ScaleUpLogStyle::setWeightAt(const KidTag& zone, int code, double weight) {
    // Compares sizes to detect an append, so creating a record and setting it to 1.0 still returns
    // true.
    const size_t before = f_.faciesWeights.size();
    FaciesWeight* record = getFaciesWeightAt(zone, code, true);
    const bool changed = assignChanged(record->weight, weight);
    return changed || f_.faciesWeights.size() != before;
}

bool ScaleUpLogStyle::setFaciesWeightAt(const KidTag& zone, int code, const FaciesWeight& weight) {
    return setWeightAt(zone, code, weight.weight);
}

void ScaleUpLogStyle::Serialize(CArchive& ar) {
    const bool skip = SKIP_SERIALIZE_VERSION_;
    // Under the skip flag nothing is read or written for the version, and the version-2 gates
    // apply.
    const int version = skip ? kSkipVersion : Storable::serializeVersion(ar, kVersion);
    Style::Serialize(ar);
    if (ar.IsStoring()) {
        serializeFields(ar, version, f_);
        return;
    }
    // Loading works on a copy, so a throw from serializeFields leaves f_ untouched.
    Fields loaded = sys::guardedAllocation([&] { return f_; });
    serializeFields(ar, version, loaded);
    f_ = std::move(loaded);
}

void ScaleUpLogStyle::serializeFields(CArchive& ar, int version, Fields& v) {
    const bool storing = ar.IsStoring();
    serializeTag(ar, v.wellLogTag);
    if (version < 4) {
        serializeTag(ar, v.biasLogUniqueTag);
        // Runs when storing too; e.g. storing under the skip flag (version 2) overwrites
        // biasLogKidTag from the unique tag's first word.
        v.biasLogKidTag = KidTag(firstWord(v.biasLogUniqueTag));
    } else {
        serializeTag(ar, v.biasLogKidTag);
    }
    serializeEnum(ar, v.averageMethod);
    serializeEnum(ar, v.treatLogAs);
    serializeEnum(ar, v.scaleUpMethod);
    // The flag selects the record form (from version 10) over the plain int32 value.
    v.minNoPoints.serialize(ar, version >= 10);
    // A plain stored value holds without an expression.
    if (!storing && version < 10) v.minNoPoints.setExpr(CString());
    serializeValue(ar, v.useMinNoPoints_);
    serializeValue(ar, v.useAllWells_);
    // When loading, the spare word is read into a local and dropped.
    if (version >= 2 && version <= 4) {
        int spare = firstWord(v.biasLogUniqueTag);
        serializeValue(ar, spare);
    }
    if (version >= 2) {
        serializeValue(ar, v.useMinCutoff_);
        serializeValue(ar, v.useMaxCutoff_);
        serializeValue(ar, v.doTruncate_);
        serializeValue(ar, v.minCutoff);
        serializeValue(ar, v.maxCutoff);
        serializeValue(ar, v.faciesCode);
    }
    if (version >= 3) {
        v.wellKidTags.serializeBuffer(ar, false);
        v.surfaceKidTags.serializeBuffer(ar, false);
        serializeValue(ar, v.useAllSurfaces_);
        if (version <= 4) {
            // Only input type 1 survives the byte form; e.g. a loaded true gives type 1, a false
            // gives 0, and any other type is stored as false.
            bool points = v.inputType == 1;
            serializeValue(ar, points);
            v.inputType = InputType(points ? 1 : 0);
        }
        serializeTag(ar, v.attrKidTag);
    }
    if (version >= 5) {
        serializeTag(ar, v.wellTopsTag);
        serializeTag(ar, v.pointsUniqueTag);
        serializeValue(ar, v.useFilter_);
        serializeEnum(ar, v.inputType);
        serializeValue(ar, v.useClearResult_);
    }
    if (version >= 6) serializeEnum(ar, v.overwriteMode);
    // Written and read in every version, after the gated groups above.
    v.wellUniqueTags.serializeBuffer(ar, true);
    if (version >= 7) {
        int count = static_cast<int>(v.faciesWeights.size());
        if (storing)
            serializeValue(ar, count);
        else
            count = readCheckedCount(ar, false, kFaciesWeightBytes);
        // Loading sizes the list to the checked count first, so the single loop below serves both
        // directions.
        if (!storing)
            sys::guardedAllocation([&] { v.faciesWeights.assign(static_cast<size_t>(count), FaciesWeight()); });
        for (FaciesWeight& record : v.faciesWeights) {
            // Each record carries its own version 0.
            serializeVersionChecked(ar, 0);
            serializeTag(ar, record.zone);
            serializeValue(ar, record.code);
            serializeValue(ar, record.weight);
        }
    }
    if (version >= 8) serializeValue(ar, v.isEqualZones_);
    if (version >= 9) {
        serializeEnum(ar, v.depthScale);
        serializeTag(ar, v.sampleSurfaceUniqueTag);
    }
    if (version >= 11) {
        serializeValue(ar, v.useFaciesWeights_);
        v.seed.serialize(ar);
    }
    if (version >= 12) serializeValue(ar, v.useLGRFilter_);
    if (version >= 13) serializeValue(ar, v.useSavedSearchFilter_);
    // The old "most of" code maps to the current method, with facies weights switched on so the
    // behaviour matches.
    if (!storing && v.averageMethod == mathEnums::AVERAGE_MOST_OF_OLD) {
        v.averageMethod = mathEnums::AVERAGE_MOST_OF;
        v.useFaciesWeights_ = true;
    }
}

bool ScaleUpLogStyle::setInputType(InputType type) { return assignChanged(f_.inputType, type); }
bool ScaleUpLogStyle::setOverwriteMode(OverwriteMode mode) { return assignChanged(f_.overwriteMode, mode); }
bool ScaleUpLogStyle::setAverageMethod(mathEnums::AverageMethod method) {
    return assignChanged(f_.averageMethod, method);
}
bool ScaleUpLogStyle::setScaleUpMethod(ScaleUpMethod method) { return assignChanged(f_.scaleUpMethod, method); }
bool ScaleUpLogStyle::setWellLogTag(const UniqueTag& tag) { return assignChanged(f_.wellLogTag, tag); }
bool ScaleUpLogStyle::setBiasLogKidTag(const KidTag& tag) { return assignChanged(f_.biasLogKidTag, tag); }
bool ScaleUpLogStyle::setFaciesCode(const int& code) { return assignChanged(f_.faciesCode, code); }
bool ScaleUpLogStyle::setTreatLogAs(TreatLogAs treat) { return assignChanged(f_.treatLogAs, treat); }
bool ScaleUpLogStyle::setDepthScale(wellEnums::DepthKind scale) { return assignChanged(f_.depthScale, scale); }
bool ScaleUpLogStyle::setWellTopsTag(const UniqueTag& tag) { return assignChanged(f_.wellTopsTag, tag); }
bool ScaleUpLogStyle::setAttrKidTag(const KidTag& tag) { return assignChanged(f_.attrKidTag, tag); }
bool ScaleUpLogStyle::setPointsUniqueTag(const UniqueTag& tag) { return assignChanged(f_.pointsUniqueTag, tag); }
bool ScaleUpLogStyle::setSampleSurfaceUniqueTag(const UniqueTag& tag) {
    return assignChanged(f_.sampleSurfaceUniqueTag, tag);
}
bool ScaleUpLogStyle::setMinCutoff(float value) { return assignChanged(f_.minCutoff, value); }
bool ScaleUpLogStyle::setMaxCutoff(float value) { return assignChanged(f_.maxCutoff, value); }

namespace {
template <class Vector>
bool assignVector(Vector& field, const Vector& value) {
    if (field == value) return false;
    Vector copy = sys::guardedAllocation([&] { return value; });
    field.swap(copy);
    return true;
}
}  // namespace

bool ScaleUpLogStyle::setWellUniqueTags(const UniqueTagVector& tags) { return assignVector(f_.wellUniqueTags, tags); }
bool ScaleUpLogStyle::setSurfaceKidTags(const KidTagVector& tags) { return assignVector(f_.surfaceKidTags, tags); }
bool ScaleUpLogStyle::setWellKidTags(const KidTagVector& tags) { return assignVector(f_.wellKidTags, tags); }

// Defines each flag's bool setter, which returns whether the stored flag changed.
#define CELLORIA_FLAG(name) \
    bool ScaleUpLogStyle::name(bool value) { return assignChanged(f_.name##_, value); }
CELLORIA_FLAG(useLGRFilter)
CELLORIA_FLAG(useMinNoPoints)
CELLORIA_FLAG(useClearResult)
CELLORIA_FLAG(useFilter)
CELLORIA_FLAG(useSavedSearchFilter)
CELLORIA_FLAG(useMinCutoff)
CELLORIA_FLAG(useMaxCutoff)
CELLORIA_FLAG(doTruncate)
CELLORIA_FLAG(useAllWells)
CELLORIA_FLAG(useAllSurfaces)
CELLORIA_FLAG(useFaciesWeights)
CELLORIA_FLAG(isEqualZones)
#undef CELLORIA_FLAG
