/*
 * Stores, copies, resets and archives the fracture-property upscaling settings through one
 * attribute table that is built once. Each constructor builds the table first and then either
 * resets to defaults or copies another object, so manager_ is set before copyFrom, localReset or
 * Serialize use it. A reset leaves an eleven-entry list of undefined property tags, and the tag
 * accessors depend on that length. The archive carries the Style part and then the table's
 * attributes; the old version-0 layout is read through without keeping any value.
 */
#include "celloria/upscaling/ScaleUpFracPropStyle.h"

#include "host/util/AllocationGuard.h"

IMPLEMENT_SERIAL(ScaleUpFracPropStyle, Storable, 1)
CELLORIA_IDENTITY_ID(ScaleUpFracPropStyle, "ScaleUpFracPropStyle")

ScaleUpFracPropStyle::AttrManager* ScaleUpFracPropStyle::manager_ = nullptr;
std::once_flag ScaleUpFracPropStyle::once_;

namespace {
// The property-tag list: MFC compact count, then the raw tags.
struct CompactTagsTrait {
    static void serialize(CArchive& ar, BaseVector<KidTag>& values) { values.serializeBuffer(ar, true); }
};
}  // namespace

ScaleUpFracPropStyle::ScaleUpFracPropStyle() {
    // The table must exist before localReset, which works through manager_.
    initAttrManager();
    localReset();
}

ScaleUpFracPropStyle::ScaleUpFracPropStyle(const ScaleUpFracPropStyle& other) : Style(other) {
    // Same order as the default constructor: copyFrom works through manager_, which is null until
    // the table is first built.
    initAttrManager();
    copyFrom(other);
}

shared::Ptr<ScaleUpFracPropStyle> ScaleUpFracPropStyle::create() {
    return shared::Ptr<ScaleUpFracPropStyle>(sys::guardedAllocation([] { return new ScaleUpFracPropStyle; }));
}

shared::Ptr<ScaleUpFracPropStyle> ScaleUpFracPropStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<ScaleUpFracPropStyle>(object);
}

Shared* ScaleUpFracPropStyle::duplicate() const {
    return sys::guardedAllocation([&] { return new ScaleUpFracPropStyle(*this); });
}

bool ScaleUpFracPropStyle::initAttrManager() {
    using S = ScaleUpFracPropStyle;
    // The order of the add calls is the archive order of the attributes (boundaryType first,
    // DFNUniqueTag last), so inserting or moving one changes the stored layout.
    return attr::Manager<S>::initOnce(manager_, once_, currentVersion, [](AttrManager& m) {
        m.add("boundaryType", &S::boundaryType_, 1, BoundaryConditionType{2});
        m.add("solutionType", &S::solutionType_, 1, UpscalingType{1});
        m.add("upscaledProperty", &S::upscaledProperty_, 1, KidTag());
        // The trait replaces the default archive form of this one attribute with a compact count
        // and the raw tags; its default is an empty list, which localReset then grows to eleven
        // entries.
        m.add<attr::AttrBase<BaseVector<KidTag>, CompactTagsTrait>>("propertyTags", &S::propertyTags_, 1,
                                                                    BaseVector<KidTag>());
        m.add("useFilter", &S::useFilter_, 1, true);
        m.add("overwriteExisting", &S::overwriteExisting_, 1, false);
        m.add("propPrefix", &S::propPrefix_, 1, CString("frac"));
        m.add("fullTensor", &S::fullTensor_, 1, false);
        m.add("upscalePoro", &S::upscalePoro_, 1, true);
        m.add("upscaleSigma", &S::upscaleSigma_, 1, true);
        m.add("upscalePerm", &S::upscalePerm_, 1, true);
        m.add("computeDirectionalSigma", &S::computeDirectionalSigma_, 1, true);
        m.add("gridUniqueTag", &S::gridUniqueTag_, 1, UniqueTag());
        m.add("DFNUniqueTag", &S::DFNUniqueTag_, 1, UniqueTag());
    });
}

ScaleUpFracPropStyle::AttrManager* ScaleUpFracPropStyle::getAttrManagerStatic() {
    initAttrManager();
    return manager_;
}

attr::ManagerBase* ScaleUpFracPropStyle::getAttrManager() const { return getAttrManagerStatic(); }

void ScaleUpFracPropStyle::copyFrom(const ScaleUpFracPropStyle& other) { manager_->copy(&other, this); }

void ScaleUpFracPropStyle::localReset() {
    manager_->reset(this);
    // The table's reset leaves the list empty; resizing it to propertyCount undefined tags is what
    // lets setKidTagProperty and getKidTagProperty accept positions 0..10 afterwards.
    sys::guardedAllocation([&] { propertyTags_.resize(propertyCount, KidTag::undef()); });
}

void ScaleUpFracPropStyle::reset() {
    Style::reset();
    localReset();
}

void ScaleUpFracPropStyle::Serialize(CArchive& ar) {
    // On storing this writes currentVersion, which is 1, so only loading an old archive can reach
    // the version-0 branch below.
    const int version = Storable::serializeVersion(ar, currentVersion);
    Style::Serialize(ar);
    if (version >= 1) {
        // Version 1 carries the Style part a second time before the attributes; reading it only
        // once would misread every attribute after it.
        Style::Serialize(ar);
        manager_->serialize(ar, static_cast<unsigned>(version), this);
        return;
    }
    // The old layout is read to its end and dropped.
    int32_t skipInt = 0;
    BYTE skipFlag = 0;
    CString skipText;
    BaseVector<KidTag> skipTags;
    // The same variables take each value in turn and are thrown away, so after loading version 0
    // the attributes keep whatever they held before.
    ar >> skipInt >> skipInt;
    skipTags.serializeBuffer(ar, true);
    ar >> skipFlag >> skipFlag >> skipText;
    for (int i = 0; i < 5; ++i) ar >> skipFlag;
    ar >> skipText >> skipFlag >> skipText;
}

void ScaleUpFracPropStyle::setKidTagProperty(PropertyType type, KidTag tag) {
    // Example: with eleven tags, type 10 stores into the last entry, while type 11 or -1, or a
    // list of another length after loading, leaves everything untouched.
    if (propertyTags_.size() != propertyCount || type < 0 || type >= propertyCount) return;
    propertyTags_[static_cast<size_t>(type)] = tag;
}

KidTag ScaleUpFracPropStyle::getKidTagProperty(PropertyType type) const {
    if (propertyTags_.size() != propertyCount || type < 0 || type >= propertyCount) return KidTag::undef();
    return propertyTags_[static_cast<size_t>(type)];
}

void ScaleUpFracPropStyle::resetKidTagProperty() {
    // Only the tags change; a list of a length other than eleven keeps that length, and the
    // accessors go on refusing it.
    for (KidTag& tag : propertyTags_) tag = KidTag::undef();
}
