/*
 * Holds the settings for scaling up several properties in one run: a list of per-property
 * settings, the output property tags, the boundary and input grid tags, a zone mapping, and a
 * switch for undefining values outside the filter on overwrite. Each setter returns whether it
 * changed anything. copyFrom and reset prepare every allocating step before they touch members.
 * zoneMapping_ is kept non-null by the constructor, reset and setZoneMappingStyle, and Serialize
 * relies on that when it calls through the pointer.
 */
#include "celloria/upscaling/ScaleUpMultiPropStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"

IMPLEMENT_SERIAL(ScaleUpMultiPropStyle, Storable, 1)
CELLORIA_IDENTITY_ID(ScaleUpMultiPropStyle, "ScaleUpMultiPropStyle")

namespace {
constexpr int kVersion = 2;
}  // namespace

ScaleUpMultiPropStyle::ScaleUpMultiPropStyle() : zoneMapping_(ZoneMappingStyle::create()) {}

ScaleUpMultiPropStyle::ScaleUpMultiPropStyle(const ScaleUpMultiPropStyle& other) : Style(other) { copyFrom(other); }

shared::Ptr<ScaleUpMultiPropStyle> ScaleUpMultiPropStyle::create() {
    return shared::Ptr<ScaleUpMultiPropStyle>(sys::guardedAllocation([] { return new ScaleUpMultiPropStyle; }));
}

shared::Ptr<ScaleUpMultiPropStyle> ScaleUpMultiPropStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<ScaleUpMultiPropStyle>(object);
}

Shared* ScaleUpMultiPropStyle::duplicate() const {
    return sys::guardedAllocation([&] { return new ScaleUpMultiPropStyle(*this); });
}


void ScaleUpMultiPropStyle::copyFrom(const ScaleUpMultiPropStyle& other) {
    if (this == &other) return;
    // Both lists are built in locals before any member is assigned, so a throw while building them
    // leaves this object unchanged.
    PtrVector<ScaleUpPropStyle> styles(other.styles_);
    UniqueTagVector outputs = sys::guardedAllocation([&] { return other.outputProps_; });
    styles_ = std::move(styles);
    outputProps_.swap(outputs);
    boundary_ = other.boundary_;
    inputGrid_ = other.inputGrid_;
    zoneMapping_ = other.zoneMapping_;
    undefOutsideFilterOnOverwrite_ = other.undefOutsideFilterOnOverwrite_;
}

void ScaleUpMultiPropStyle::reset() {
    Style::reset();
    // The new mapping is created before anything is cleared, for the same reason; the flag returns
    // to true.
    shared::Ptr<ZoneMappingStyle> mapping = ZoneMappingStyle::create();
    styles_.clear();
    outputProps_.clear();
    boundary_ = UniqueTag::undef();
    inputGrid_ = UniqueTag::undef();
    zoneMapping_ = mapping;
    undefOutsideFilterOnOverwrite_ = true;
}

void ScaleUpMultiPropStyle::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, kVersion);
    Style::Serialize(ar);
    // Version 0 carries only the Style part, version 1 adds the lists, tags and zone mapping, and
    // version 2 adds the flag; on load, parts missing from an older archive keep their current
    // values.
    if (version >= 1) {
        serializePtrVector(ar, styles_);
        if (ar.IsStoring())
            ar << outputProps_ << boundary_ << inputGrid_;
        else
            ar >> outputProps_ >> boundary_ >> inputGrid_;
        zoneMapping_->Serialize(ar);
    }
    if (version >= 2) serializeValue(ar, undefOutsideFilterOnOverwrite_);
}

bool ScaleUpMultiPropStyle::setStyles(const PtrVector<ScaleUpPropStyle>& styles) {
    // The length check comes first because std::equal with three iterators reads as many elements
    // of styles_ as styles has.
    if (styles.size() == styles_.size() && std::equal(styles.begin(), styles.end(), styles_.begin())) return false;
    PtrVector<ScaleUpPropStyle> copy(styles);
    styles_ = std::move(copy);
    return true;
}

bool ScaleUpMultiPropStyle::setOutputProps(const UniqueTagVector& tags) {
    if (tags == outputProps_) return false;
    UniqueTagVector copy = sys::guardedAllocation([&] { return tags; });
    outputProps_.swap(copy);
    return true;
}

bool ScaleUpMultiPropStyle::setBoundary(const UniqueTag& tag) { return assignChanged(boundary_, tag); }
bool ScaleUpMultiPropStyle::setInputGrid(const UniqueTag& tag) { return assignChanged(inputGrid_, tag); }

bool ScaleUpMultiPropStyle::setZoneMappingStyle(const shared::Ptr<ZoneMappingStyle>& mapping) {
    // A null mapping is refused to keep zoneMapping_ non-null; handing in the object already held
    // counts as no change.
    if (!mapping || mapping.get() == zoneMapping_.get()) return false;
    zoneMapping_ = mapping;
    return true;
}

bool ScaleUpMultiPropStyle::UndefOutsideFilterOnOverwrite(bool value) {
    return assignChanged(undefOutsideFilterOnOverwrite_, value);
}
